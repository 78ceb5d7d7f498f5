/*
 * Generates the built-in primitive shapes and provides the bounds and consistency checks for
 * meshes. CreatePrimitiveMesh picks a Build function, which appends vertices and triangles through
 * Builder, and then computes the bounds. GetPrimitive keeps one shared, read-only mesh per type
 * and builds it on first request. Shape code may list corners in either direction, because
 * Builder::Triangle settles the winding.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

// Builds geometry triangle by triangle; each triangle is turned to face along the normal it is
// given, so the shape code only has to know which way is out.
struct Builder {
    Mesh& mesh;

    // Positions, normals and texture coordinates grow together, which keeps one index valid for
    // all three; the returned index is what Triangle expects.
    uint32_t Vertex(Vector3 p, Vector3 n, Vector2 t) {
        mesh.vertices.push_back(p);
        mesh.normals.push_back(n);
        mesh.uv.push_back(t);
        return static_cast<uint32_t>(mesh.vertices.size() - 1);
    }

    void Triangle(uint32_t a, uint32_t b, uint32_t c, Vector3 outward) {
        const auto& v = mesh.vertices;
        Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        // The squared length is compared with a small threshold, not zero, because the cosine at a
        // pole rounds to slightly off zero and leaves a sliver.
        if (n.sqrMagnitude() < 1e-14f) return;  // degenerate (a pole)
        // Only the sign matters, so `outward` need not have unit length. Swapping two corners
        // reverses the winding.
        if (Vector3::Dot(n, outward) < 0) std::swap(b, c);
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
    }

    /// A flat quad with corners in order around its edge.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, Vector3 outward) {
        // Both halves share the a-c diagonal. Where two corners meet at a pole, one half is
        // dropped as degenerate and the other still closes the shape.
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }

    /// A grid of latitude rings: `rows`+1 rings from bottom to top, each with `cols`+1 vertices
    /// (the seam repeats for texture coordinates). `ring(row)` gives the ring's height, radius and
    /// the normal's vertical part and radial part.
    template <class F> void Lathe(int rows, int cols, F ring, float vFrom, float vTo) {
        // Indices are offset by what the mesh already holds, so a shape can be added after
        // another.
        const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
        for (int r = 0; r <= rows; ++r) {
            auto [y, radius, ny, nr] = ring(r);
            for (int c = 0; c <= cols; ++c) {
                // The angle starts at +Z and turns towards +X. The last column lands on the first
                // one's position but gets u = 1 instead of 0, so the texture does not run
                // backwards across the seam.
                float a = 2.0f * Mathf::PI * static_cast<float>(c) / static_cast<float>(cols);
                float s = std::sin(a), co = std::cos(a);
                Vector3 n = Vector3{nr * s, ny, nr * co}.normalized();
                // v follows the ring number, not the height, so each band gets an equal share of
                // the texture.
                float v = vFrom + (vTo - vFrom) * static_cast<float>(r) / static_cast<float>(rows);
                Vertex({radius * s, y, radius * co}, n, {static_cast<float>(c) / static_cast<float>(cols), v});
            }
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // A ring holds cols + 1 vertices. With cols = 24, row 2 and column 3 give i0 = 2 *
                // 25 + 3 = 53, i1 = 54, i3 = 78 and i2 = 79.
                uint32_t i0 = base + static_cast<uint32_t>(r * (cols + 1) + c);
                uint32_t i1 = i0 + 1, i2 = i0 + static_cast<uint32_t>(cols + 1) + 1,
                         i3 = i0 + static_cast<uint32_t>(cols + 1);
                // The sum of the corner normals points out of the band, which is all Triangle
                // needs to orient it.
                Vector3 out = (mesh.normals[i0] + mesh.normals[i1] + mesh.normals[i2] + mesh.normals[i3]);
                Quad(i0, i1, i2, i3, out);
            }
    }

    // A fan around a centre vertex. It has its own rim vertices because their normal differs from
    // the side's, which keeps the edge sharp. No seam vertex is needed: texture coordinates are
    // laid out flat, so the last triangle wraps to the first rim vertex through the modulo.
    void Disc(float y, float radius, int cols, Vector3 normal) {
        uint32_t centre = Vertex({0, y, 0}, normal, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        for (int c = 0; c < cols; ++c) {
            float a = 2.0f * Mathf::PI * static_cast<float>(c) / static_cast<float>(cols);
            Vertex({radius * std::sin(a), y, radius * std::cos(a)}, normal,
                   {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
        }
        for (int c = 0; c < cols; ++c)
            Triangle(centre, first + static_cast<uint32_t>(c), first + static_cast<uint32_t>((c + 1) % cols), normal);
    }
};

void BuildCube(Mesh& m) {
    Builder b{m};
    // Each face: outward normal and two in-plane axes.
    const std::array<std::array<Vector3, 3>, 6> faces{{
        {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}},
    }};
    // Corners are not shared between faces, since each face needs its own normal and full texture
    // square: 6 * 4 = 24 vertices and 36 indices.
    for (const auto& f : faces) {
        Vector3 n = f[0], u = f[1], v = f[2];
        Vector3 c = n * 0.5f;
        uint32_t a = b.Vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
        uint32_t bb = b.Vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
        uint32_t cc = b.Vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
        uint32_t d = b.Vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
        b.Quad(a, bb, cc, d, n);
    }
}

void BuildSphere(Mesh& m) {
    Builder b{m};
    const int rows = 16, cols = 24;
    b.Lathe(
        rows, cols,
        [&](int r) {
            // Latitude runs from -90 to 90 degrees. Ring 0 is the bottom pole, and ring 8 is the
            // equator with y = 0 and radius 0.5.
            float lat = -0.5f * Mathf::PI + Mathf::PI * static_cast<float>(r) / rows;
            return std::array<float, 4>{0.5f * std::sin(lat), 0.5f * std::cos(lat), std::sin(lat), std::cos(lat)};
        },
        0.0f, 1.0f);
}

void BuildCylinder(Mesh& m) {
    Builder b{m};
    const int cols = 24;
    b.Lathe(
        1, cols,
        [](int r) {
            // A vertical part of 0 makes the side normals horizontal. The side spans y = -1 to 1,
            // and the discs close both ends.
            return std::array<float, 4>{r == 0 ? -1.0f : 1.0f, 0.5f, 0.0f, 1.0f};
        },
        0.0f, 1.0f);
    b.Disc(1.0f, 0.5f, cols, {0, 1, 0});
    b.Disc(-1.0f, 0.5f, cols, {0, -1, 0});
}

void BuildCapsule(Mesh& m) {
    Builder b{m};
    const int half = 8, cols = 24;
    // Bottom hemisphere, the straight middle, top hemisphere: one lathe with 2 * half + 1 bands.
    b.Lathe(
        2 * half + 1, cols,
        [&](int r) {
            if (r <= half) {
                float lat = -0.5f * Mathf::PI + 0.5f * Mathf::PI * static_cast<float>(r) / half;
                return std::array<float, 4>{-0.5f + 0.5f * std::sin(lat), 0.5f * std::cos(lat), std::sin(lat),
                                            std::cos(lat)};
            }
            // Ring 9 repeats the equator of ring 8, moved from y = -0.5 to 0.5, and the band
            // between them is the straight middle. Ring 17 is the top pole at y = 1.
            float lat = 0.5f * Mathf::PI * static_cast<float>(r - half - 1) / half;
            return std::array<float, 4>{0.5f + 0.5f * std::sin(lat), 0.5f * std::cos(lat), std::sin(lat),
                                        std::cos(lat)};
        },
        0.0f, 1.0f);
}

void BuildPlane(Mesh& m) {
    Builder b{m};
    const int cells = 10;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            b.Vertex({-5.0f + static_cast<float>(x), 0, -5.0f + static_cast<float>(z)}, {0, 1, 0},
                     {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Rows are 11 vertices long: x = 2, z = 3 gives i = 35, with 36, 47 and 46 as the
            // other corners.
            uint32_t i = static_cast<uint32_t>(z * (cells + 1) + x);
            b.Quad(i, i + 1, i + cells + 2, i + cells + 1, {0, 1, 0});
        }
}

void BuildQuad(Mesh& m) {
    Builder b{m};
    Vector3 n{0, 0, -1};
    uint32_t a = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t c = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t d = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t e = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
    // In this order the cross product points to +Z, against the normal, so Triangle swaps two
    // corners of each half.
    b.Quad(a, c, d, e, n);
}

const char* PrimitiveName(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    }
    return "Mesh";
}

}  // namespace

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starts as a zero-size box on a real vertex, so no point outside the mesh is included. The
    // result is stored, so call this again after editing vertices.
    bounds_ = Bounds(vertices[0], Vector3::zero());
    for (const Vector3& v : vertices) bounds_.Encapsulate(v);
}

// Normals and uv may each be absent, but if present they need one entry per vertex. An empty mesh
// passes.
bool Mesh::IsValid() const {
    if (triangles.size() % 3 != 0) return false;
    for (uint32_t i : triangles)
        if (i >= vertices.size()) return false;
    return (normals.empty() || normals.size() == vertices.size()) && (uv.empty() || uv.size() == vertices.size());
}

// Each call returns a new mesh that the caller may modify, unlike GetPrimitive's shared one.
std::shared_ptr<Mesh> Mesh::CreatePrimitiveMesh(PrimitiveType type) {
    auto mesh = std::make_shared<Mesh>(PrimitiveName(type));
    switch (type) {
    case PrimitiveType::Sphere: BuildSphere(*mesh); break;
    case PrimitiveType::Capsule: BuildCapsule(*mesh); break;
    case PrimitiveType::Cylinder: BuildCylinder(*mesh); break;
    case PrimitiveType::Cube: BuildCube(*mesh); break;
    case PrimitiveType::Plane: BuildPlane(*mesh); break;
    case PrimitiveType::Quad: BuildQuad(*mesh); break;
    }
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<const Mesh> Mesh::GetPrimitive(PrimitiveType type) {
    static std::array<std::shared_ptr<const Mesh>, 6> cache;
    // The enum value is the index, so it must stay below the cache's size of 6; a new primitive
    // type needs a larger array.
    auto& slot = cache[static_cast<size_t>(type)];
    if (!slot) slot = CreatePrimitiveMesh(type);
    return slot;
}

}  // namespace engine
