// Writing object trees as scene or template documents: the reverse of SceneReader.cpp. Every
// reference is written in the form the reader resolves, and checked to resolve back to the same
// object, so a written document reads back as the same trees.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/detail/ResourceSystem.h"
#include "engine/scene/detail/SceneDocument.h"

namespace engine::detail {

namespace {

/// The float as the shortest decimal that reads back as the same float ("0.1", not
/// "0.10000000149011612").
Json floatJson(float f) {
    // Holds the text between the two conversions. For 0.1f, to_chars gives "0.1" and strtod turns
    // that into the double nearest 0.1, where a plain float-to-double cast would carry the float's
    // rounding error into the document.
    char buf[64];
    // to_chars writes no terminator, so one byte is held back for the '\0' that strtod needs.
    auto r = std::to_chars(buf, buf + sizeof(buf) - 1, f);
    *r.ptr = '\0';
    return Json(std::strtod(buf, nullptr));
}

// True if the channel is exactly n/255 for a whole n from 0 to 255, so two hex digits can hold it
// without loss. For 0.5f, 127.5 rounds to 128 and 128/255 is about 0.502, so the answer is false.
bool isByteValue(float c) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(c >= 0.0f && c <= 1.0f)) return false;
    float scaled = std::round(c * 255.0f);
    return static_cast<float>(scaled) / 255.0f == c;
}

// Gives "#RRGGBB", or "#RRGGBBAA" when alpha is not 1. The channels must have passed isByteValue,
// as WriteValue ensures; a value outside 0 to 1 would index past the digit table.
std::string hexColor(const Color& c) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "#";
    auto put = [&](float v) {
        // A channel of 128/255 gives 128, whose high half is 8 and low half 0, so "80" is
        // appended.
        int b = static_cast<int>(std::lround(v * 255.0f));
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    put(c.r);
    put(c.g);
    put(c.b);
    if (c.a != 1.0f) put(c.a);
    return out;
}

// Holds the state of one write: the set of roots, the name lookup and the first error. Write fills
// the lookups before it descends through WriteObject, WriteValue and WriteRef, because references
// are checked against them.
class Writer {
public:
    // Keeps a reference to the vector, not a copy, so the caller's list must outlive the writer.
    explicit Writer(const std::vector<GameObject*>& roots) : roots_(roots) {}
    const std::string& error() const { return error_; }

    bool Write(Json* out) {
        // All roots are registered before any is written, since a field in the first root may
        // refer to an object in the last. emplace keeps the existing entry when a name repeats, so
        // the earliest root of that name wins.
        for (size_t i = 0; i < roots_.size(); ++i) {
            GameObject* go = roots_[i];
            if (!IsAlive(go)) return Fail("/objects/" + std::to_string(i), "the object is null or destroyed");
            written_.insert(go);
            firstByName_.emplace(go->name(), go);
        }
        // Needs the complete set from the loop above, as the enclosing root may come later in the
        // list. A nested root would otherwise be written twice: once as a child and once at the
        // top level.
        for (size_t i = 0; i < roots_.size(); ++i)
            for (Transform* t = roots_[i]->transform()->parent(); t; t = t->parent())
                if (written_.count(t->gameObject()))
                    return Fail("/objects/" + std::to_string(i),
                                "'" + roots_[i]->name() + "' lies inside another written object");
        Json objects = Json::array();
        for (size_t i = 0; i < roots_.size(); ++i) {
            Json o;
            if (!WriteObject(roots_[i], "/objects/" + std::to_string(i), &o)) return false;
            objects.push_back(std::move(o));
        }
        *out = Json::object();
        (*out)["version"] = 1;
        (*out)["objects"] = std::move(objects);
        return true;
    }

private:
    // Keeps just the first message and always returns false, so a failing step can report and
    // leave in one statement. ptr is the slash-separated place in the output document, such as
    // "/objects/0/components/1/fields/speed".
    bool Fail(const std::string& ptr, const std::string& message) {
        if (error_.empty()) error_ = ptr + ": " + message;
        return false;
    }

    // Writes one object, then recurses into its children. Values equal to the defaults tested here
    // are left out, so an untagged, active, non-static object on layer 0 with an identity
    // transform and nothing attached is just its name.
    bool WriteObject(GameObject* go, const std::string& ptr, Json* out) {
        Json j = Json::object();
        j["name"] = go->name();
        if (go->tag() != "Untagged") j["tag"] = go->tag();
        if (go->layer() != 0) j["layer"] = go->layer();
        if (!go->activeSelf()) j["active"] = false;
        if (go->isStatic()) j["static"] = true;

        Transform* t = go->transform();
        Json tj = Json::object();
        Vector3 p = t->localPosition();
        if (p.x != 0 || p.y != 0 || p.z != 0) tj["position"] = {floatJson(p.x), floatJson(p.y), floatJson(p.z)};
        Quaternion q = t->localRotation();
        if (q.x != 0 || q.y != 0 || q.z != 0 || q.w != 1) {
            // The transform's rotation is stored as three Euler angles, unlike a Quaternion field,
            // which WriteValue stores as its four raw components.
            Vector3 e = q.eulerAngles();
            tj["rotation"] = {floatJson(e.x), floatJson(e.y), floatJson(e.z)};
        }
        Vector3 s = t->localScale();
        if (s.x != 1 || s.y != 1 || s.z != 1) tj["scale"] = {floatJson(s.x), floatJson(s.y), floatJson(s.z)};
        if (!tj.empty()) j["transform"] = std::move(tj);

        Json comps = Json::array();
        ComponentRegistry& registry = ComponentRegistry::Instance();
        for (const auto& c : go->components()) {
            // The transform has its own "transform" entry above, so it must not appear again among
            // the components.
            if (c.get() == t || c->IsDestroyed()) continue;
            // Numbered by what has been written so far, not by position in the live list. Skipped
            // components take no number, and the path in an error matches the entry's index in the
            // output array.
            const std::string cptr = ptr + "/components/" + std::to_string(comps.size());
            const Component& component = *c;
            const ComponentType* type = registry.FindFor(component);
            if (!type)
                return Fail(cptr, "a component of C++ type " + ShortTypeName(typeid(component)) + " on '" + go->name() +
                                      "' is not registered, so it cannot be written");
            Json cj = Json::object();
            cj["type"] = type->name;
            if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
            Json fields = Json::object();
            for (const FieldInfo& f : type->fields) {
                Json v;
                bool ok = true;
                // The callback's result reaches this loop through ok, and the value through v;
                // both are captured by reference.
                f.read(*c, [&](const void* value) { ok = WriteValue(*f.type, value, cptr + "/fields/" + f.name, &v); });
                if (!ok) return false;
                fields[f.name] = std::move(v);
            }
            if (!fields.empty()) cj["fields"] = std::move(fields);
            comps.push_back(std::move(cj));
        }
        if (!comps.empty()) j["components"] = std::move(comps);

        Json children = Json::array();
        for (int i = 0; i < t->childCount(); ++i) {
            GameObject* c = t->GetChild(i)->gameObject();
            // Destroyed children are dropped with their whole subtree, and as with components, the
            // index in the path counts written children.
            if (c->IsDestroyed()) continue;
            Json cj;
            if (!WriteObject(c, ptr + "/children/" + std::to_string(children.size()), &cj)) return false;
            children.push_back(std::move(cj));
        }
        if (!children.empty()) j["children"] = std::move(children);
        *out = std::move(j);
        return true;
    }

    bool WriteFloat(float f, const std::string& ptr, Json* out) {
        if (!std::isfinite(f)) return Fail(ptr, "not a finite number, which JSON cannot hold");
        *out = floatJson(f);
        return true;
    }

    // Reads n floats in a row starting at v. Callers pass the address of a first member, so this
    // relies on the vector, quaternion and color types keeping their floats adjacent and in order.
    bool WriteFloats(const float* v, size_t n, const std::string& ptr, Json* out) {
        Json a = Json::array();
        for (size_t i = 0; i < n; ++i) {
            Json x;
            if (!WriteFloat(v[i], ptr, &x)) return false;
            a.push_back(std::move(x));
        }
        *out = std::move(a);
        return true;
    }

    // Turns one field value into JSON. value must point to the C++ type that type.kind stands for,
    // because the casts below are unchecked. Lists come back here for each element, so nested
    // lists work as well.
    bool WriteValue(const FieldType& type, const void* value, const std::string& ptr, Json* out) {
        switch (type.kind) {
        case FieldKind::Bool: *out = *static_cast<const bool*>(value); return true;
        case FieldKind::Int: *out = type.getInt(value); return true;
        case FieldKind::Enum: {
            int64_t v = type.getInt(value);
            // The first name with a matching value is used, so of two names sharing the value 1
            // the earlier is written. A value without a name falls through to the plain number.
            for (const auto& [n, ev] : type.enumValues)
                if (ev == v) {
                    *out = n;
                    return true;
                }
            *out = v;
            return true;
        }
        case FieldKind::Float: return WriteFloat(*static_cast<const float*>(value), ptr, out);
        case FieldKind::Double: {
            double d = *static_cast<const double*>(value);
            if (!std::isfinite(d)) return Fail(ptr, "not a finite number, which JSON cannot hold");
            *out = d;
            return true;
        }
        case FieldKind::String: *out = *static_cast<const std::string*>(value); return true;
        case FieldKind::Vector2: return WriteFloats(&static_cast<const Vector2*>(value)->x, 2, ptr, out);
        case FieldKind::Vector3: return WriteFloats(&static_cast<const Vector3*>(value)->x, 3, ptr, out);
        case FieldKind::Quaternion: return WriteFloats(&static_cast<const Quaternion*>(value)->x, 4, ptr, out);
        case FieldKind::Color: {
            const Color& c = *static_cast<const Color*>(value);
            // One channel that is not an exact byte step is enough to switch the whole color to an
            // array of four floats, which keeps its precision.
            if (isByteValue(c.r) && isByteValue(c.g) && isByteValue(c.b) && isByteValue(c.a)) {
                *out = hexColor(c);
                return true;
            }
            return WriteFloats(&c.r, 4, ptr, out);
        }
        case FieldKind::ObjectRef:
        case FieldKind::AssetRef: return WriteRef(type, value, ptr, out);
        case FieldKind::List: {
            // listRead takes a callback plus a context pointer, and the lambda passed to it
            // captures nothing, so all it needs travels in this struct.
            struct Ctx {
                Writer* self;
                const FieldType* element;
                std::string ptr;
                Json* array;
                bool ok;
            };
            Json array = Json::array();
            Ctx ctx{this, type.element.get(), {}, &array, true};
            size_t n = type.listSize(value);
            // Stops at the first element that fails. The element's index is added to the path, so
            // an error in the third entry ends in "/2".
            for (size_t i = 0; i < n && ctx.ok; ++i) {
                ctx.ptr = ptr + "/" + std::to_string(i);
                type.listRead(value, i, &ctx, [](void* c, const void* element) {
                    auto* x = static_cast<Ctx*>(c);
                    Json v;
                    x->ok = x->self->WriteValue(*x->element, element, x->ptr, &v);
                    x->array->push_back(std::move(v));
                });
            }
            if (!ctx.ok) return false;
            *out = std::move(array);
            return true;
        }
        }
        return Fail(ptr, "this field's type cannot be written");
    }

    /// The written root that holds `go`, or nullptr.
    GameObject* WrittenRootOf(GameObject* go) const {
        // Starts at go itself, so a root is its own answer. Write has rejected nested roots, so at
        // most one object on the way up can match.
        for (Transform* t = go->transform(); t; t = t->parent())
            if (written_.count(t->gameObject())) return t->gameObject();
        return nullptr;
    }

    // Writes a reference as null, an asset path, a path from a written root, or a template path,
    // with a component name added where the object alone would be ambiguous.
    bool WriteRef(const FieldType& type, const void* value, const std::string& ptr, Json* out) {
        Object* target = type.getRef(value);
        if (!target) {
            *out = nullptr;
            return true;
        }
        std::string path;
        if (type.kind == FieldKind::AssetRef) {
            if (!ResourceSystem::Get().FindPath(target, &path))
                return Fail(ptr,
                            "refers to the asset '" + target->name() + "', which was not loaded from a resource path");
            *out = Json::object();
            (*out)["asset"] = path;
            return true;
        }
        // A component is located through the game object that owns it; which component was meant
        // is settled at the end.
        GameObject* go = dynamic_cast<GameObject*>(target);
        if (!go)
            if (auto* c = dynamic_cast<Component*>(target)) go = c->gameObject();
        if (!go) return Fail(ptr, "refers to an object that is neither a game object nor a component");

        Json j = Json::object();
        if (GameObject* root = WrittenRootOf(go)) {
            std::vector<std::string> names;
            // Collects names from the target upwards, leaving out the root. For C under B under
            // root A this gives {C, B}, and the reversed walk below builds "A/B/C".
            for (Transform* t = go->transform(); t && t->gameObject() != root; t = t->parent())
                names.push_back(t->name());
            path = root->name();
            for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
            // The reader takes the first top-level object and then the first child of each name.
            GameObject* first = firstByName_.at(root->name());
            // Repeats the lookup as the reader would do it. For "A/B/C" the root's name and the
            // slash are cut off and "B/C" is searched from A; with no names left the root itself
            // is the target. If an earlier root has the same name, the lookup counts as failed.
            Transform* found = first == root
                                   ? (names.empty() ? root->transform()
                                                    : root->transform()->Find(path.substr(root->name().size() + 1)))
                                   : nullptr;
            if (!found || found->gameObject() != go)
                return Fail(ptr,
                            "refers to '" + path + "', but another object of that path comes first (names repeat)");
            j["ref"] = path;
        } else {
            Transform* store = ResourceSystem::Get().templateStore();
            GameObject* templateRoot = nullptr;
            // Climbs to the object directly below the template store, which is the top of the
            // template that holds go.
            for (Transform* t = go->transform(); t; t = t->parent())
                if (t->parent() == store) templateRoot = t->gameObject();
            if (!templateRoot || !ResourceSystem::Get().FindPath(templateRoot, &path))
                return Fail(ptr, "refers to '" + go->name() + "', which is outside the written objects");
            if (templateRoot != go)
                return Fail(ptr, "refers to '" + go->name() + "' inside the template '" + path +
                                     "'; only a template's top object can be referred to");
            j["template"] = path;
        }
        // A field that takes components may still need to say which one. References to the game
        // object itself or to its transform get no component name.
        if (type.refTarget == RefTarget::Component && target != go && target != go->transform()) {
            Component* firstAccepted = nullptr;
            Component* firstOfType = nullptr;
            for (const auto& c : go->components()) {
                if (c->IsDestroyed() || !type.accepts(c.get())) continue;
                if (!firstAccepted) firstAccepted = c.get();
                const Component& component = *c;
                // Compares exact runtime types, so a component of a derived class does not count
                // as the same type.
                if (!firstOfType && typeid(component) == typeid(*target)) firstOfType = c.get();
            }
            // No name is needed when the target is the first component the field accepts. If the
            // field accepts X and Y, and the object holds X then Y, a reference to Y adds
            // "component" with Y's registered name; a reference to a second Y fails, because the
            // name would lead to the first.
            if (firstAccepted != target) {
                const ComponentType* ct = ComponentRegistry::Instance().FindFor(*static_cast<Component*>(target));
                if (!ct || firstOfType != target)
                    return Fail(ptr, "refers to one of several components of the same type on '" + go->name() +
                                         "', which a file cannot tell apart");
                j["component"] = ct->name;
            }
        }
        *out = std::move(j);
        return true;
    }

    const std::vector<GameObject*>& roots_;
    // Holds the roots alone, not their descendants; WrittenRootOf finds those by climbing.
    std::unordered_set<const GameObject*> written_;
    std::unordered_map<std::string, GameObject*> firstByName_;  // as the reader resolves top-level names
    std::string error_;
};

}  // namespace

// On failure returns false, leaves *out untouched and, if error is not null, stores the first
// problem together with its place in the document.
bool WriteDocument(const std::vector<GameObject*>& roots, Json* out, std::string* error) {
    Writer writer(roots);
    if (!writer.Write(out)) {
        if (error) *error = writer.error();
        return false;
    }
    return true;
}

}  // namespace engine::detail
