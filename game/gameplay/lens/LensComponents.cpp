/*
 * Adds the camera rig and the lens components to the given registry; a new lens class needs a line
 * here besides its own CADENZO_COMPONENT block.
 */
#include "game/gameplay/lens/LensComponents.h"

#include "engine/reflect/ComponentRegistry.h"

namespace game {

void RegisterLensComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, CameraController);
    CADENZO_REGISTER_COMPONENT(registry, BaseLens);
    CADENZO_REGISTER_COMPONENT(registry, ExposureLens);
    CADENZO_REGISTER_COMPONENT(registry, FogLens);
    CADENZO_REGISTER_COMPONENT(registry, ShakeLens);
    CADENZO_REGISTER_COMPONENT(registry, SurroundLens);
    CADENZO_REGISTER_COMPONENT(registry, FogConfig);
}

}  // namespace game
