// The primitive meshes have the platform's sizes and every triangle faces outwards.

#include <gtest/gtest.h>

#include "engine/render/Mesh.h"

using namespace engine;

namespace {

// Runs one check of size and triangle winding over the six primitive meshes, then checks
// separately which way the quad faces. A case holds the expected bounds and whether the shape is a
// solid, which decides if the outward test applies. The type's name serves both for printed
// parameters and for test names.
struct PrimitiveCase {
    PrimitiveType type;
    Vector3 size;
    bool closed;  // a solid: every triangle's front faces away from the centre
};

const char* NameOf(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    }
    // Reached only by a value outside the enumerators; with no default label, a compiler can warn
    // when a new primitive is not handled.
    return "Unknown";
}

// Test names show the primitive, not the struct's bytes (its padding differs from build to build).
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << NameOf(c.type); }

class PrimitiveMeshTest : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveMeshTest, SizeAndWinding) {
    const PrimitiveCase& c = GetParam();
    auto mesh = Mesh::GetPrimitive(c.type);
    ASSERT_TRUE(mesh->IsValid());
    // Without triangles the loop below would check nothing and pass.
    ASSERT_FALSE(mesh->triangles.empty());
    // The loop looks up normals by vertex index, so there must be one for each vertex.
    EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
    EXPECT_NEAR(mesh->bounds().size().x, c.size.x, 1e-4);
    EXPECT_NEAR(mesh->bounds().size().y, c.size.y, 1e-4);
    EXPECT_NEAR(mesh->bounds().size().z, c.size.z, 1e-4);
    EXPECT_NEAR(mesh->bounds().center.magnitude(), 0.0f, 1e-4);

    for (size_t i = 0; i < mesh->triangles.size(); i += 3) {
        const Vector3 a = mesh->vertices[mesh->triangles[i]];
        const Vector3 b = mesh->vertices[mesh->triangles[i + 1]];
        const Vector3 d = mesh->vertices[mesh->triangles[i + 2]];
        // The cross product gives the side that the winding makes the front. A triangle without
        // area gives zero and fails the strict comparison below.
        const Vector3 n = Vector3::Cross(b - a, d - a);
        const Vector3 vertexNormal = mesh->normals[mesh->triangles[i]];
        ASSERT_GT(Vector3::Dot(n, vertexNormal), 0.0f) << "triangle " << i / 3 << " faces against its normals";
        if (c.closed) {
            // The centroid serves as the outward direction, which works because these solids are
            // convex and centred on the origin.
            ASSERT_GT(Vector3::Dot(n, (a + b + d) / 3.0f), 0.0f) << "triangle " << i / 3 << " faces inwards";
        }
    }
}

// Plane and Quad are flat through the origin, so a centroid dotted with the normal gives 0 and the
// outward test could not hold. The lambda's names must be unique and contain only characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Primitives, PrimitiveMeshTest,
                         testing::Values(PrimitiveCase{PrimitiveType::Cube, {1, 1, 1}, true},
                                         PrimitiveCase{PrimitiveType::Sphere, {1, 1, 1}, true},
                                         PrimitiveCase{PrimitiveType::Capsule, {1, 2, 1}, true},
                                         PrimitiveCase{PrimitiveType::Cylinder, {1, 2, 1}, true},
                                         PrimitiveCase{PrimitiveType::Plane, {10, 0, 10}, false},
                                         PrimitiveCase{PrimitiveType::Quad, {1, 1, 0}, false}),
                         [](const testing::TestParamInfo<PrimitiveCase>& info) { return NameOf(info.param.type); });

TEST(MeshTest, QuadFacesTheCameraLookingAlongZ) {
    auto quad = Mesh::GetPrimitive(PrimitiveType::Quad);
    // A camera looking along +Z sees the faces whose normals point back at it, along -Z.
    for (const Vector3& n : quad->normals) EXPECT_EQ(n, Vector3(0, 0, -1));
}

}  // namespace
