/*
 * Passes a shake's length and strength to the camera rig; both are assigned, not added, so a
 * second entry sets the duration to 2 s again.
 */
#include "game/gameplay/lens/ShakeLens.h"

#include "engine/reflect/ComponentRegistry.h"
#include "game/gameplay/CameraController.h"

namespace game {

void ShakeLens::Start() { camera = engine::Ref<CameraController>(CameraController::Current()); }

void ShakeLens::OnTriggerEnter(engine::Collider*) {
    if (CameraController* rig = camera.get()) {
        rig->ShakeDuration = kShakeSeconds;
        rig->ShakeAmount = strength;
    }
}

CADENZO_COMPONENT(ShakeLens, "ShakeLens") { field("strength", &ShakeLens::strength); }

}  // namespace game
