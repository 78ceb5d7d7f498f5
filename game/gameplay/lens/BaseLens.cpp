/*
 * When a collider enters the volume, the lens stops the rig's running blends, then writes or
 * tweens the rig's offset, orientation, distance and follow speed. The tween handles are stored on
 * the rig and not on the lens, so the next lens to fire can stop what this one started. Start has
 * to find the rig first; without one the trigger does nothing.
 */
#include "game/gameplay/lens/BaseLens.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {

namespace {

// A null handle means that no such blend was ever started on the rig.
void killTween(engine::TweenPtr& tween) {
    if (tween) tween->Kill(false);
}

/// Names of the curves as level files write them.
const engine::EnumNames<engine::Ease> kEaseNames{
    {"Linear", engine::Ease::Linear},
    {"InSine", engine::Ease::InSine},
    {"OutSine", engine::Ease::OutSine},
    {"InOutSine", engine::Ease::InOutSine},
    {"InQuad", engine::Ease::InQuad},
    {"OutQuad", engine::Ease::OutQuad},
    {"InOutQuad", engine::Ease::InOutQuad},
    {"InCubic", engine::Ease::InCubic},
    {"OutCubic", engine::Ease::OutCubic},
    {"InOutCubic", engine::Ease::InOutCubic},
    {"InQuart", engine::Ease::InQuart},
    {"OutQuart", engine::Ease::OutQuart},
    {"InOutQuart", engine::Ease::InOutQuart},
    {"InQuint", engine::Ease::InQuint},
    {"OutQuint", engine::Ease::OutQuint},
    {"InOutQuint", engine::Ease::InOutQuint},
    {"InExpo", engine::Ease::InExpo},
    {"OutExpo", engine::Ease::OutExpo},
    {"InOutExpo", engine::Ease::InOutExpo},
    {"InCirc", engine::Ease::InCirc},
    {"OutCirc", engine::Ease::OutCirc},
    {"InOutCirc", engine::Ease::InOutCirc},
    {"InElastic", engine::Ease::InElastic},
    {"OutElastic", engine::Ease::OutElastic},
    {"InOutElastic", engine::Ease::InOutElastic},
    {"InBack", engine::Ease::InBack},
    {"OutBack", engine::Ease::OutBack},
    {"InOutBack", engine::Ease::InOutBack},
    {"InBounce", engine::Ease::InBounce},
    {"OutBounce", engine::Ease::OutBounce},
    {"InOutBounce", engine::Ease::InOutBounce},
};

}  // namespace

void BaseLens::Start() { camera = engine::Ref<CameraController>(CameraController::Current()); }

void BaseLens::OnTriggerEnter(engine::Collider* other) {
    CameraController* rig = camera.get();
    if (!rig || !other || !other->gameObject()) return;
    // The old blends stop before new ones start; otherwise two tweens would write the same rig
    // field each frame and pull it towards different targets.
    killTween(rig->DoPos);
    killTween(rig->DoRot);
    killTween(rig->DoDis);
    killTween(rig->DoSpe);

    LineController* line = GameManager::Instance()->lineController.get();
    if (line && line->lineStatus == LineController::LineStatus::Idle) {
        // The line stands still (put back at a checkpoint): frame it at once, and from now on
        // this lens blends instantly.
        NeedTime = 0.0f;
        // The offset is added in world axes: a line at (10, 0, 5) with AddPosition (0, 8, -6) puts
        // the rig at (10, 8, -1).
        rig->transform()->set_eulerAngles(Rotate);
        rig->transform()->set_position(line->transform()->position() + AddPosition);
    } else if (IsSurround) {
        // Both the pivot's local rotation and the counted angle go back to zero, so a second orbit
        // does not carry on from where the last one ended.
        if (rig->Around) rig->Around->set_localEulerAngles(engine::Vector3::zero());
        rig->RotateCount = 0.0f;
        rig->IsSurround = true;
        rig->AddPosition = AddPosition;
        rig->SurroundSpeed = SurroundSpeed;
        rig->SurroundAngle = SurroundAngle;
    }

    // The jump is measured from the object that entered, not from the line. Rotate is written to
    // the rig here as well, so the rotation tween below starts at its own target and turns
    // nothing.
    if (IsDoPosition) {
        rig->AddPosition = AddPosition;
        rig->Rotate = Rotate;
        rig->FollowSpeed = FollowSpeed;
        rig->transform()->set_eulerAngles(Rotate);
        rig->transform()->set_position(other->gameObject()->transform()->position() + AddPosition);
    } else {
        rig->DisSpeed = 1.2f;
        rig->DoDis =
            engine::Tweens::To(rig, &CameraController::DistanceFromObject, NewDistance, NeedTime)->SetEase(Ease);
    }

    rig->AddPosition = AddPosition;
    // Written for both values, so a plain lens also clears the orbit flag that an earlier lens
    // set.
    rig->IsSurround = IsSurround;

    rig->DoRot = engine::Tweens::To(rig, &CameraController::Rotate, Rotate, NeedTime)->SetEase(Ease);
    rig->DoSpe = engine::Tweens::To(rig, &CameraController::FollowSpeed, FollowSpeed, NeedTime)->SetEase(Ease);
    // The stop hangs on the end of the follow-speed tween. With NeedTime 2 the speed reaches
    // FollowSpeed after 2 s and 0 after 2.5 s. The lens may be gone by then, hence the checked
    // reference.
    if (StopFollow) {
        rig->DoSpe->OnComplete([self = engine::Ref<BaseLens>(this)] {
            if (self) self->stopFollowCall();
        });
    }
}

void BaseLens::stopFollowCall() {
    CameraController* rig = camera.get();
    if (!rig) return;
    // The new tween takes over the same DoSpe slot, so a lens that fires during the slowdown can
    // still stop it.
    rig->DoSpe = engine::Tweens::To(rig, &CameraController::FollowSpeed, 0.0f, 0.5f)->SetEase(Ease);
}

CADENZO_COMPONENT(BaseLens, "BaseLens") {
    field("AddPosition", &BaseLens::AddPosition);
    field("Rotate", &BaseLens::Rotate);
    field("FollowSpeed", &BaseLens::FollowSpeed);
    field("NeedTime", &BaseLens::NeedTime);
    field("NewDistance", &BaseLens::NewDistance);
    field("Ease", &BaseLens::Ease, kEaseNames);
    field("IsDoPosition", &BaseLens::IsDoPosition);
    field("IsSurround", &BaseLens::IsSurround);
    field("SurroundSpeed", &BaseLens::SurroundSpeed);
    field("SurroundAngle", &BaseLens::SurroundAngle);
    field("StopFollow", &BaseLens::StopFollow);
}

}  // namespace game
