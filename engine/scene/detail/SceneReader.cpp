// Building objects from scene and template documents. Every value is checked before use, so any
// JSON input ends either in a built tree or in one error that names the file and the JSON pointer
// of the offending value; on error every object built so far is destroyed before any hook ran.
//
// Two passes: the objects and their components first, so that references may point at objects
// later in the file; then the fields, references included.
//
// One reader serves both forms of a document: `V` is the JSON value type or a cooked document's
// value, which answers the same questions, so a cooked file is read exactly as its JSON source.

#include <cfloat>
#include <cmath>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/Json.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/AssetKinds.h"
#include "engine/resources/ResourceLimits.h"
#include "engine/resources/detail/AssetScope.h"
#include "engine/resources/detail/ResourceSystem.h"
#include "engine/scene/detail/CookedDocument.h"
#include "engine/scene/detail/SceneDocument.h"

namespace engine::detail {

namespace {

// Objects are counted from depth 0 at the top of the file and refused when depth exceeds this
// value, so an object at depth 256 still passes and one at 257 fails. The limit bounds the
// recursion of ReadObject; the text and cooked nesting limit below is derived from it, 4 * 256 =
// 1024.
constexpr int kMaxDepth = 256;
// Compared as a whole number, so a file that says 1.0 is refused. A file without a version key is
// read as this version.
constexpr int kDocumentVersion = 1;
// Every object level is two JSON levels (the object and its "children" array), so kMaxDepth objects
// need about 530. Twice that lets objects nested somewhat too deep be refused by the reader, with
// their place in the file; deeper text is refused by the parser, before anything recurses over it.
constexpr int kMaxDocumentDepth = 4 * kMaxDepth;

// Escapes one key as JSON Pointer requires, so that a slash inside a name is not taken for a step
// in the path. Going through the input once, character by character, keeps the added tildes from
// being escaped again: "a/b~c" becomes "a~1b~0c".
std::string escapePointer(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// `ptr` is already escaped and is extended as it stands; only the new key goes through
// escapePointer. An empty `ptr` is the document itself, so child("", "version") gives "/version".
std::string child(const std::string& ptr, std::string_view key) { return ptr + "/" + escapePointer(key); }
// An index is digits only and needs no escaping: child("/objects", 2) gives "/objects/2".
std::string child(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }

// The phrases carry their article because callers append them directly after "found ".
template <class V> std::string typeOf(const V& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a boolean";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    if (j.is_object()) return "an object";
    // Every kind of a cooked value matches one of the tests above; only special kinds of the JSON
    // type, such as binary, get here.
    return "an unexpected value";
}

/// A value kept past the loop that found it: a pointer into a JSON tree, a cooked value itself.
template <class V> using Held = std::conditional_t<std::is_same_v<V, Json>, const Json*, std::optional<V>>;
// A JSON tree's elements stay where they are, so their address serves for as long as the document
// is neither changed nor destroyed. The argument must be a reference into the tree, not a
// temporary.
inline const Json* hold(const Json& j) { return &j; }
// A cooked iterator hands out a reference to a value stored inside the iterator, and operator[]
// returns a temporary, so a kept address would dangle. The value is just a document pointer and an
// index, so it is copied. Both Held forms test false when empty and are read with * and ->.
inline std::optional<CookedValue> hold(const CookedValue& v) { return v; }

// get_ref throws when the value is not a string, so callers test is_string() first. The view
// points into the JSON tree and must not outlive it.
inline std::string_view str(const Json& j) { return j.get_ref<const std::string&>(); }
inline std::string_view str(const CookedValue& v) { return v.str(); }

// Reads one document and is then thrown away, since the members pile up its objects, queued fields
// and error. Read drives it: ReadObject creates the tree and its components and queues their field
// values, the top-level names are indexed, then ReadFields stores the values through ReadValue and
// resolves references. Every method reports failure by returning false after Fail has recorded the
// message, and its caller passes that straight up.
template <class V> class Reader {
public:
    // The file name is kept by reference, so the string passed in must outlive the reader.
    Reader(const std::string& fileName, AssetScope* scope, bool isTemplate)
        : fileName_(fileName), scope_(scope), isTemplate_(isTemplate) {}

    const std::string& error() const { return error_; }
    // Also meaningful after a failed Read: it then holds the objects built so far, which the
    // caller has to destroy.
    std::vector<GameObject*>& topLevel() { return topLevel_; }
    std::vector<bool>& activeFlags() { return active_; }

    /// Reads the document's objects under `parent` (the staging area or the template store).
    bool Read(const V& doc, Transform* parent) {
        if (!doc.is_object()) return Fail("", "expected an object with an \"objects\" array, found " + typeOf(doc));
        // The document's own keys are checked before any object is created, so a misspelt key
        // fails without leaving anything to clean up.
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (it.key() == "version") {
                if (!it->is_number_integer() || it->template get<int64_t>() != kDocumentVersion)
                    return Fail("/version", "unsupported version (this engine reads version 1)");
            } else if (it.key() != "objects") {
                return Fail(child("", it.key()), "unknown key (a document has \"version\" and \"objects\")");
            }
        }
        // One test covers both a missing key and a value of the wrong type; the end() comparison
        // has to come first, as end() must not be dereferenced.
        auto objects = doc.find("objects");
        if (objects == doc.end() || !objects->is_array()) return Fail("/objects", "expected an array of objects");
        // buildTemplate returns the front of the top-level list and Resolve searches under it, so
        // both rely on this count being exactly one.
        if (isTemplate_ && objects->size() != 1)
            return Fail("/objects", "a template holds exactly one object, found " + std::to_string(objects->size()));
        for (size_t i = 0; i < objects->size(); ++i) {
            bool active = true;
            GameObject* go = nullptr;
            bool ok = ReadObject((*objects)[i], child("/objects", i), parent, 0, &go, &active);
            // Recorded before `ok` is looked at, so that a half-built object is in the list its
            // caller destroys. If ReadObject failed before creating anything, `go` is still null
            // and nothing is added. Both vectors grow together, so index i means the same object
            // in each.
            if (go) {
                topLevel_.push_back(go);
                active_.push_back(active);
            }
            if (!ok) return false;
        }
        // emplace leaves an existing entry alone, so with two top-level objects named "Enemy" a
        // path starting with "Enemy" leads to the first in the file. The index is built before the
        // fields are read because Resolve looks names up in it.
        for (GameObject* top : topLevel_) firstByName_.emplace(top->name(), top);
        // From here on the whole tree and all its components exist, so a reference can reach an
        // object or component that comes later in the file.
        for (const Pending& p : pending_)
            if (!ReadFields(p)) return false;
        return true;
    }

private:
    // One component's field values, put off to the second pass. `fields` refers into the document,
    // which therefore has to stay alive and unchanged until Read returns; `ptr` is kept because
    // error messages need the place after the first pass has moved on.
    struct Pending {
        Component* component;
        const ComponentType* type;
        Held<V> fields;
        std::string ptr;
    };

    // Only the first message is kept. It comes from the innermost check, so it has the most exact
    // pointer, and nothing later can replace it. Returning false lets callers write `return
    // Fail(...)`. An empty pointer, the document itself, is shown as "/".
    bool Fail(const std::string& ptr, const std::string& message) {
        if (error_.empty()) error_ = fileName_ + ": " + (ptr.empty() ? "/" : ptr) + ": " + message;
        return false;
    }

    // --- objects ---------------------------------------------------------------------------

    /// `*out` is set as soon as the object exists, so the caller can destroy it on failure.
    bool ReadObject(const V& j, const std::string& ptr, Transform* parent, int depth, GameObject** out,
                    bool* activeOut) {
        // Tested before the object is created, so the recursion stops without adding one more
        // level.
        if (depth > kMaxDepth)
            return Fail(ptr, "objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        if (!j.is_object()) return Fail(ptr, "expected an object, found " + typeOf(j));
        // Unknown keys are refused rather than skipped, so a misspelt "componets" is an error and
        // not an object silently lacking its components. This runs before Create, so such a
        // failure leaves `*out` null.
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const char* const kKeys[] = {"name",   "tag",       "layer",      "active",
                                                "static", "transform", "components", "children"};
            bool known = false;
            for (const char* k : kKeys) known = known || it.key() == k;
            if (!known)
                return Fail(
                    child(ptr, it.key()),
                    "unknown key (an object has name, tag, layer, active, static, transform, components and children)");
        }
        // Used when the file gives no name; an empty string in the file is kept as it is.
        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) return Fail(child(ptr, "name"), "expected a string, found " + typeOf(*it));
            name = it->template get<std::string>();
        }
        // The object is attached to its parent at once, so destroying the top-level object on
        // failure takes it along. Checks below this line may fail with the object already in
        // place.
        GameObject* go = GameObject::Create(name, parent);
        *out = go;

        // An object without the key is active. The flag is applied to this object and also
        // reported, since CommitTo has to switch the top-level objects off for the move and needs
        // to know which to switch on again.
        bool active = true;
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) return Fail(child(ptr, "active"), "expected true or false, found " + typeOf(*it));
            active = it->template get<bool>();
        }
        *activeOut = active;
        // The staging area and the store are inactive, so no hook runs here.
        go->SetActive(active);
        // The order of the tests matters: str() on a JSON value that is not a string would throw,
        // and the || stops before it.
        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string() || str(*it).empty()) return Fail(child(ptr, "tag"), "expected a non-empty string");
            go->set_tag(it->template get<std::string>());
        }
        // A huge unsigned number does not slip through the conversion: 18446744073709551615
        // becomes -1 as int64_t and fails the lower bound. The cast to int below therefore sees 0
        // to 31 only.
        if (auto it = j.find("layer"); it != j.end()) {
            if (!it->is_number_integer() || it->template get<int64_t>() < 0 || it->template get<int64_t>() > 31)
                return Fail(child(ptr, "layer"), "expected a layer number from 0 to 31");
            go->set_layer(static_cast<int>(it->template get<int64_t>()));
        }
        if (auto it = j.find("static"); it != j.end()) {
            if (!it->is_boolean()) return Fail(child(ptr, "static"), "expected true or false, found " + typeOf(*it));
            go->set_isStatic(it->template get<bool>());
        }
        // A transform holds plain numbers and no references, so it is read at once instead of
        // waiting for the second pass.
        if (auto it = j.find("transform"); it != j.end())
            if (!ReadTransform(*it, child(ptr, "transform"), go->transform())) return false;
        // Components are created now, while their field values are only queued, so that Target can
        // find any of them in the second pass.
        if (auto it = j.find("components"); it != j.end())
            if (!ReadComponents(*it, child(ptr, "components"), go)) return false;
        if (auto it = j.find("children"); it != j.end()) {
            const std::string cptr = child(ptr, "children");
            if (!it->is_array()) return Fail(cptr, "expected an array of objects, found " + typeOf(*it));
            for (size_t i = 0; i < it->size(); ++i) {
                // Neither result is used further: the child already hangs under this object and
                // its active flag was applied inside the call. Only top-level objects need theirs
                // reported.
                GameObject* c = nullptr;
                bool childActive = true;
                // A failed child is destroyed with this object by the caller.
                if (!ReadObject((*it)[i], child(cptr, i), go->transform(), depth + 1, &c, &childActive)) return false;
            }
        }
        return true;
    }

    // Each part is optional, and one that is missing leaves the new object's value untouched. A
    // part is read into a local first, so the transform is set only with a complete, checked
    // value.
    bool ReadTransform(const V& j, const std::string& ptr, Transform* t) {
        if (!j.is_object()) return Fail(ptr, "expected an object with position, rotation and scale");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "position" && it.key() != "rotation" && it.key() != "scale")
                return Fail(child(ptr, it.key()), "unknown key (a transform has position, rotation and scale)");
        if (auto it = j.find("position"); it != j.end()) {
            Vector3 v;
            // ReadVector writes out[0] to out[2] starting at v.x, so this depends on x, y and z
            // lying next to each other in that order.
            if (!ReadVector(*it, child(ptr, "position"), &v.x, 3, "xyz")) return false;
            t->set_localPosition(v);
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            Quaternion q;
            if (!ReadQuaternion(*it, child(ptr, "rotation"), &q)) return false;
            t->set_localRotation(q);
        }
        if (auto it = j.find("scale"); it != j.end()) {
            Vector3 v;
            if (!ReadVector(*it, child(ptr, "scale"), &v.x, 3, "xyz")) return false;
            t->set_localScale(v);
        }
        return true;
    }

    // Creates the components in file order, which is also the order that decides which of several
    // matches a reference without a component name gets.
    bool ReadComponents(const V& j, const std::string& ptr, GameObject* go) {
        if (!j.is_array()) return Fail(ptr, "expected an array of components, found " + typeOf(j));
        ComponentRegistry& registry = ComponentRegistry::Instance();
        for (size_t i = 0; i < j.size(); ++i) {
            // For a cooked document operator[] returns a value, not a reference; binding it to a
            // const reference keeps that temporary alive to the end of the loop body.
            const auto& c = j[i];
            const std::string cptr = child(ptr, i);
            if (!c.is_object())
                return Fail(cptr, "expected an object with \"type\" and \"fields\", found " + typeOf(c));
            for (auto it = c.begin(); it != c.end(); ++it)
                if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                    return Fail(child(cptr, it.key()), "unknown key (a component has type, enabled and fields)");
            auto type = c.find("type");
            if (type == c.end() || !type->is_string())
                return Fail(child(cptr, "type"), "expected the component's type name");
            const std::string typeName(str(*type));
            // Create has already given the object its transform, which ReadTransform fills, so a
            // Transform entry is turned away before the registry is asked.
            if (typeName == "Transform")
                return Fail(child(cptr, "type"),
                            "the transform is given by the object's \"transform\", not as a component");
            // The registry entry is kept with the queued fields, because ReadFields looks the
            // field names up in it.
            const ComponentType* ct = registry.Find(typeName);
            if (!ct) return Fail(child(cptr, "type"), "unknown component type '" + typeName + "'");
            Component* comp = ct->create(go);
            if (!comp) return Fail(child(cptr, "type"), "'" + typeName + "' could not be added to the object");
            // Only a Behaviour has the flag. For any other component the key is an error even when
            // it says true, so the file cannot carry a setting without effect.
            if (auto it = c.find("enabled"); it != c.end()) {
                if (!it->is_boolean())
                    return Fail(child(cptr, "enabled"), "expected true or false, found " + typeOf(*it));
                auto* behaviour = dynamic_cast<Behaviour*>(comp);
                if (!behaviour) return Fail(child(cptr, "enabled"), "'" + typeName + "' has no enabled flag");
                behaviour->set_enabled(it->template get<bool>());
            }
            // A component without this key is not queued and keeps the values it was created with.
            if (auto it = c.find("fields"); it != c.end()) {
                if (!it->is_object())
                    return Fail(child(cptr, "fields"), "expected an object of field values, found " + typeOf(*it));
                // hold() is needed because `it` ends with this block while the entry is read only
                // after all objects are built.
                pending_.push_back({comp, ct, hold(*it), child(cptr, "fields")});
            }
        }
        return true;
    }

    // Fields are written in the order of the file, not that of the type. A field the file does not
    // mention is not touched.
    bool ReadFields(const Pending& p) {
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            const std::string fptr = child(p.ptr, it.key());
            const FieldInfo* field = p.type->FindField(it.key());
            if (!field) {
                // The list of known fields is put together only on this failure path, to show the
                // reader of the message what could have been meant.
                std::string known;
                for (const auto& f : p.type->fields) known += (known.empty() ? "" : ", ") + f.name;
                return Fail(fptr, "unknown field of " + p.type->name +
                                      (known.empty() ? " (it has no fields)" : " (its fields: " + known + ")"));
            }
            const auto& value = *it;
            // The field supplies the address and ReadValue fills it, so this code never needs to
            // know where in the component the field lies. The address must point to storage of the
            // kind field->type describes, since ReadValue casts it.
            bool ok =
                field->write(*p.component, [&](void* addr) { return ReadValue(*field->type, value, addr, fptr); });
            if (!ok) return false;
        }
        return true;
    }

    // --- values ----------------------------------------------------------------------------

    bool ReadNumber(const V& j, const std::string& ptr, double* out) {
        // Integers are accepted too and become doubles, exact up to 2^53; above that they round,
        // so 9007199254740993 arrives as 9007199254740992.
        if (!j.is_number()) return Fail(ptr, "expected a number, found " + typeOf(j));
        *out = j.template get<double>();
        return true;
    }

    // The range is tested while the number is still a double, because converting a value beyond a
    // float's range is undefined in C++. 1e39 is refused, FLT_MAX being about 3.4e38; digits
    // beyond a float's precision are rounded away without an error.
    bool ReadFloat(const V& j, const std::string& ptr, float* out) {
        double d = 0;
        if (!ReadNumber(j, ptr, &d)) return false;
        if (std::fabs(d) > FLT_MAX) return Fail(ptr, "the number is out of range for a float");
        *out = static_cast<float>(d);
        return true;
    }

    /// `n` floats from an array of n numbers or an object with the keys in `names`.
    bool ReadVector(const V& j, const std::string& ptr, float* out, size_t n, const char* names) {
        // Built up front because several failures below share it; for n = 3 it reads "expected 3
        // numbers ([x, y, z])".
        const std::string expected = "expected " + std::to_string(n) + " numbers ([" +
                                     std::string(n == 2   ? "x, y"
                                                 : n == 3 ? "x, y, z"
                                                          : "x, y, z, w") +
                                     "])";
        if (j.is_array()) {
            if (j.size() != n) return Fail(ptr, expected + ", found " + std::to_string(j.size()) + " values");
            // Elements go straight into `out`, so after a failure some may already be written.
            // Callers must not use the result unless this returns true.
            for (size_t i = 0; i < n; ++i)
                if (!ReadFloat(j[i], child(ptr, i), &out[i])) return false;
            return true;
        }
        if (j.is_object()) {
            // The count together with finding each of the n different names rules out extra keys
            // without a separate scan. {"x", "y", "w"} has three members but no z and is refused
            // below; {"x", "y", "z", "w"} already fails here when n is 3.
            if (j.size() != n) return Fail(ptr, expected);
            for (size_t i = 0; i < n; ++i) {
                auto it = j.find(std::string(1, names[i]));
                if (it == j.end()) return Fail(ptr, expected);
                if (!ReadFloat(*it, child(ptr, std::string(1, names[i])), &out[i])) return false;
            }
            return true;
        }
        return Fail(ptr, expected + ", found " + typeOf(j));
    }

    bool ReadQuaternion(const V& j, const std::string& ptr, Quaternion* out) {
        const char* expected = "expected Euler angles in degrees [x, y, z] or a quaternion [x, y, z, w]";
        // The number of elements picks the meaning: [0, 90, 0] is Euler angles, 90 degrees about
        // y, while four numbers are quaternion components. Euler angles are taken as an array
        // only; an object with x, y and z falls through to the error.
        if (j.is_array() && j.size() == 3) {
            Vector3 e;
            if (!ReadVector(j, ptr, &e.x, 3, "xyz")) return false;
            *out = Quaternion::Euler(e);
            return true;
        }
        if ((j.is_array() && j.size() == 4) || (j.is_object() && j.size() == 4)) {
            float q[4];
            if (!ReadVector(j, ptr, q, 4, "xyzw")) return false;
            // The length is computed in double because squaring a large float can overflow: 1e30
            // squared is 1e60, past a float but not a double.
            double m = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
            // A quaternion too short to give a direction cannot be normalized. Writing the test as
            // !(m > 1e-6) also catches NaN, for which every comparison is false. Other lengths are
            // fine, so [0, 0, 0, 2] passes and is scaled to length 1.
            if (!(m > 1e-6) || !std::isfinite(m)) return Fail(ptr, "a rotation quaternion must have a non-zero length");
            *out = Quaternion(q[0], q[1], q[2], q[3]).normalized();
            return true;
        }
        return Fail(ptr, std::string(expected) + ", found " + typeOf(j));
    }

    // The value's form and size choose the branch: text, an array of 3 or 4 numbers, or an object
    // with 3 or 4 members. Whatever fits none of them reaches the error at the end.
    bool ReadColor(const V& j, const std::string& ptr, Color* out) {
        if (j.is_string()) {
            auto c = Color::ParseHtmlString(str(j));
            if (!c)
                return Fail(ptr,
                            "expected a colour such as \"#FFB031\", found \"" + j.template get<std::string>() + "\"");
            *out = *c;
            return true;
        }
        if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            // Alpha starts at 1, so [1, 0, 0] becomes opaque red, (1, 0, 0, 1); a fourth element
            // overwrites it.
            float v[4] = {0, 0, 0, 1};
            for (size_t i = 0; i < j.size(); ++i)
                if (!ReadFloat(j[i], child(ptr, i), &v[i])) return false;
            *out = Color(v[0], v[1], v[2], v[3]);
            return true;
        }
        if (j.is_object() && (j.size() == 3 || j.size() == 4)) {
            float v[4] = {0, 0, 0, 1};
            const char* keys = "rgba";
            // Keys are looked up in the order r, g, b, a, so the members may stand in any order in
            // the file.
            for (size_t i = 0; i < 4; ++i) {
                auto it = j.find(std::string(1, keys[i]));
                if (it == j.end()) {
                    // Only alpha may be missing, and only when there are exactly three members.
                    // {"r", "g", "a"} fails at b, and {"r", "g", "b", "x"} has four members, so
                    // its missing a is an error and the stray x is not overlooked.
                    if (i == 3 && j.size() == 3) break;
                    return Fail(ptr, "expected a colour object with r, g, b and optionally a");
                }
                if (!ReadFloat(*it, child(ptr, std::string(1, keys[i])), &v[i])) return false;
            }
            *out = Color(v[0], v[1], v[2], v[3]);
            return true;
        }
        return Fail(ptr,
                    "expected a colour: \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] from 0 to 1, found " + typeOf(j));
    }

    // Brings signed, unsigned and floating input to a sign and a 64-bit magnitude, so that one
    // range check serves them all without signed overflow. The type's own limits, minInt and
    // maxInt, decide what is accepted.
    bool ReadInt(const FieldType& type, const V& j, const std::string& ptr, void* value) {
        int64_t v = 0;
        bool negative = false;
        uint64_t magnitude = 0;
        // Has to come before the integer test, which is true for unsigned numbers as well; read as
        // int64_t, a value above 2^63 - 1 would come out wrong.
        if (j.is_number_unsigned()) {
            magnitude = j.template get<uint64_t>();
        } else if (j.is_number_integer()) {
            int64_t s = j.template get<int64_t>();
            negative = s < 0;
            // Negating the smallest int64_t directly would overflow. Adding 1 first avoids that:
            // -9223372036854775808 becomes -9223372036854775807, is negated, and the 1 is added
            // back after the change to unsigned.
            magnitude = negative ? static_cast<uint64_t>(-(s + 1)) + 1 : static_cast<uint64_t>(s);
        } else if (j.is_number_float()) {
            double d = j.template get<double>();
            // 5.0 counts as the whole number 5, and 5.5 is refused. The bound of 9.0e18 lies under
            // 2^63, about 9.22e18, so the conversion below is always in range; infinity, which
            // equals its own floor, is stopped by it too.
            if (d != std::floor(d) || std::fabs(d) > 9.0e18)
                return Fail(ptr, "expected a whole number, found " + j.dump());
            negative = d < 0;
            magnitude = static_cast<uint64_t>(std::fabs(d));
        } else {
            return Fail(ptr, "expected a whole number, found " + typeOf(j));
        }
        const std::string range =
            " is out of range (" + std::to_string(type.minInt) + " to " + std::to_string(type.maxInt) + ")";
        // With minInt = -128 the limit is -(-127) + 1 = 128, so -128 passes and -129 fails. With
        // minInt = 0 the limit is 0 and every negative number is refused.
        if (negative) {
            // -magnitude >= minInt  <=>  magnitude <= -minInt
            uint64_t limit = type.minInt < 0 ? static_cast<uint64_t>(-(type.minInt + 1)) + 1 : 0;
            if (magnitude > limit) return Fail(ptr, j.dump() + range);
            // The reverse of the step above, again without overflow: for magnitude 2^63, magnitude
            // - 1 is the largest int64_t, and its negative minus 1 is the smallest. Zero is split
            // off because magnitude - 1 would wrap around.
            v = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
        } else {
            if (magnitude > type.maxInt) return Fail(ptr, j.dump() + range);
            v = static_cast<int64_t>(magnitude);
        }
        type.setInt(value, v);
        return true;
    }

    // Text is matched against the registered names exactly, including case. A number goes through
    // ReadInt and is checked against the type's range, not against the list of named values.
    bool ReadEnum(const FieldType& type, const V& j, const std::string& ptr, void* value) {
        if (j.is_string()) {
            const std::string_view name = str(j);
            std::string names;
            // Names are collected while searching, so if no name matched the list for the message
            // is already complete.
            for (const auto& [n, v] : type.enumValues) {
                if (n == name) {
                    type.setInt(value, v);
                    return true;
                }
                names += (names.empty() ? "" : ", ") + n;
            }
            if (names.empty()) return Fail(ptr, "this enum is read as a number; its values have no names");
            return Fail(ptr, "unknown value '" + std::string(name) + "' (expected one of " + names + ")");
        }
        return ReadInt(type, j, ptr, value);
    }

    // The one place that turns a field's kind into a reader, used for whole fields and, through
    // ReadList, for list elements, so lists of any readable kind work, nested ones included.
    // `value` must point to an object of the C++ type that belongs to type.kind, as the casts
    // cannot check it.
    bool ReadValue(const FieldType& type, const V& j, void* value, const std::string& ptr) {
        switch (type.kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) return Fail(ptr, "expected true or false, found " + typeOf(j));
            *static_cast<bool*>(value) = j.template get<bool>();
            return true;
        case FieldKind::Int: return ReadInt(type, j, ptr, value);
        case FieldKind::Enum: return ReadEnum(type, j, ptr, value);
        case FieldKind::Float: return ReadFloat(j, ptr, static_cast<float*>(value));
        // Goes straight to ReadNumber, as a double needs no narrowing check.
        case FieldKind::Double: return ReadNumber(j, ptr, static_cast<double*>(value));
        case FieldKind::String:
            if (!j.is_string()) return Fail(ptr, "expected a string, found " + typeOf(j));
            *static_cast<std::string*>(value) = j.template get<std::string>();
            return true;
        case FieldKind::Vector2: return ReadVector(j, ptr, &static_cast<Vector2*>(value)->x, 2, "xy");
        case FieldKind::Vector3: return ReadVector(j, ptr, &static_cast<Vector3*>(value)->x, 3, "xyz");
        case FieldKind::Quaternion: return ReadQuaternion(j, ptr, static_cast<Quaternion*>(value));
        case FieldKind::Color: return ReadColor(j, ptr, static_cast<Color*>(value));
        case FieldKind::ObjectRef:
        case FieldKind::AssetRef: return ReadRef(type, j, value, ptr);
        case FieldKind::List: return ReadList(type, j, value, ptr);
        }
        // The switch has no default, so a kind without a case of its own ends here as an error
        // instead of leaving the field silently unset.
        return Fail(ptr, "this field's type cannot be read");
    }

    // The list takes the length of the array before any element is read, so an empty array leaves
    // an empty list. Each element is then written at its own index.
    bool ReadList(const FieldType& type, const V& j, void* list, const std::string& ptr) {
        if (!j.is_array()) return Fail(ptr, "expected an array, found " + typeOf(j));
        type.listResize(list, j.size());
        // The callback below captures nothing, so what it needs travels through the void pointer
        // that listWrite hands back to it.
        struct Ctx {
            Reader* self;
            const FieldType* element;
            Held<V> value;
            std::string ptr;
        };
        for (size_t i = 0; i < j.size(); ++i) {
            // Lives for this turn of the loop only, so the callback has to run before listWrite
            // returns.
            Ctx ctx{this, type.element.get(), hold(j[i]), child(ptr, i)};
            bool ok = type.listWrite(list, i, &ctx, [](void* c, void* element) {
                auto* x = static_cast<Ctx*>(c);
                return x->self->ReadValue(*x->element, *x->value, element, x->ptr);
            });
            if (!ok) return false;
        }
        return true;
    }

    // --- references ------------------------------------------------------------------------

    /// The object at a path from the top of the file ("Root/Child"), or, in a template, also
    /// relative to its one object ("Child").
    GameObject* Resolve(std::string_view path) const {
        // Refuses "", "/A", "A/" and "A//B", so every step of an accepted path has a name.
        if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string_view::npos)
            return nullptr;
        size_t slash = path.find('/');
        // The first step selects a top-level object and the rest is looked up under it:
        // "Root/Arm/Hand" takes Root, then finds "Arm/Hand". Once the first step matches, the
        // answer is final, and a missing rest gives null without trying the template form below.
        if (auto it = firstByName_.find(std::string(path.substr(0, slash))); it != firstByName_.end()) {
            if (slash == std::string_view::npos) return it->second;
            Transform* t = it->second->transform()->Find(path.substr(slash + 1));
            return t ? t->gameObject() : nullptr;
        }
        // In a template whose object is Root, both "Root/Child" and "Child" reach the same child.
        // A name equal to the top object's was taken above, so "Root" means the object itself even
        // if it has a child called Root.
        if (isTemplate_ && !topLevel_.empty()) {
            Transform* t = topLevel_.front()->transform()->Find(path);
            return t ? t->gameObject() : nullptr;
        }
        return nullptr;
    }

    /// Points `value` at `go` or at the part of it the ref's type names (its transform, or the
    /// component of that type, the first one unless `componentName` picks a registered type).
    bool Target(const FieldType& type, GameObject* go, const Held<V>& componentName, const std::string& ptr,
                const std::string& what, void* value) {
        // The first two targets exist on every object and need no search; only a component
        // reference goes on past the switch.
        switch (type.refTarget) {
        case RefTarget::GameObject: type.setRef(value, go); return true;
        case RefTarget::Transform: type.setRef(value, go->transform()); return true;
        case RefTarget::Component: break;
        case RefTarget::Asset: return Fail(ptr, "expected an asset reference");
        }
        const ComponentType* wanted = nullptr;
        // ReadRef lets a component name through only for component references, so here it is
        // either absent or meant for this search.
        if (componentName) {
            wanted = ComponentRegistry::Instance().Find(str(*componentName));
            if (!wanted)
                return Fail(child(ptr, "component"),
                            "unknown component type '" + std::string(str(*componentName)) + "'");
        }
        for (const auto& c : go->components()) {
            // Components are tried in the object's order, and the first that passes all tests
            // wins.
            if (c->IsDestroyed() || !type.accepts(c.get())) continue;
            const Component& component = *c;
            // typeid on the reference gives the object's actual class, so a named type matches
            // that very class and not one derived from it.
            if (wanted && std::type_index(typeid(component)) != wanted->type) continue;
            type.setRef(value, c.get());
            return true;
        }
        if (wanted) return Fail(ptr, what + " has no " + wanted->name + " component usable as " + type.name);
        // Cuts four characters off the front of the type name and one off the end: from
        // Ref<Light>, 10 characters long, 10 - 5 = 5 characters starting at index 4 leave "Light".
        return Fail(ptr, what + " has no " + type.name.substr(4, type.name.size() - 5) + " component");
    }

    // Sorts the keys first, then resolves: an asset through the scope, a "ref" inside this file,
    // or a "template" through the scope. Runs in the second pass, as Resolve depends on the
    // finished tree and the name index.
    bool ReadRef(const FieldType& type, const V& j, void* value, const std::string& ptr) {
        const bool asset = type.kind == FieldKind::AssetRef;
        const char* forms = asset ? "expected null or {\"asset\": \"resource/path\"}"
                                  : "expected null, {\"ref\": \"Path/In/File\"} or {\"template\": \"resource/path\"}";
        // An explicit null clears the reference, which differs from leaving the field out, where
        // it keeps its value.
        if (j.is_null()) {
            type.setRef(value, nullptr);
            return true;
        }
        if (!j.is_object()) return Fail(ptr, std::string(forms) + ", found " + typeOf(j));
        Held<V> ref{};
        Held<V> tmpl{};
        Held<V> assetPath{};
        Held<V> componentName{};
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string kptr = child(ptr, it.key());
            // Tested for every key before its name is looked at, so the str() calls further down
            // can rely on having strings.
            if (!it->is_string()) return Fail(kptr, "expected a string, found " + typeOf(*it));
            // Which keys are known depends on the kind of reference: "asset" is unknown for an
            // object reference, and "ref" is unknown for an asset.
            if (!asset && it.key() == "ref") ref = hold(*it);
            else if (!asset && it.key() == "template") tmpl = hold(*it);
            else if (!asset && it.key() == "component") componentName = hold(*it);
            else if (asset && it.key() == "asset") assetPath = hold(*it);
            else return Fail(kptr, std::string("unknown key (") + forms + ")");
        }
        if (componentName && type.refTarget != RefTarget::Component)
            return Fail(child(ptr, "component"), "only references to components name a component type");

        if (asset) {
            if (!assetPath) return Fail(ptr, forms);
            const std::string path(str(*assetPath));
            const std::string aptr = child(ptr, "asset");
            const AssetKind* kind = AssetKinds::Find(type.refType);
            if (!kind) return Fail(aptr, "no asset kind is registered for " + type.name);
            std::string why;
            Object* obj = scope_->LoadAsset(*kind, path, true, &why);
            if (!obj) return Fail(aptr, kind->name + " '" + path + "' cannot be loaded: " + why);
            // Loading can succeed and the object still not fit this field, so the result of setRef
            // is checked as well.
            if (!type.setRef(value, obj)) return Fail(aptr, "'" + path + "' is not a " + kind->name);
            return true;
        }
        // Exactly one of the two must be given: with both the sides are true and true, with
        // neither false and false, and either way the forms are explained.
        if (static_cast<bool>(ref) == static_cast<bool>(tmpl)) return Fail(ptr, forms);
        if (ref) {
            const std::string path(str(*ref));
            GameObject* go = Resolve(path);
            if (!go) return Fail(child(ptr, "ref"), "no object at '" + path + "' in this file");
            return Target(type, go, componentName, ptr, "'" + path + "'", value);
        }
        const std::string path(str(*tmpl));
        std::string why;
        GameObject* root = scope_->LoadTemplate(path, true, &why);
        if (!root) return Fail(child(ptr, "template"), "template '" + path + "' cannot be loaded: " + why);
        // The reference points at the loaded template's own object or one of its components;
        // nothing is instantiated here.
        return Target(type, root, componentName, ptr, "template '" + path + "'", value);
    }

    const std::string& fileName_;
    AssetScope* scope_;
    bool isTemplate_;
    // Empty as long as nothing has failed; Fail relies on this to keep the first message.
    std::string error_;
    std::vector<GameObject*> topLevel_;
    std::unordered_map<std::string, GameObject*> firstByName_;  // the first top-level object of each name
    // Parallel to topLevel_, index by index.
    std::vector<bool> active_;
    std::vector<Pending> pending_;
};

// Takes top-level objects only, as their children are destroyed with them. Clearing the list keeps
// the caller from using the dead pointers.
void destroyAll(std::vector<GameObject*>& objects) {
    for (GameObject* go : objects)
        if (IsAlive(go)) Object::Destroy(go);
    objects.clear();
}

}  // namespace

bool ParseDocument(std::string_view text, const std::string& fileName, Json* out, std::string* error) {
    return ParseJson(text, fileName, out, error, kMaxDocumentDepth);
}

// Sets `cooked` before parsing, and that flag tells BuildScene and BuildTemplate which of the two
// members to read. Use `*out` only when this returns true.
bool ParseAnyDocument(std::string bytes, const std::string& fileName, ParsedDocument* out, std::string* error) {
    out->cooked = IsCooked(bytes);
    // The cooked document reads its values in place, so the bytes are moved into it; the JSON
    // branch builds its own tree and needs the text only during the call. Both get the same
    // nesting limit.
    if (out->cooked)
        return out->cookedDoc.Open(std::move(bytes), fileName, kMaxDocumentDepth,
                                   ResourceLimits::Get().maxBundleEntryBytes, error);
    return ParseDocument(bytes, fileName, &out->json, error);
}

namespace {

// Shared by both document forms. Success hands the objects over to `*out`; failure destroys them
// and leaves whatever `*out` held before as it was.
template <class V>
bool buildScene(const V& doc, const std::string& fileName, AssetScope* scope, StagedScene* out, std::string* error) {
    Transform* staging = ResourceSystem::Get().stagingArea();
    Reader<V> reader(fileName, scope, false);
    if (!reader.Read(doc, staging)) {
        destroyAll(reader.topLevel());
        if (error) *error = reader.error();
        return false;
    }
    // Objects of an earlier build still in `*out` are destroyed here, only once the new ones are
    // complete.
    out->Discard();
    for (GameObject* go : reader.topLevel()) out->roots.emplace_back(go);
    out->active = reader.activeFlags();
    return true;
}

template <class V>
GameObject* buildTemplate(const V& doc, const std::string& fileName, AssetScope* scope, std::string* error) {
    Transform* store = ResourceSystem::Get().templateStore();
    Reader<V> reader(fileName, scope, true);
    if (!reader.Read(doc, store)) {
        destroyAll(reader.topLevel());
        if (error) *error = reader.error();
        return nullptr;
    }
    // There is a front element because a successful template read has exactly one top-level
    // object. It stays under the template store.
    return reader.topLevel().front();
}

}  // namespace

bool BuildScene(const Json& doc, const std::string& fileName, AssetScope* scope, StagedScene* out, std::string* error) {
    return buildScene(doc, fileName, scope, out, error);
}

bool BuildScene(const ParsedDocument& doc, const std::string& fileName, AssetScope* scope, StagedScene* out,
                std::string* error) {
    // The root value points into doc.cookedDoc and the reader keeps such values until its second
    // pass; both are done before this returns, so `doc` need only live for the call.
    return doc.cooked ? buildScene(doc.cookedDoc.root(), fileName, scope, out, error)
                      : buildScene(doc.json, fileName, scope, out, error);
}

GameObject* BuildTemplate(const Json& doc, const std::string& fileName, AssetScope* scope, std::string* error) {
    return buildTemplate(doc, fileName, scope, error);
}

GameObject* BuildTemplate(const ParsedDocument& doc, const std::string& fileName, AssetScope* scope,
                          std::string* error) {
    // Chooses the form by the same flag as BuildScene, so a template gives the same object from
    // cooked bytes as from its JSON source.
    return doc.cooked ? buildTemplate(doc.cookedDoc.root(), fileName, scope, error)
                      : buildTemplate(doc.json, fileName, scope, error);
}

// Works in two rounds: first every object is moved, then the active ones are switched on. An Awake
// that looks for another object of the file therefore finds it already in the scene.
void StagedScene::CommitTo(Scene* scene) {
    for (auto& ref : roots) {
        GameObject* go = ref.get();
        // An object destroyed since the build gives null here and is passed over.
        if (!go) continue;
        // Inactive itself before it leaves the inactive staging area, so nothing runs until it is
        // in its scene.
        go->SetActive(false);
        go->transform()->SetParent(nullptr, false);
        SceneManager::MoveGameObjectToScene(go, scene);
    }
    // The reference is asked again for each object, because a hook run by an earlier one may have
    // destroyed a later one. `active` is indexed like `roots`, so neither may be changed alone.
    for (size_t i = 0; i < roots.size(); ++i)
        if (GameObject* go = roots[i].get(); go && active[i]) go->SetActive(true);
    // The scene has the objects now. Without this, the destructor's Discard would destroy them.
    roots.clear();
    active.clear();
}

// Clearing both lists makes a second call do nothing, which matters because the destructor calls
// this again after an explicit Discard.
void StagedScene::Discard() {
    for (auto& ref : roots)
        if (GameObject* go = ref.get()) Object::Destroy(go);
    roots.clear();
    active.clear();
}

}  // namespace engine::detail
