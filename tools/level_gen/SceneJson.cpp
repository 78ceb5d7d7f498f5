/*
 * Builds scene objects as ordered JSON and filters engine components through the linked engine's
 * registry. Engine looks up the type, keeps the fields whose name and JSON kind match, and records
 * the rest in the shared omitted_ set. Unsupported types, references and asset kinds come back as
 * null, which AddComponent skips, so callers can chain the calls without checking. Game components
 * bypass the filter.
 */
#include "tools/level_gen/SceneJson.h"

#include <cmath>

#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/AssetKinds.h"

namespace level_gen {
namespace {

/// Whether a JSON value can be read into a field of `kind` (the reader checks the details).
bool Fits(engine::FieldKind kind, const Json& v) {
    using K = engine::FieldKind;
    switch (kind) {
    case K::Bool: return v.is_boolean();
    // Judged by value, so 3 and 3.0 both pass and 3.5 does not; Enum below is stricter and takes a
    // number only if it is stored as an integer.
    case K::Int: return v.is_number() && std::floor(v.get<double>()) == v.get<double>();
    case K::Float:
    case K::Double: return v.is_number();
    case K::String: return v.is_string();
    case K::Vector2:
    case K::Vector3:
    case K::Quaternion:
    case K::List: return v.is_array();
    case K::Color: return v.is_string() || v.is_array();
    case K::Enum: return v.is_number_integer() || v.is_string();
    case K::ObjectRef:
    case K::AssetRef: return v.is_object() || v.is_null();
    }
    return false;
}

}  // namespace

double Round(double v) {
    const double r = std::round(v * 1e4) / 1e4;
    return r == 0 ? 0.0 : r;  // no "-0"
}

Json ToJson(const Vec3& v) { return Json::array({Round(v.x), Round(v.y), Round(v.z)}); }

Json Object(const std::string& name, const Vec3& position, const Vec3& euler, const Vec3& scale) {
    Json o = Json::object();
    o["name"] = name;
    Json t = Json::object();
    // Parts equal to the defaults (zero position and rotation, unit scale) are left out, and with
    // all three at default the object gets no "transform" key at all.
    if (!(position == Vec3{})) t["position"] = ToJson(position);
    if (!(euler == Vec3{})) t["rotation"] = ToJson(euler);
    if (!(scale == Vec3{1, 1, 1})) t["scale"] = ToJson(scale);
    if (!t.empty()) o["transform"] = t;
    return o;
}

void AddComponent(Json& object, Json component) {
    if (component.is_null()) return;
    // The first use creates the "components" key as null, and push_back turns that into an array,
    // so an object without components never carries an empty list.
    object["components"].push_back(std::move(component));
}

void AddChild(Json& object, Json child) { object["children"].push_back(std::move(child)); }

const char* ShapeName(Shape shape) {
    switch (shape) {
    case Shape::Cube: return "Cube";
    case Shape::Sphere: return "Sphere";
    case Shape::Cylinder: return "Cylinder";
    case Shape::Capsule: return "Capsule";
    case Shape::Plane: return "Plane";
    case Shape::Quad: return "Quad";
    }
    return "Cube";
}

EngineSupport::EngineSupport() { engine::ComponentRegistry::Instance(); }

bool EngineSupport::HasComponent(const std::string& type) const {
    return engine::ComponentRegistry::Instance().Find(type) != nullptr;
}

Json EngineSupport::Engine(const std::string& type, const Json& fields) {
    const engine::ComponentType* registered = engine::ComponentRegistry::Instance().Find(type);
    if (!registered) {
        // A set keeps one entry however many objects ask for the same type.
        omitted_.insert("component " + type);
        return nullptr;
    }
    Json c = Json::object();
    c["type"] = type;
    Json kept = Json::object();
    for (const auto& [name, value] : fields.items()) {
        const engine::FieldInfo* field = registered->FindField(name);
        // An unknown name or a value of the wrong kind costs only that field; the component is
        // still written, without "fields" if none remain.
        if (!field || !Fits(field->type->kind, value)) {
            omitted_.insert(type + "." + name);
            continue;
        }
        kept[name] = value;
    }
    if (!kept.empty()) c["fields"] = kept;
    return c;
}

Json EngineSupport::Game(const std::string& type, const Json& fields) {
    Json c = Json::object();
    c["type"] = type;
    if (!fields.empty()) c["fields"] = fields;
    return c;
}

// Only the type is checked, not whether `path` names an object. A null result passes Fits for a
// reference field, so Engine keeps that field as null instead of reporting it a second time.
Json EngineSupport::ComponentRef(const std::string& path, const std::string& type) {
    if (!HasComponent(type)) {
        omitted_.insert("reference to component " + type);
        return nullptr;
    }
    return Json{{"ref", path}, {"component", type}};
}

Json EngineSupport::Asset(const std::string& kind, const std::string& path) {
    // The kind's name must match exactly; the path is written unchecked.
    for (const engine::AssetKind* k : engine::AssetKinds::all())
        if (k->name == kind) return Json{{"asset", path}};
    omitted_.insert("asset kind " + kind);
    return nullptr;
}

std::vector<Json> EngineSupport::Visual(Shape shape, const std::string& colour) {
    std::vector<Json> out;
    Json filter = Engine("MeshFilter", Json{{"mesh", ShapeName(shape)}});
    Json renderer = Engine("MeshRenderer", Json{{"color", colour}});
    // Each half is tested separately, so the result holds zero, one or two components, with the
    // mesh before the renderer.
    if (!filter.is_null()) out.push_back(std::move(filter));
    if (!renderer.is_null()) out.push_back(std::move(renderer));
    return out;
}

void EngineSupport::AddVisual(Json& object, Shape shape, const std::string& colour) {
    for (Json& c : Visual(shape, colour)) AddComponent(object, std::move(c));
}

}  // namespace level_gen
