/*
 * Defines the 2D and 3D vector value types, with their short operations inline. The operations
 * build on one another: magnitude on sqrMagnitude, comparison on subtraction, and the clamped Lerp
 * of Vector3 on its unclamped form. Normalizing a near-zero vector gives zero instead of dividing,
 * and callers can test for that result.
 */
#pragma once
// Vector2 and Vector3 in the engine's conventions: Y up, forward is +Z, left-handed.

#include <cmath>
#include <string>

#include "engine/math/Mathf.h"

namespace engine {

// A plain value that starts at (0, 0); arithmetic returns new vectors, while += and -= change it
// in place.
struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    // clang-format off
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // clang-format on
    bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    // Defined through ==, so it shares the tolerance: vectors closer than 1e-5 do not count as
    // different.
    bool operator!=(Vector2 o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // Lengths up to 1e-5 give zero, which avoids dividing by zero or blowing up rounding
        // noise.
        return m > 1e-5f ? *this / m : zero();
    }
    // clang-format off
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
    // clang-format on
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
};
// Lets the factor stand on the left, as in 2 * v.
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vector2 converts by itself wherever a Vector3 is expected, with z = 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    // clang-format off
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // clang-format on
    /// Equal within 1e-5 in length, as the platform's vectors compare.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector3 o) const { return !(*this == o); }
    // Indexes 0 and 1 give x and y; any other value gives z, so a wrong index goes unnoticed.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Returns a reference into this vector, so writing through it changes the component and it
    // must not outlive the vector.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    // Saves the square root when lengths are merely compared, but the limit must then be squared
    // too: a length of 1e-5 is 1e-10 here.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        // (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). AngleAxis and LookRotation of
        // Quaternion depend on the zero result to detect a missing direction.
        return m > 1e-5f ? *this / m : zero();
    }
    void Normalize() { *this = normalized(); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments matters, as swapping them negates the result. Right cross up
    // gives forward: (1, 0, 0) and (0, 1, 0) make (0, 0, 1).
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component, unlike Dot, which sums the products.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // Values of t outside [0, 1] extrapolate: from x = 0 to x = 10, t = 1.5 gives 15.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
    /// Unsigned angle between two directions, in degrees.
    static float Angle(Vector3 from, Vector3 to);
    /// Spherical interpolation: the direction turns along the great circle from `a` to `b`, the length
    /// goes linearly from |a| to |b|; `t` is clamped to [0, 1].
    static Vector3 Slerp(Vector3 a, Vector3 b, float t);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    // Subtracting the part along the normal leaves the part in the plane. The normal may have any
    // length, and a near-zero one returns v unchanged because Project then gives zero.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

    std::string ToString() const;
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

}  // namespace engine
