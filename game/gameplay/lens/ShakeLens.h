#pragma once
// Shakes the camera rig for two seconds when anything passes through it.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace game {

class CameraController;

class ShakeLens : public engine::MonoBehaviour {
public:
    /// Seconds every shake lasts.
    static constexpr float kShakeSeconds = 2.0f;

    /// Shake amplitude, world units.
    float strength = 0.1f;
    /// The rig, taken from the game manager at start.
    engine::Ref<CameraController> camera;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
