#pragma once
// The little vector maths the level generator needs: world points, headings as yaw angles (the
// engine's convention: Y up, yaw 0 faces +Z, yaw 90 faces +X), and axis-aligned boxes for the
// placement checks.

#include <algorithm>
#include <cmath>

namespace level_gen {

struct Vec3 {
    double x = 0, y = 0, z = 0;

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3&) const = default;
};

inline constexpr double kPi = 3.14159265358979323846;

/// The unit direction a yaw (degrees about +Y) faces.
inline Vec3 Forward(double yaw) {
    const double r = yaw * kPi / 180.0;
    return {std::sin(r), 0.0, std::cos(r)};
}

/// The unit direction to the right of a yaw (left-handed: facing +Z, +X is on the right).
inline Vec3 Right(double yaw) {
    const double r = yaw * kPi / 180.0;
    return {std::cos(r), 0.0, -std::sin(r)};
}

/// `v` turned by `yaw` degrees about +Y (a local offset to world axes).
inline Vec3 RotateYaw(const Vec3& v, double yaw) { return Right(yaw) * v.x + Vec3{0, v.y, 0} + Forward(yaw) * v.z; }

/// `v` turned back by `yaw` degrees (a world offset to an object's local axes).
inline Vec3 UnrotateYaw(const Vec3& v, double yaw) {
    const Vec3 r = Right(yaw), f = Forward(yaw);
    return {v.x * r.x + v.z * r.z, v.y, v.x * f.x + v.z * f.z};
}

/// An axis-aligned box in world space.
struct Box {
    Vec3 min, max;

    static Box Around(const Vec3& centre, const Vec3& size) { return {centre - size * 0.5, centre + size * 0.5}; }
    /// The world box of a box `size` centred on `centre`, both in an object's frame turned by `yaw`.
    static Box Turned(const Vec3& centre, const Vec3& size, double yaw) {
        const Vec3 r = Right(yaw) * size.x, f = Forward(yaw) * size.z;
        const Vec3 extent{std::fabs(r.x) + std::fabs(f.x), size.y, std::fabs(r.z) + std::fabs(f.z)};
        return Around(centre, extent);
    }
    bool Overlaps(const Box& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y && min.z < o.max.z &&
               o.min.z < max.z;
    }
    Box Grown(double by) const { return {min - Vec3{by, by, by}, max + Vec3{by, by, by}}; }
    Box Union(const Box& o) const {
        return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y), std::min(min.z, o.min.z)},
                {std::max(max.x, o.max.x), std::max(max.y, o.max.y), std::max(max.z, o.max.z)}};
    }
    Vec3 Centre() const { return (min + max) * 0.5; }
    Vec3 Size() const { return max - min; }
};

}  // namespace level_gen
