/*
 * Stateless inline helpers for clamping, interpolation, wrapping and rounding. The periodic ones
 * build on Repeat, and the interpolations clamp their factor to [0, 1] except for LerpUnclamped.
 */
#pragma once
// Scalar helpers in the engine's conventions (angles in degrees unless a name says radians).

#include <algorithm>
#include <cmath>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest normal float, not the rounding step near 1.
    static constexpr float Epsilon = 1.17549435e-38f;

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    /// Where `v` lies between `a` and `b`, clamped to [0, 1]; 0 when a == b.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    static bool Approximately(float a, float b) {
        // The tolerance grows with the larger magnitude: about 0.001 at 1000. The Epsilon term
        // keeps it above zero, so 0 equals 0 under the strict comparison.
        return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        // Returning the target itself prevents overshoot and ends exactly on it.
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + (target > current ? maxDelta : -maxDelta);
    }
    /// `t` wrapped into [0, length).
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        // With length 3, t = 4 stays 4 after Repeat and gives 3 - |4 - 3| = 2, on the way back.
        return length - std::fabs(t - length);
    }
    /// The shortest difference between two angles in degrees, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        // From 350 to 10, -340 wraps to 20; from 10 to 350, 340 becomes -20.
        float d = Repeat(target - current, 360.0f);
        return d > 180.0f ? d - 360.0f : d;
    }
    // The result is not wrapped: 350 towards 10 ends at 370.
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    static int RoundToInt(float f) { return static_cast<int>(std::nearbyint(f)); }
    static int FloorToInt(float f) { return static_cast<int>(std::floor(f)); }
    static int CeilToInt(float f) { return static_cast<int>(std::ceil(f)); }
};

}  // namespace engine
