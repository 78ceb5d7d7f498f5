/*
 * Blends the fog distances through two fields of the lens: the trigger starts the tweens, and
 * LateUpdate copies their values into the render settings until both targets are reached.
 */
#include "game/gameplay/lens/FogLens.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSettings.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/GameManager.h"

namespace game {

using engine::RenderSettings;

void FogLens::Start() {
    if (CameraRig* rig = GameManager::Instance()->cameraController.get()) camera_ = rig->MainCamera;
}

void FogLens::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject() || other->gameObject()->name() == "Line2") return;
    isStart = true;
    if (camera_) camera_->set_backgroundColor(newColor);
    RenderSettings::set_fogColor(newColor);
    // Read at the trigger and not at start, so the blend begins from whatever fog an earlier lens
    // left behind.
    currentValue = RenderSettings::fogStartDistance();
    currentValue2 = RenderSettings::fogEndDistance();
    engine::Tweens::To(this, &FogLens::currentValue, StartDis, Duration);
    engine::Tweens::To(this, &FogLens::currentValue2, EndDis, Duration);
}

void FogLens::LateUpdate() {
    if (!isStart) return;
    RenderSettings::set_fogStartDistance(currentValue);
    RenderSettings::set_fogEndDistance(currentValue2);
    // The comparison is exact, so it relies on the tweens ending on StartDis and EndDis
    // themselves. Until both match, this lens keeps overwriting the fog distances each frame.
    if (RenderSettings::fogStartDistance() == StartDis && RenderSettings::fogEndDistance() == EndDis) isStart = false;
}

CADENZO_COMPONENT(FogLens, "FogLens") {
    field("Duration", &FogLens::Duration);
    field("StartDis", &FogLens::StartDis);
    field("EndDis", &FogLens::EndDis);
    field("newColor", &FogLens::newColor);
}

}  // namespace game
