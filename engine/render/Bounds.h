#pragma once
// An axis-aligned box (centre and extents), the shape meshes report for culling and colliders.

#include <algorithm>

#include "engine/math/Vector.h"

namespace engine {

struct Bounds {
    Vector3 center;
    /// Half the size on each axis.
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    /// Grows the box so that it holds `p`.
    void Encapsulate(Vector3 p) {
        Vector3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
};

}  // namespace engine
