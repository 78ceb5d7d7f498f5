#include "game/gameplay/lens/SurroundLens.h"

#include "engine/scene/ComponentRegistry.h"

namespace game {

CADENZO_COMPONENT(SurroundLens, "SurroundLens") {
    field("SurroundSpeed", &SurroundLens::SurroundSpeed);
    field("SurroundEndAngle", &SurroundLens::SurroundEndAngle);
}

}  // namespace game
