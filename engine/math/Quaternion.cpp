/*
 * Builds, blends, measures and reads back rotations held as unit quaternions, with angles in
 * degrees at the interface. A quaternion and its negation stand for the same rotation, so
 * blending, Angle and comparison all deal with the sign. RotateTowards measures the gap with Angle
 * and steps through SlerpUnclamped, which hands nearly equal inputs to Lerp. Degenerate input,
 * such as a zero axis or a zero quaternion, ends in the identity.
 */
#include "engine/math/Quaternion.h"

#include <fmt/format.h>

namespace engine {
namespace {

// Brings a finite angle into [0, 360): -90 becomes 270. Values within 1e-4 of 360 become 0, so
// rounding noise does not read as a full turn.
float normalizeAngle(float deg) {
    float a = std::fmod(deg, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f, hz = zDeg * Mathf::Deg2Rad * 0.5f;
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    // The right factor acts first: z, then x, then y. eulerAngles relies on this same order.
    return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n.sqrMagnitude() < 1e-10f) return identity();
    float h = angleDeg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-10f) return identity();
    // In this order the product points right: up (0, 1, 0) and forward (0, 0, 1) give (1, 0, 0). A
    // zero `up` also yields a zero product and takes the fallback below.
    Vector3 r = Vector3::Cross(up, f);
    if (r.sqrMagnitude() < 1e-10f) {
        // `up` is parallel to `forward`: pick any perpendicular right vector.
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::forward(), f);
    }
    r = r.normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // For a rotation matrix the trace is 4w² - 1. When it is not positive, the branches pick the
    // largest diagonal entry, and with it the largest of x, y and z, which keeps the divisor s
    // well away from zero.
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        // Here s is 4w: the identity has trace 3, so s = 4 and w = 1.
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return identity();
    // Opposite directions have a vanishing cross product, so a half turn about some perpendicular
    // axis is used.
    if (d < -1.0f + 1e-6f) {
        Vector3 axis = Vector3::Cross(std::fabs(a.x) < 0.9f ? Vector3::right() : Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // With angle θ between a and b, this is the wanted quaternion times 2cos(θ/2), a factor that
    // normalizing removes. For 90 degrees w goes from 1 to about 0.707.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    float d = std::fabs(Dot(a.normalized(), b.normalized()));
    // Nearly equal rotations give exactly 0, which RotateTowards tests before it divides by the
    // angle.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(std::min(d, 1.0f)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    // Negating b keeps its rotation but makes the blend take the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // sin(theta) nears zero here and is a divisor below. The branch also keeps a dot product
    // slightly above 1 away from acos.
    if (d > 0.9995f) return Lerp(a, b, t);
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The step is a fraction of the gap: 90 degrees apart with a limit of 30 gives t = 1/3. The
    // cap at 1 prevents overshooting `to`.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Vector3 Quaternion::eulerAngles() const {
    // Rotation matrix entries of R = Ry * Rx * Rz, read back in that order.
    float m02 = 2 * (x * z + w * y);
    float m12 = 2 * (y * z - w * x);
    float m22 = 1 - 2 * (x * x + y * y);
    float m10 = 2 * (x * y + w * z);
    float m11 = 1 - 2 * (x * x + z * z);
    float m00 = 1 - 2 * (y * y + z * z);
    float m20 = 2 * (x * z - w * y);
    // -m12 is the sine of the x angle; rounding can push it past 1, where asin would return NaN.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ax = std::asin(sx);
    float ay, az;
    if (std::fabs(sx) < 0.99999f) {
        ay = std::atan2(m02, m22);
        az = std::atan2(m10, m11);
    } else {
        // Near x = ±90 the y and z turns share an axis and only their combination is known. Giving
        // it all to y, x = 90, y = 50, z = 20 reads back as 90, 30, 0.
        ay = std::atan2(-m20, m00);
        az = 0;
    }
    return {normalizeAngle(ax * Mathf::Rad2Deg), normalizeAngle(ay * Mathf::Rad2Deg),
            normalizeAngle(az * Mathf::Rad2Deg)};
}

Quaternion Quaternion::normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-10f) return identity();
    return {x / m, y / m, z / m, w / m};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + 2w (q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    // This short form holds for unit quaternions; at other lengths the result is not a pure
    // rotation.
    return v + t * w + Vector3::Cross(q, t);
}

// Compares rotations rather than components, so q equals -q. Both sides must be of unit length for
// the threshold to mean anything.
bool Quaternion::operator==(Quaternion o) const { return std::fabs(Dot(*this, o)) > 1.0f - 1e-6f; }

std::string Quaternion::ToString() const { return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", x, y, z, w); }

}  // namespace engine
