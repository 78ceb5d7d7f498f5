#pragma once
// A flash: when something other than the scripted line passes through it, the fog closes in to
// nothing in a new colour, holds, and opens again, further by AddEndDis than before.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"

namespace game {

class ExposureLens : public engine::MonoBehaviour {
public:
    /// Seconds for the fog to close in.
    float StartDuration = 1.0f;
    /// Seconds the closed fog holds.
    float MidDuration = 3.0f;
    /// Seconds for the fog to open again (and for the colour to recover).
    float EndDuration = 1.0f;
    /// How much further the fog ends after the flash than before it.
    float AddEndDis = 0.0f;
    /// Colour of the flash (fog and camera background).
    engine::Color newColor{};
    /// Fade the camera's background back to the old fog colour after the flash.
    bool RecoverColot = false;

    /// The flash is running: the fog follows the values below every frame.
    bool IsExposure = false;
    /// Fog start distance now, and the one to return to.
    float currentValue = 0.0f;
    float targetValue = 0.0f;
    /// Fog end distance now, and the one to open to.
    float currentValue2 = 0.0f;
    float targetValue2 = 0.0f;
    /// The fog colour at start.
    engine::Color targetValue3{};
    /// The rig's camera, taken from the game manager at start.
    engine::Ref<engine::Camera> camera;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// Applied after the frame's tweens, so the fog shows this frame's values.
    void LateUpdate() override;
    /// Waits MidDuration, then opens the fog again over EndDuration.
    engine::Routine ResetDis();

private:
    void applyFog();
    void finish();
};

}  // namespace game
