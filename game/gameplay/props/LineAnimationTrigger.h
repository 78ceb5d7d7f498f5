#pragma once
// Starts the scripted line when the player's line reaches it and stops (and maybe hides) the
// scripted line when that one reaches it.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace game {

class LineAnimation;

class LineAnimationTrigger : public engine::MonoBehaviour {
public:
    /// The scripted line it controls.
    engine::Ref<game::LineAnimation> LineAnimation;
    /// (0, 0, 0) starts the scripted line heading (0, 0, 0); anything else heading (0, 90, 0).
    engine::Vector3 LineDir{0, 0, 0};
    /// Hide the scripted line and its trail when it reaches this trigger.
    bool HideLine = false;

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
