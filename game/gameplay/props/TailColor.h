#pragma once
// Recolours the line and its trail when something passes through it, for the default look only
// (skin 0); other skins keep their own colours.

#include "engine/core/MonoBehaviour.h"
#include "engine/math/Color.h"

namespace game {

class TailColor : public engine::MonoBehaviour {
public:
    /// New colour of the line and its trail.
    engine::Color color{};

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
