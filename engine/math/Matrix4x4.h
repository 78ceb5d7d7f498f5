#pragma once
// Column-major 4x4 matrix (m[column][row]) for transforms and the renderer.

#include "engine/math/Quaternion.h"

namespace engine {

struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    /// Perspective projection for a left-handed view (camera looks along +Z) into GL clip space.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    /// The view matrix of a camera at `position` with `rotation`.
    static Matrix4x4 View(Vector3 position, Quaternion rotation);

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    const float* data() const { return &m[0][0]; }
};

}  // namespace engine
