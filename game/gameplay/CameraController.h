#pragma once
// The level's camera rig: a rig object that follows the line at an offset with a fixed
// orientation, the camera held at a distance along the rig's local Z axis, and `Around`, the
// transform that carries the camera's target during orbiting shots. Lens volumes along the level
// change these values (see game/gameplay/lens/).

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector.h"
#include "engine/tween/Tween.h"
#include "game/gameplay/CameraRig.h"

namespace game {

class LineController;

class CameraController : public CameraRig {
public:
    // AddPosition, Rotate, FollowSpeed, DistanceFromObject and MainCamera come from CameraRig.

    /// The followed line (the object named "Line" when the rig is made; else the game manager's).
    engine::Ref<LineController> Player;
    /// Orbit target transform (set in the level).
    engine::Ref<engine::Transform> Around;
    /// Kept with the other rates; nothing reads it.
    float RotateSpeed = 1.2f;
    /// Rate at which the camera's distance follows DistanceFromObject, per second.
    float DisSpeed = 1.2f;
    /// Orbit rate, degrees per second.
    float SurroundSpeed = 25.0f;
    /// The rig follows the line.
    bool Following = true;
    /// The lens tweens currently driving the rig (DoPos is never started).
    engine::TweenPtr DoPos, DoRot, DoDis, DoSpe;
    /// An orbit is in progress.
    bool IsSurround = false;
    /// Degrees orbited so far.
    float RotateCount = 0.0f;
    /// Degrees to orbit.
    float SurroundAngle = 0.0f;
    /// Seconds of shaking left.
    float ShakeDuration = 0.0f;
    /// Shake amplitude, world units.
    float ShakeAmount = 0.1f;

    /// The rig of the loaded level, as the game manager holds it; nullptr when there is none.
    /// Transient: store it as a Ref.
    static CameraController* Current();

    /// Finds the line and registers the rig with the game manager.
    void Awake() override;
    /// The follow step (after the frame's movement and tweens).
    void LateUpdate() override;
    /// Stops every tween that moves the rig's transform.
    void OnDisable() override;

    /// The point the orbit turns about: the line's position + (1, 0, 1).
    static constexpr engine::Vector3 kOrbitOffset{1.0f, 0.0f, 1.0f};
    /// How far short of SurroundAngle (degrees) the orbit stops and the camera heads home.
    static constexpr float kOrbitReturnMargin = 10.0f;

private:
    void orbitStep(LineController* line, float dt);
    void followStep(LineController* line, float dt);
};

}  // namespace game
