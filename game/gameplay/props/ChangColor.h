#pragma once
// A level piece that fades its own colour when something passes through it; the game manager
// snaps it back after a death unless the level designer wants the new colour to stay.

#include <memory>

#include "engine/core/Routine.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "game/gameplay/LevelPiece.h"

namespace game {

class ChangColor : public LevelPiece {
public:
    /// Colour to fade to.
    engine::Color newColor{};
    /// Seconds of the fade.
    float Duration = 2.0f;
    /// Seconds to wait before the fade starts.
    float Delay = 0.0f;
    /// True: `reset` restores `oldColor`; false: `reset` leaves the piece as it is.
    bool NoReset = true;

    /// The piece's own copy of its renderer's material (made at start).
    std::shared_ptr<engine::Material> material;
    /// That material's colour at start.
    engine::Color oldColor{};
    /// Set when the piece fired, cleared by `reset`.
    bool IsConver = false;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// With `NoReset`, back to `oldColor` at once; a fade still running goes on.
    void reset() override;

private:
    engine::Routine fade();
};

}  // namespace game
