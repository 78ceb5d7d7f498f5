#pragma once
// A view into the scene: where it looks from (its transform; it looks along local +Z), how it
// projects, and what it clears to. The renderer draws every enabled camera in `depth` order.

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector.h"

namespace engine {

/// What the camera clears before drawing. There is no sky here: Skybox clears like SolidColor.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

/// Extra textures a camera renders for its shaders (flags).
enum class DepthTextureMode : uint32_t { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr DepthTextureMode operator&(DepthTextureMode a, DepthTextureMode b) {
    return static_cast<DepthTextureMode>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
inline DepthTextureMode& operator|=(DepthTextureMode& a, DepthTextureMode b) { return a = a | b; }
constexpr bool HasFlag(DepthTextureMode set, DepthTextureMode flag) { return (set & flag) == flag; }

class Camera final : public Behaviour {
public:
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    /// The first enabled camera, on an active object, tagged "MainCamera" (in the order cameras
    /// were enabled), or nullptr. Transient: do not store the pointer across frames.
    static Camera* main();
    /// Every enabled camera on an active object, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    /// Clear colour (default the platform's dark blue (49, 77, 121, 5) / 255).
    Color backgroundColor() const { return backgroundColor_; }
    void set_backgroundColor(Color color) { backgroundColor_ = color; }
    /// With a colour clear (Skybox or SolidColor), fill the view with a vertical gradient from
    /// `backgroundColor` at the bottom row to `backgroundTopColor` at the top row (default off).
    bool backgroundGradient() const { return backgroundGradient_; }
    void set_backgroundGradient(bool on) { backgroundGradient_ = on; }
    /// The gradient's top colour (default the background colour's default).
    Color backgroundTopColor() const { return backgroundTopColor_; }
    void set_backgroundTopColor(Color color) { backgroundTopColor_ = color; }
    /// Solid colour unless set.
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void set_clearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    /// Vertical field of view in degrees (default 60), kept within [1e-5, 179].
    float fieldOfView() const { return fieldOfView_; }
    void set_fieldOfView(float degrees);
    /// Near and far clip distances, world units (defaults 0.3 and 1000).
    float nearClipPlane() const { return near_; }
    void set_nearClipPlane(float distance) { near_ = distance; }
    float farClipPlane() const { return far_; }
    void set_farClipPlane(float distance) { far_ = distance; }
    bool orthographic() const { return orthographic_; }
    void set_orthographic(bool on) { orthographic_ = on; }
    /// Half the view's height in world units when orthographic (default 5).
    float orthographicSize() const { return orthographicSize_; }
    void set_orthographicSize(float size) { orthographicSize_ = size; }
    /// Draw order among cameras (lower first; default 0).
    float depth() const { return depth_; }
    void set_depth(float depth) { depth_ = depth; }
    /// Layers drawn (bit i: layer i; default all).
    uint32_t cullingMask() const { return cullingMask_; }
    void set_cullingMask(uint32_t mask) { cullingMask_ = mask; }
    DepthTextureMode depthTextureMode() const { return depthTextureMode_; }
    void set_depthTextureMode(DepthTextureMode mode) { depthTextureMode_ = mode; }

    /// Width / height: the screen's unless set.
    float aspect() const;
    void set_aspect(float aspect) { aspect_ = aspect > 0 ? aspect : 0; }
    /// Back to following the screen.
    void ResetAspect() { aspect_ = 0; }
    int pixelWidth() const;
    int pixelHeight() const;

    /// World to camera space (left-handed, +Z in front of the camera).
    Matrix4x4 worldToCameraMatrix() const;
    /// Camera space to GL clip space.
    Matrix4x4 projectionMatrix() const;

    /// Viewport coordinates of a world point: (0, 0) bottom left to (1, 1) top right; z is the
    /// distance in front of the camera in world units (negative behind it).
    Vector3 WorldToViewportPoint(Vector3 world) const;
    /// Screen pixels (bottom left origin) with z as in WorldToViewportPoint.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// The world point at viewport (x, y) and distance z in front of the camera.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    Color backgroundColor_{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    Color backgroundTopColor_{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    bool backgroundGradient_ = false;
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float depth_ = 0.0f;
    uint32_t cullingMask_ = 0xFFFFFFFFu;
    DepthTextureMode depthTextureMode_ = DepthTextureMode::None;
    float aspect_ = 0.0f;
    bool registered_ = false;
};

}  // namespace engine
