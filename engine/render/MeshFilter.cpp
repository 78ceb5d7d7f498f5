/*
 * Translates between the mesh a filter holds and the shape name that scene and template files
 * store. Both directions use one name table: reading compares the held pointer with each shared
 * primitive, and writing looks the name up and shares that primitive.
 */
#include "engine/render/MeshFilter.h"

#include <array>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {

namespace {
constexpr std::array<std::pair<const char*, PrimitiveType>, 6> kPrimitiveNames{{
    {"Cube", PrimitiveType::Cube},
    {"Sphere", PrimitiveType::Sphere},
    {"Cylinder", PrimitiveType::Cylinder},
    {"Quad", PrimitiveType::Quad},
    {"Plane", PrimitiveType::Plane},
    {"Capsule", PrimitiveType::Capsule},
}};
}  // namespace

std::string MeshFilter::primitiveName() const {
    if (!mesh_) return {};
    // Identity decides, not geometry: a mesh with the same vertices at another address matches no
    // entry and reads as an empty name.
    for (const auto& [name, type] : kPrimitiveNames)
        if (mesh_ == Mesh::GetPrimitive(type)) return name;
    return {};
}

void MeshFilter::set_primitiveName(const std::string& name) {
    if (name.empty()) {
        set_sharedMesh(nullptr);
        return;
    }
    for (const auto& [n, type] : kPrimitiveNames) {
        if (name == n) {
            set_sharedMesh(Mesh::GetPrimitive(type));
            return;
        }
    }
    Debug::LogError("MeshFilter of '" + this->name() + "': unknown primitive mesh '" + name +
                    "' (expected Cube, Sphere, Cylinder, Quad, Plane or Capsule)");
}

CADENZO_COMPONENT(MeshFilter, "MeshFilter") {
    field("mesh", &MeshFilter::primitiveName, &MeshFilter::set_primitiveName);
}

}  // namespace engine
