/*
 * Runs a fog flash as a chain of tweens on the lens's own fields, which LateUpdate copies into the
 * render settings while IsExposure is set. A trigger starts one of two courses: with a positive
 * StartDuration the fog closes, waits and opens through ResetDis; otherwise only the colour
 * changes. Both courses end in finish, which writes the last values and clears the flag.
 */
#include "game/gameplay/lens/ExposureLens.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSettings.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/GameManager.h"

namespace game {

using engine::RenderSettings;

void ExposureLens::Start() {
    currentValue = targetValue = RenderSettings::fogStartDistance();
    currentValue2 = RenderSettings::fogEndDistance();
    // The target is fixed once, at start: a fog end of 120 with AddEndDis 30 opens to 150, and a
    // second flash opens to 150 again rather than to 180.
    targetValue2 = RenderSettings::fogEndDistance() + AddEndDis;
    targetValue3 = RenderSettings::fogColor();
    if (CameraRig* rig = GameManager::Instance()->cameraController.get()) camera = rig->MainCamera;
}

void ExposureLens::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject() || other->gameObject()->name() == "Line2") return;
    engine::Camera* cam = camera.get();
    if (!cam) {
        engine::Debug::LogError("ExposureLens '" + name() + "' has no camera to flash");
        return;
    }
    IsExposure = true;
    if (StartDuration > 0.0f) {
        RenderSettings::set_fogColor(newColor);
        // The background has to change together with the fog, because applyFog copies the
        // background colour onto the fog each frame and would undo a change to the fog alone.
        cam->set_backgroundColor(newColor);
        engine::Tweens::To(this, &ExposureLens::currentValue, 0.0f, StartDuration);
        engine::Tweens::To(this, &ExposureLens::currentValue2, 0.0f, StartDuration);
        StartCoroutine(ResetDis());
    } else {
        // Here the fog distances are not tweened and ResetDis does not run, so AddEndDis and
        // RecoverColot have no effect. The fog colour follows the fading background through
        // applyFog.
        engine::Tweens::To(cam, &engine::Camera::backgroundColor, &engine::Camera::set_backgroundColor, newColor,
                           EndDuration)
            ->OnComplete([self = engine::Ref<ExposureLens>(this)] {
                if (!self) return;
                RenderSettings::set_fogColor(self->newColor);
                self->finish();
            });
    }
}

engine::Routine ExposureLens::ResetDis() {
    // The wait counts from the trigger, not from the end of the closing. With the defaults the fog
    // is closed after 1 s, starts to open after 3 s and is open after 4 s. MidDuration has to be
    // at least StartDuration, or the closing and opening tweens overlap on the same fields.
    co_await engine::WaitForSeconds(MidDuration);
    engine::Tweens::To(this, &ExposureLens::currentValue, targetValue, EndDuration);
    engine::Tweens::To(this, &ExposureLens::currentValue2, targetValue2, EndDuration)
        ->OnComplete([self = engine::Ref<ExposureLens>(this)] {
            if (!self) return;
            engine::Camera* cam = self->camera.get();
            // The colour recovers only once the fog is open, which adds another EndDuration.
            // IsExposure stays set meanwhile, so the fog colour follows the background back.
            if (self->RecoverColot && cam) {
                engine::Tweens::To(cam, &engine::Camera::backgroundColor, &engine::Camera::set_backgroundColor,
                                   self->targetValue3, self->EndDuration)
                    ->OnComplete([self] {
                        if (self) self->finish();
                    });
            } else {
                self->finish();
            }
        });
}

void ExposureLens::LateUpdate() {
    if (IsExposure) applyFog();
}

void ExposureLens::applyFog() {
    RenderSettings::set_fogStartDistance(currentValue);
    RenderSettings::set_fogEndDistance(currentValue2);
    if (camera) RenderSettings::set_fogColor(camera->backgroundColor());
}

void ExposureLens::finish() {
    // The flash ends inside the frame's tween stage, which clears the flag before LateUpdate
    // could show the final values: show them here, so the fog settles exactly on them.
    applyFog();
    IsExposure = false;
}

CADENZO_COMPONENT(ExposureLens, "ExposureLens") {
    field("StartDuration", &ExposureLens::StartDuration);
    field("MidDuration", &ExposureLens::MidDuration);
    field("EndDuration", &ExposureLens::EndDuration);
    field("AddEndDis", &ExposureLens::AddEndDis);
    field("newColor", &ExposureLens::newColor);
    field("RecoverColot", &ExposureLens::RecoverColot);
}

}  // namespace game
