/*
 * Builds transform, projection and view matrices and applies them to points and directions.
 * Vectors are treated as columns, so in a product the right-hand factor acts first. TRS writes the
 * scaled and rotated axes into the first three columns and the translation into the fourth, and
 * View reuses it with the inverse rotation.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 out;
    // Scaling comes before rotation, so each scale factor acts along the object's own axis.
    Vector3 cx = r * Vector3{s.x, 0, 0}, cy = r * Vector3{0, s.y, 0}, cz = r * Vector3{0, 0, s.z};
    out.m[0][0] = cx.x;
    out.m[0][1] = cx.y;
    out.m[0][2] = cx.z;
    out.m[0][3] = 0;
    out.m[1][0] = cy.x;
    out.m[1][1] = cy.y;
    out.m[1][2] = cy.z;
    out.m[1][3] = 0;
    out.m[2][0] = cz.x;
    out.m[2][1] = cz.y;
    out.m[2][2] = cz.z;
    out.m[2][3] = 0;
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    out.m[3][3] = 1;
    return out;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    Matrix4x4 out;
    float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    for (auto& col : out.m)
        for (float& v : col) v = 0;
    out.m[0][0] = f / aspect;
    out.m[1][1] = f;
    // Left-handed: visible depth is +Z; maps zNear..zFar to -1..1.
    out.m[2][2] = (zFar + zNear) / (zFar - zNear);
    // Copies view depth into w, so the divide in MultiplyPoint shrinks distant things.
    out.m[2][3] = 1;
    out.m[3][2] = -2 * zFar * zNear / (zFar - zNear);
    return out;
}

Matrix4x4 Matrix4x4::View(Vector3 position, Quaternion rotation) {
    Quaternion inv = Quaternion::Inverse(rotation.normalized());
    Matrix4x4 r = TRS(Vector3::zero(), inv, Vector3::one());
    // Undoing a camera means moving by -position first and turning second, so the offset itself
    // must be turned.
    Vector3 t = inv * -position;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k][r] * o.m[c][k];
            out.m[c][r] = s;
        }
    return out;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
    float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
    float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
    float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    // Affine matrices give w = 1 and skip the divide; for w = 0 the undivided coordinates come
    // back.
    return w != 0 && w != 1 ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
}

// Leaves out the fourth column, so translation does not affect directions.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

}  // namespace engine
