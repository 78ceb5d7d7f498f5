/*
 * Implements the camera's place in the render system's list, its projection, and the conversions
 * between world, viewport and screen space. Enabling adds the camera to that list, which the
 * static lookups walk, and disabling or destruction takes it out. The matrices and point
 * conversions are computed on each call from the transform, the lens settings and the aspect
 * ratio, so nothing needs refreshing after a change. Screen conversions go through viewport space.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace engine {

// registered_ is left out, so a copy starts unregistered and joins the render system only through
// its own InternalEnable. A new setting must be added to this list by hand, or copies fall back to
// its default.
Camera::Camera(const Camera& other)
    : Behaviour(other),
      backgroundColor_(other.backgroundColor_),
      backgroundTopColor_(other.backgroundTopColor_),
      backgroundGradient_(other.backgroundGradient_),
      clearFlags_(other.clearFlags_),
      fieldOfView_(other.fieldOfView_),
      near_(other.near_),
      far_(other.far_),
      orthographic_(other.orthographic_),
      orthographicSize_(other.orthographicSize_),
      depth_(other.depth_),
      cullingMask_(other.cullingMask_),
      depthTextureMode_(other.depthTextureMode_),
      aspect_(other.aspect_) {}

Camera::~Camera() {
    // Covers destruction without a prior InternalDisable, which would leave a dangling pointer in
    // the camera list.
    if (registered_) RenderSystem::Instance().Remove(this);
}

void Camera::InternalEnable() {
    if (!registered_) RenderSystem::Instance().Add(this);
    registered_ = true;
    Behaviour::InternalEnable();
}

void Camera::InternalDisable() {
    if (registered_) RenderSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

Camera* Camera::main() {
    for (Camera* c : RenderSystem::Instance().cameras())
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : RenderSystem::Instance().cameras())
        if (c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

// The limits keep the tangent of the half angle above zero and short of its blow-up at 180
// degrees.
void Camera::set_fieldOfView(float degrees) { fieldOfView_ = Mathf::Clamp(degrees, 1e-5f, 179.0f); }

// Zero means follow the screen. The casts avoid integer division: 1920 by 1080 gives about 1.78,
// not 1.
float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::View(transform()->position(), transform()->rotation());
}

Matrix4x4 Camera::projectionMatrix() const {
    if (!orthographic_) return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_);
    // Left-handed orthographic projection into GL clip space (depth near..far -> -1..1).
    Matrix4x4 m;
    const float h = orthographicSize_, w = orthographicSize_ * aspect();
    m.m[0][0] = 1.0f / w;
    m.m[1][1] = 1.0f / h;
    m.m[2][2] = 2.0f / (far_ - near_);
    // With the line above, maps near to -1 and far to 1: for 0.3 and 1000, depth 0.3 gives (0.6 -
    // 1000.3) / 999.7 = -1.
    m.m[3][2] = -(far_ + near_) / (far_ - near_);
    return m;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 v = Quaternion::Inverse(transform()->rotation()) * (world - transform()->position());
    float halfH, halfW;
    if (orthographic_) {
        halfH = orthographicSize_;
        halfW = halfH * aspect();
    } else {
        // The half extents of the view at the point's depth.
        const float t = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
        // At 90 degrees t is 1, so a point 10 ahead and 5 up lands at y = 0.5 + 0.5 * 5 / 10 =
        // 0.75. Behind the camera this goes negative, which mirrors x and y.
        halfH = v.z * t;
        halfW = halfH * aspect();
    }
    // A perspective point in the camera's own plane has no projection; the view centre stands in
    // for a division by zero.
    if (halfH == 0) return {0.5f, 0.5f, v.z};
    return {0.5f + 0.5f * v.x / halfW, 0.5f + 0.5f * v.y / halfH, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const {
    float halfH;
    if (orthographic_) {
        halfH = orthographicSize_;
    } else {
        halfH = p.z * std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    }
    const float halfW = halfH * aspect();
    // Undoes the viewport mapping: y 0.75 with halfH 10 gives 5. In perspective, z = 0 collapses
    // every x and y onto the camera position.
    const Vector3 local{(p.x * 2.0f - 1.0f) * halfW, (p.y * 2.0f - 1.0f) * halfH, p.z};
    return transform()->position() + transform()->rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

// Values are stored through the setters, so a field of view read from a file is clamped too.
CADENZO_COMPONENT(Camera, "Camera") {
    field("backgroundColor", &Camera::backgroundColor, &Camera::set_backgroundColor);
    field("backgroundGradient", &Camera::backgroundGradient, &Camera::set_backgroundGradient);
    field("backgroundTopColor", &Camera::backgroundTopColor, &Camera::set_backgroundTopColor);
    field("fieldOfView", &Camera::fieldOfView, &Camera::set_fieldOfView);
    field("nearClipPlane", &Camera::nearClipPlane, &Camera::set_nearClipPlane);
    field("farClipPlane", &Camera::farClipPlane, &Camera::set_farClipPlane);
    field("depth", &Camera::depth, &Camera::set_depth);
    field("orthographic", &Camera::orthographic, &Camera::set_orthographic);
    field("orthographicSize", &Camera::orthographicSize, &Camera::set_orthographicSize);
}

}  // namespace engine
