/*
 * Holds the longer Vector3 operations: stepping, measuring angles, turning and projecting.
 * Near-zero lengths are caught before they become divisors, and cosines are clamped before acos.
 */
#include "engine/math/Vector.h"

#include <fmt/format.h>

namespace engine {

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
    Vector3 d = target - current;
    float dist = d.magnitude();
    // The zero test still matters when maxDistance is negative, since the division below would
    // otherwise be by zero.
    if (dist <= maxDistance || dist == 0.0f) return target;
    return current + d / dist * maxDistance;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    float c = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    t = Mathf::Clamp01(t);
    float la = a.magnitude(), lb = b.magnitude();
    float length = la + (lb - la) * t;
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    Vector3 na = a / la, nb = b / lb;
    float c = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(c);
    // For nearly parallel directions sin(theta) is too small to divide by, and a straight blend is
    // as good.
    if (theta < 1e-5f) return LerpUnclamped(na, nb, t).normalized() * length;
    Vector3 dir;
    if (std::fabs(theta - Mathf::PI) < 1e-4f) {
        // Opposite directions: any great circle does; turn about an axis perpendicular to `a`.
        Vector3 axis = Cross(na, std::fabs(na.x) < 0.9f ? right() : up()).normalized();
        Vector3 perp = Cross(axis, na);
        // axis, na and perp are mutually perpendicular, so this traces the half circle: t = 0.5
        // gives perp.
        dir = na * std::cos(theta * t) + perp * std::sin(theta * t);
    } else {
        float s = std::sin(theta);
        dir = na * (std::sin((1 - t) * theta) / s) + nb * (std::sin(t * theta) / s);
    }
    return dir.normalized() * length;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sq = onNormal.sqrMagnitude();
    if (sq < 1e-15f) return zero();
    // Dividing by the squared length means onNormal need not be normalized.
    return onNormal * (Dot(v, onNormal) / sq);
}

std::string Vector3::ToString() const { return fmt::format("({:.2f}, {:.2f}, {:.2f})", x, y, z); }

}  // namespace engine
