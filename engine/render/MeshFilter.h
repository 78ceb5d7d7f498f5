#pragma once
// Holds the mesh a MeshRenderer on the same object draws. `sharedMesh` is the asset; reading
// `mesh` gives this filter its own modifiable copy the first time, as with materials.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
public:
    MeshFilter() = default;
    /// A copy shares the mesh; a copy the original owned is shared, not owned, by the new filter.
    MeshFilter(const MeshFilter& other) : Component(other), mesh_(other.mesh_) {}

    std::shared_ptr<const Mesh> sharedMesh() const { return mesh_; }
    void set_sharedMesh(std::shared_ptr<const Mesh> mesh) {
        mesh_ = std::move(mesh);
        owned_.reset();
    }
    /// This filter's own copy of the mesh, made on the first read ("<name> Instance"); nullptr
    /// when there is no mesh.
    std::shared_ptr<Mesh> mesh();
    /// Makes `mesh` this filter's own mesh.
    void set_mesh(std::shared_ptr<Mesh> mesh) {
        owned_ = mesh;
        mesh_ = std::move(mesh);
    }

    /// The built-in shape whose shared mesh this filter holds, by name ("Cube", "Sphere",
    /// "Cylinder", "Quad", "Plane", "Capsule"; scene and template files write it); empty for any
    /// other mesh or none. Setting a name shares that primitive's mesh; an empty name clears the
    /// mesh; an unknown one is logged and changes nothing.
    std::string primitiveName() const;
    void set_primitiveName(const std::string& name);

private:
    std::shared_ptr<const Mesh> mesh_;
    std::shared_ptr<Mesh> owned_;
};

}  // namespace engine
