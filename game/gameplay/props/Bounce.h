#pragma once
// Decoration: up to 60 of the object's children, picked at random, hop in place for ever, each
// at its own pace.

#include "engine/core/MonoBehaviour.h"
#include "engine/tween/Tween.h"

namespace game {

class Bounce : public engine::MonoBehaviour {
public:
    /// Most children that bounce; the rest stand still.
    static constexpr int kMaxBouncers = 60;

    /// Height of each hop, local units.
    float jumpPower = 1.0f;
    /// The last hop tween started (each new one replaced the one before).
    engine::TweenPtr tween;

    void Start() override;
    /// Stops the tween held in `tween`.
    void OnDisable() override;
};

}  // namespace game
