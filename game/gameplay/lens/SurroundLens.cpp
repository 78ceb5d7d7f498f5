/*
 * Binds two orbit settings to their level-file names; the component has no behaviour.
 */
#include "game/gameplay/lens/SurroundLens.h"

#include "engine/reflect/ComponentRegistry.h"

namespace game {

CADENZO_COMPONENT(SurroundLens, "SurroundLens") {
    field("SurroundSpeed", &SurroundLens::SurroundSpeed);
    field("SurroundEndAngle", &SurroundLens::SurroundEndAngle);
}

}  // namespace game
