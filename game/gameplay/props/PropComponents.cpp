/*
 * Adds the prop components by name to the registry the caller passes in. The fields come from
 * CADENZO_COMPONENT blocks, such as the one for JumpTrigger, so a new prop needs both that block
 * and a line here.
 */
#include "game/gameplay/props/PropComponents.h"

#include "engine/reflect/ComponentRegistry.h"

namespace game {

void RegisterPropComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, JumpTrigger);
    CADENZO_REGISTER_COMPONENT(registry, Endding);
    CADENZO_REGISTER_COMPONENT(registry, ChangColor);
    CADENZO_REGISTER_COMPONENT(registry, TailColor);
    CADENZO_REGISTER_COMPONENT(registry, Bounce);
    CADENZO_REGISTER_COMPONENT(registry, CloudProps);
    CADENZO_REGISTER_COMPONENT(registry, FlightProps);
    CADENZO_REGISTER_COMPONENT(registry, LineAnimation);
    CADENZO_REGISTER_COMPONENT(registry, LineAnimationTrigger);
    CADENZO_REGISTER_COMPONENT(registry, TileCube);
    CADENZO_REGISTER_COMPONENT(registry, BeatPulse);
}

}  // namespace game
