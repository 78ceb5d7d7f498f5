#pragma once
// A piece of a level that a run sets in motion and a revive puts back: the common base of level
// triggers and colour props, so that the game manager can return every fired piece to its stored
// state without knowing the kinds of pieces a level holds.

#include "engine/core/MonoBehaviour.h"

namespace game {

class LevelPiece : public engine::MonoBehaviour {
public:
    /// Returns the piece to the state it had before it fired (position, rotation, colour, flags).
    virtual void reset() = 0;
};

}  // namespace game
