/*
 * Lets one kind of volume both start and stop the scripted line, with the name of the entering
 * object deciding which. At a start the heading and a fresh segment are set before Move, so the
 * first Update already stretches a segment that lies the right way.
 */
#include "game/gameplay/props/LineAnimationTrigger.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ComponentRegistry.h"
#include "game/gameplay/props/LineAnimation.h"

namespace game {

void LineAnimationTrigger::OnTriggerEnter(engine::Collider* other) {
    // The member LineAnimation hides the class of that name here, hence the qualified type.
    game::LineAnimation* line = LineAnimation.get();
    if (!line || !other || !other->gameObject()) return;
    const std::string& who = other->gameObject()->name();
    if (who == "Line") {
        const engine::Vector3 heading =
            LineDir.sqrMagnitude() < 1e-10f ? engine::Vector3(0, 0, 0) : engine::Vector3(0, 90, 0);
        line->transform()->set_rotation(engine::Quaternion::Euler(heading));
        // Has to match the rotation, because ChangeDirection chooses the next heading from
        // Forward.
        line->Forward = heading;
        line->CreateLineTail();
        line->LineStatus = LineController::LineStatus::Move;
    } else if (who == "Line2") {
        line->LineStatus = LineController::LineStatus::Idle;
        if (HideLine) {
            line->gameObject()->SetActive(false);
            if (line->LineTails) line->LineTails->gameObject()->SetActive(false);
        }
    }
}

CADENZO_COMPONENT(LineAnimationTrigger, "LineAnimationTrigger") {
    field("LineAnimation", &LineAnimationTrigger::LineAnimation);
    field("LineDir", &LineAnimationTrigger::LineDir);
    field("HideLine", &LineAnimationTrigger::HideLine);
}

}  // namespace game
