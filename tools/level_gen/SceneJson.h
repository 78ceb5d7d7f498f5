#pragma once
// Building scene and template documents (the format of engine/scene/SceneFile.h) as JSON, and
// knowing which engine components and asset kinds the engine this tool is linked with can read.
//
// Engine components are written only with the fields the engine's component registry lists, and
// not at all when the engine does not register the type: a generated file must always load. What
// is left out is collected (and printed by the tool), so that a missing registration shows in the
// build rather than as a level that fails to load. Game components are written as given: this tool
// does not link the game, and the level tests load every generated file.

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/level_gen/Geometry.h"

namespace level_gen {

using Json = nlohmann::ordered_json;

/// A number rounded to 1e-4, so that files stay readable and stable between builds.
double Round(double v);
Json ToJson(const Vec3& v);

/// A new object: name, local transform (Euler degrees), no components, no children.
Json Object(const std::string& name, const Vec3& position = {}, const Vec3& euler = {}, const Vec3& scale = {1, 1, 1});
/// Appends a component (a null component, one the engine cannot read, is skipped).
void AddComponent(Json& object, Json component);
void AddChild(Json& object, Json child);

/// The built-in mesh shapes (engine/render/Mesh.h).
enum class Shape { Cube, Sphere, Cylinder, Capsule, Plane, Quad };
const char* ShapeName(Shape shape);

class EngineSupport {
public:
    /// Reads the linked engine's component registry and asset kinds.
    EngineSupport();

    /// An engine component with those of `fields` the engine registers; null when the engine
    /// does not register the type.
    Json Engine(const std::string& type, const Json& fields = Json::object());
    /// A game component, written as given.
    static Json Game(const std::string& type, const Json& fields = Json::object());
    /// {"ref": path, "component": type} for an engine component type, or null when unregistered.
    Json ComponentRef(const std::string& path, const std::string& type);
    /// {"asset": path} when the engine has an asset kind named `kind`, or null.
    Json Asset(const std::string& kind, const std::string& path);
    /// The components that draw `shape` in `colour` ("#RRGGBB").
    std::vector<Json> Visual(Shape shape, const std::string& colour);
    /// Adds Visual(...) to `object`.
    void AddVisual(Json& object, Shape shape, const std::string& colour);

    bool HasComponent(const std::string& type) const;
    /// What was left out, one line each ("component MeshFilter", "MeshRenderer.color", "asset kind AudioClip").
    const std::set<std::string>& omitted() const { return omitted_; }

private:
    std::set<std::string> omitted_;
};

}  // namespace level_gen
