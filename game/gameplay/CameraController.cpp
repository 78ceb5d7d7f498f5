/*
 * Steers the level's camera once a frame, after the frame's movement. Awake looks for the line and
 * hands the rig to the game manager, from which Current reads it back. LateUpdate runs two steps
 * that share the camera and `Around`: the orbit step turns `Around` about the line and draws the
 * camera after it, and the follow step moves the rig towards the line and, outside an orbit, holds
 * its angles and the camera's distance.
 */
#include "game/gameplay/CameraController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {

using engine::Transform;
using engine::Vector3;

namespace {

/// A uniformly drawn point of the unit ball (rejection sampling from the enclosing cube).
Vector3 insideUnitSphere() {
    for (;;) {
        Vector3 p(engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f),
                  engine::Random::Range(-1.0f, 1.0f));
        // The ball fills about 52% of the cube, so a point takes about two tries on average.
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

/// Turns `t` about the world axis `axis` through `point` by `degrees`, position and rotation both.
void rotateAround(Transform* t, Vector3 point, Vector3 axis, float degrees) {
    const engine::Quaternion q = engine::Quaternion::AngleAxis(degrees, axis);
    // The offset from `point` is turned and added back: 180 degrees about up takes an offset of
    // (1, 0, 0) to (-1, 0, 0). `q` stands on the left because the axis is a world axis.
    t->SetPositionAndRotation(point + q * (t->position() - point), q * t->rotation());
}

}  // namespace

CameraController* CameraController::Current() {
    // The cast gives nullptr both when no rig is held and when the held rig is of another type.
    return dynamic_cast<CameraController*>(GameManager::Instance()->cameraController.get());
}

void CameraController::Awake() {
    if (engine::GameObject* line = engine::GameObject::Find("Line"))
        Player = engine::Ref<LineController>(line->GetComponent<LineController>());
    GameManager::Instance()->cameraController = engine::Ref<CameraRig>(this);
}

void CameraController::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    // Covers a rig for which Awake found no line; tried again each frame until there is one.
    if (!Player) Player = GameManager::Instance()->lineController;
    LineController* line = Player.get();

    if (IsSurround) orbitStep(line, dt);
    if (Following) followStep(line, dt);
    // Tested after the follow step, so the frame that sees the line stopped still gets its follow.
    // An orbit goes on regardless.
    if (line && line->lineStatus == LineController::LineStatus::Stop && Following) Following = false;
}

void CameraController::orbitStep(LineController* line, float dt) {
    Transform* around = Around.get();
    Transform* cam = MainCamera ? MainCamera->transform() : nullptr;
    const Vector3 home(0.0f, 0.0f, -DistanceFromObject);

    // Counting from 0 with SurroundAngle 90 and 25 degrees per second, the sweep ends at 80
    // degrees, after about 3.2 s. An angle of 10 or less skips the sweep.
    if (RotateCount < SurroundAngle - kOrbitReturnMargin) {
        if (around && line)
            rotateAround(around, line->transform()->position() + kOrbitOffset, Vector3::up(), SurroundSpeed * dt);
        if (around && cam) {
            // At rate 1.2 and a frame of 1/60 s the factor is 0.02, a fiftieth of the remaining
            // way. fabs keeps a negative rate heading for the target.
            cam->set_position(Vector3::Slerp(cam->position(), around->position(), std::fabs(FollowSpeed * dt)));
            cam->set_localEulerAngles(around->localEulerAngles());
        }
    } else {
        if (around) {
            around->set_localPosition(Vector3::zero());
            around->set_localEulerAngles(Vector3::zero());
        }
        if (cam) {
            const float t = std::fabs(FollowSpeed * dt);
            cam->set_localPosition(Vector3::Slerp(cam->localPosition(), home, t));
            cam->set_eulerAngles(Vector3::Slerp(cam->eulerAngles(), transform()->eulerAngles(), t));
            if (cam->localPosition() == home && cam->eulerAngles() == Vector3::zero()) IsSurround = false;
        }
    }
    RotateCount += SurroundSpeed * dt;
}

void CameraController::followStep(LineController* line, float dt) {
    Transform* rig = transform();
    Transform* cam = MainCamera ? MainCamera->transform() : nullptr;

    if (!IsSurround) {
        rig->set_eulerAngles(Rotate);
        if (cam) {
            const Vector3 home(0.0f, 0.0f, -DistanceFromObject);
            cam->set_localPosition(Vector3::Slerp(cam->localPosition(), home, std::fabs(DisSpeed * dt)));
            // Keeps `Around` on the camera, so the next orbit starts from where the camera is and
            // not with a jump.
            if (Around) Around->set_position(cam->position());
        }
    }
    if (line) {
        const Vector3 target = line->transform()->position() + AddPosition;
        rig->set_position(Vector3::Slerp(rig->position(), target, std::fabs(FollowSpeed * dt)));
    }
    if (ShakeDuration > 0.0f) {
        const Vector3 r = insideUnitSphere();
        const Vector3 p = rig->localPosition();
        // The offset is added to the position the follow step has just set, in x and y only; later
        // follow steps draw the rig back.
        rig->set_localPosition(Vector3(p.x + r.x * ShakeAmount, p.y + r.y * ShakeAmount, p.z));
        ShakeDuration -= dt;
    }
}

void CameraController::OnDisable() { engine::Tweens::Kill(transform()); }

CADENZO_COMPONENT(CameraController, "CameraController") {
    field("Player", &CameraController::Player);
    field("Around", &CameraController::Around);
    field("AddPosition", &CameraController::AddPosition);
    field("Rotate", &CameraController::Rotate);
    field("FollowSpeed", &CameraController::FollowSpeed);
    field("RotateSpeed", &CameraController::RotateSpeed);
    field("DisSpeed", &CameraController::DisSpeed);
    field("SurroundSpeed", &CameraController::SurroundSpeed);
    field("MainCamera", &CameraController::MainCamera);
    field("DistanceFromObject", &CameraController::DistanceFromObject);
    field("Following", &CameraController::Following);
    field("ShakeAmount", &CameraController::ShakeAmount);
}

}  // namespace game
