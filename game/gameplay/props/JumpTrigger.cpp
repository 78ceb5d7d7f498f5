/*
 * Launches a line off a pad by setting its heading, then the flying state, then an upward push.
 */
#include "game/gameplay/props/JumpTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/ComponentRegistry.h"
#include "game/gameplay/LineController.h"

namespace game {

void JumpTrigger::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject()) return;
    // The line is known by its component, not its name; other objects are ignored.
    auto* line = other->gameObject()->GetComponent<LineController>();
    if (!line) return;
    // The line has only two headings, so one turn faces it the pad's way.
    if (line->mainObjects.Forward.y != JumpRotate) line->ChangeDirection();
    line->lineStatus = LineController::LineStatus::Fly;
    // VelocityChange adds JumpPower straight to the velocity, whatever the body's mass: 8 means 8
    // units per second more.
    if (auto* body = other->gameObject()->GetComponent<engine::Rigidbody>())
        body->AddForce(engine::Vector3(0.0f, JumpPower, 0.0f), engine::ForceMode::VelocityChange);
}

CADENZO_COMPONENT(JumpTrigger, "JumpTrigger") {
    field("JumpPower", &JumpTrigger::JumpPower);
    field("JumpRotate", &JumpTrigger::JumpRotate);
}

}  // namespace game
