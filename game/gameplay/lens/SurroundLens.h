#pragma once
// Orbit settings a level may carry on a volume; orbits themselves are started by BaseLens.

#include "engine/core/MonoBehaviour.h"

namespace game {

class SurroundLens : public engine::MonoBehaviour {
public:
    /// Kept for the level's data; nothing reads it.
    float SurroundSpeed = 1.0f;
    /// Kept for the level's data; nothing reads it.
    float SurroundEndAngle = 0.0f;
};

}  // namespace game
