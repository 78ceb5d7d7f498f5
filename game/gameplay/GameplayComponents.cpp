/*
 * Enters the line, the game manager and the audio manager in the component registry, so that level
 * files can hold them.
 */
#include "game/gameplay/GameplayComponents.h"

#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {

void RegisterGameplayComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, LineController);
    CADENZO_REGISTER_COMPONENT(registry, GameManager);
    CADENZO_REGISTER_COMPONENT(registry, AudioManager);
}

}  // namespace game
