#pragma once
// A jump pad: a line that runs into it is faced the pad's way and thrown upwards; it flies in an
// arc and lands under the line's own rules.

#include "engine/core/MonoBehaviour.h"

namespace game {

class JumpTrigger : public engine::MonoBehaviour {
public:
    /// Upward velocity given to the line, units per second.
    float JumpPower = 0.0f;
    /// Heading (Y angle, degrees) the line must have while it jumps.
    float JumpRotate = 0.0f;

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
