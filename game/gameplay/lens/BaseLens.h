#pragma once
// A lens volume: when something passes through it, the camera rig blends to the lens's offset,
// orientation, distance and follow speed, or starts an orbit around the line.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"

namespace game {

class CameraController;

class BaseLens : public engine::MonoBehaviour {
public:
    /// The rig's new world offset from the line.
    engine::Vector3 AddPosition{};
    /// The rig's new orientation, Euler angles in degrees.
    engine::Vector3 Rotate{};
    /// The rig's new follow rate.
    float FollowSpeed = 1.2f;
    /// Seconds of the blend; 0 for good once the lens fired while the line stood still.
    float NeedTime = 2.0f;
    /// The rig's new DistanceFromObject.
    float NewDistance = 10.0f;
    /// Curve of the blend.
    engine::Ease Ease = engine::Ease::InOutSine;
    /// Move the rig at once instead of blending (the distance is then left alone).
    bool IsDoPosition = false;
    /// Start an orbit.
    bool IsSurround = false;
    /// Orbit rate, degrees per second.
    float SurroundSpeed = 25.0f;
    /// Degrees to orbit.
    float SurroundAngle = 360.0f;
    /// After the blend, bring the follow speed to 0: the rig stays while the line runs away.
    bool StopFollow = false;

    /// The rig, taken from the game manager at start.
    engine::Ref<CameraController> camera;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// Starts a new follow-speed tween of the rig down to 0 over 0.5 s.
    void stopFollowCall();
};

}  // namespace game
