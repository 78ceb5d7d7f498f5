/*
 * Hands the line over to its ending run: on contact it sets the state, then the final heading, and
 * may stop the music.
 */
#include "game/gameplay/props/Endding.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/ComponentRegistry.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {

void Endding::OnTriggerEnter(engine::Collider* other) {
    // The name must match exactly, so the scripted "Line2" passes through without effect.
    if (!other || !other->gameObject() || other->gameObject()->name() != "Line") return;
    if (LineController* line = GameManager::Instance()->lineController.get()) {
        line->lineStatus = LineController::LineStatus::Ending;
        line->ChangeDirectionByAngle(endAngle);
    }
    // Stands outside the block above, so it does not depend on a controller being registered.
    if (stopMusic) AudioManager::Instance()->StopMusic();
}

CADENZO_COMPONENT(Endding, "Endding") {
    field("endAngle", &Endding::endAngle);
    field("stopMusic", &Endding::stopMusic);
}

}  // namespace game
