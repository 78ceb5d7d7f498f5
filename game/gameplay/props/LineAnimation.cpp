/*
 * Drives a second line that advances only in the Move state. Each Update moves it along its own z
 * axis and stretches the current trail segment by the same distance, while a turn ends that
 * segment and begins another. A resume event puts the line back in Idle, so it stands still until
 * LineAnimationTrigger sets Move again.
 */
#include "game/gameplay/props/LineAnimation.h"

#include <vector>

#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/reflect/ComponentRegistry.h"
#include "game/events/EventManager.h"
#include "game/gameplay/GameManager.h"

namespace game {

using engine::Vector3;

void LineAnimation::Awake() {
    EventManager<GameSceneEvent, bool>::AddListener(GameSceneEvent::GameResume, this,
                                                    [this](engine::Component*, bool) { ResetLine(); });
}

void LineAnimation::ResetLine() {
    engine::Transform* start = LineReviePoint.get();
    if (!start) return;
    start->gameObject()->SetActive(true);
    LineStatus = LineController::LineStatus::Idle;
    transform()->set_position(start->position());
    if (engine::Transform* tails = LineTails.get()) {
        // The children are collected first, so the index walk does not depend on when Destroy
        // detaches them.
        std::vector<engine::GameObject*> segments;
        for (int i = 0; i < tails->childCount(); ++i) segments.push_back(tails->GetChild(i)->gameObject());
        for (engine::GameObject* segment : segments) engine::Object::Destroy(segment);
    }
}

void LineAnimation::CreateLineTail() {
    if (!Tail) return;
    // The segment copies the line's rotation, so a turn has to be applied before this call, as
    // ChangeDirection does.
    engine::GameObject* segment =
        engine::Instantiate(Tail.get(), transform()->position(), transform()->rotation(), LineTails.get());
    if (!segment) return;
    segment->set_name("Tail");
    segment->SetActive(true);
    // From here on Update stretches this segment, and the previous one keeps its length.
    LineBody = engine::Ref<engine::GameObject>(segment);
}

void LineAnimation::ChangeDirection() {
    // A heading equal to neither value also goes to TurnForward1.
    Forward = Forward == TurnForward1 ? TurnForward2 : TurnForward1;
    transform()->set_rotation(engine::Quaternion::Euler(Forward));
    CreateLineTail();
}

void LineAnimation::Update() {
    if (LineStatus != LineController::LineStatus::Move) return;
    LineController* line = GameManager::Instance()->lineController.get();
    if (!line) return;
    // With LineSpeed 5, Speed 2 and a frame of 0.02 s, v is 0.2 units.
    const float v = LineSpeed * line->mainObjects.Speed * engine::Time::deltaTime();
    transform()->Translate(Vector3(0.0f, 0.0f, v), engine::Space::Self);
    if (engine::GameObject* body = LineBody.get()) {
        // The segment's rear end stays where it began while its front keeps up with the line.
        engine::Transform* segment = body->transform();
        Vector3 s = segment->localScale();
        s.z += v;
        segment->set_localScale(s);
        // For a unit mesh centred on its pivot, a z scale of 1 covers -0.5 to 0.5; with v 0.2 the
        // scale is 1.2 and the centre 0.1, so it covers -0.5 to 0.7.
        segment->Translate(Vector3(0.0f, 0.0f, 0.5f * v), engine::Space::Self);
    }
}

CADENZO_COMPONENT(LineAnimation, "LineAnimation") {
    field("Tail", &LineAnimation::Tail);
    field("LineTails", &LineAnimation::LineTails);
    field("LineSpeed", &LineAnimation::LineSpeed);
    field("LineReviePoint", &LineAnimation::LineReviePoint);
    field("TurnForward1", &LineAnimation::TurnForward1);
    field("TurnForward2", &LineAnimation::TurnForward2);
}

}  // namespace game
