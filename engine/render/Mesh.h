#pragma once
// Triangle geometry for renderers: positions, normals, texture coordinates and an index list.
// Meshes are assets held by std::shared_ptr; the primitive meshes are shared by every primitive.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector.h"

namespace engine {

/// The built-in shapes, with the platform's sizes: Sphere (diameter 1), Capsule (height 2,
/// diameter 1), Cylinder (height 2, diameter 1), Cube (1 x 1 x 1), Plane (10 x 10 on XZ, facing +Y),
/// Quad (1 x 1 on XY, facing -Z). All are centred on the origin.
enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Mesh : public Object {
public:
    explicit Mesh(std::string name = {}) : Object(std::move(name)) {}
    /// A copy with its own identity and the same geometry.
    Mesh(const Mesh& other) = default;

    /// Vertex positions in the mesh's local space.
    std::vector<Vector3> vertices;
    /// One unit normal per vertex (may be empty).
    std::vector<Vector3> normals;
    /// One texture coordinate per vertex, (0, 0) at the bottom left of the texture (may be empty).
    std::vector<Vector2> uv;
    /// Three indices per triangle. A triangle faces the side from which its corners run clockwise,
    /// so Cross(b - a, c - a) points out of its front face.
    std::vector<uint32_t> triangles;

    /// The box around `vertices`, as of the last RecalculateBounds (the primitives are up to date).
    const Bounds& bounds() const { return bounds_; }
    void RecalculateBounds();
    /// True when every index points at a vertex and the index count is a multiple of three.
    bool IsValid() const;

    /// The shared mesh of a built-in shape (made on first use; never modify it, copy it instead).
    static std::shared_ptr<const Mesh> GetPrimitive(PrimitiveType type);
    /// A new mesh of a built-in shape.
    static std::shared_ptr<Mesh> CreatePrimitiveMesh(PrimitiveType type);

private:
    Bounds bounds_;
};

}  // namespace engine
