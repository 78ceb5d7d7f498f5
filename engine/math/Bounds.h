#pragma once
// An axis-aligned box (centre and extents): what a collider occupies, and what a mesh reports.

#include <algorithm>

#include "engine/math/Vector.h"

namespace engine {

struct Bounds {
    Vector3 center{};
    /// Half the size on each axis.
    Vector3 extents{};

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }

    /// Inside or on the surface.
    constexpr bool Contains(Vector3 p) const {
        const Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    /// Overlapping or touching.
    constexpr bool Intersects(const Bounds& o) const {
        const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z;
    }
    /// Grows the box so that it holds `p`.
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) {
        Bounds b;
        b.center = (lo + hi) * 0.5f;
        b.extents = (hi - lo) * 0.5f;
        return b;
    }
};

}  // namespace engine
