#pragma once
// Changes the scene's fog: when something other than the scripted line passes through it, the
// fog and the camera's background take a new colour at once and the fog distances blend to new
// ones.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"

namespace game {

class FogLens : public engine::MonoBehaviour {
public:
    /// Seconds of the blend.
    float Duration = 1.0f;
    /// New fog start and end distances.
    float StartDis = 50.0f;
    float EndDis = 120.0f;
    /// New colour of the fog and the camera's background.
    engine::Color newColor{};

    /// The blend is running: the fog follows the values below every frame.
    bool isStart = false;
    /// Fog start and end distances now.
    float currentValue = 0.0f;
    float currentValue2 = 0.0f;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// Applied after the frame's tweens, so the fog shows this frame's values.
    void LateUpdate() override;

private:
    /// The rig's camera, taken from the game manager at start.
    engine::Ref<engine::Camera> camera_;
};

}  // namespace game
