#pragma once
// Decoration: the object flies by an offset and jumps back, again and again from the start, or
// once each time something passes through its volume.

#include "engine/core/MonoBehaviour.h"
#include "engine/math/Vector.h"

namespace game {

class FlightProps : public engine::MonoBehaviour {
public:
    /// Offset of one flight, local coordinates.
    engine::Vector3 AddPosition{};
    /// Seconds of one flight.
    float duration = 0.0f;
    /// Fly again and again from the start on.
    bool IsLoop = true;

    /// Local position at start: where every flight begins.
    engine::Vector3 pos{};

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    /// Back to `pos`, then one flight to `pos` + `AddPosition` at constant speed.
    void playFly();
    /// Back to `pos`.
    void FlyFinish();
};

}  // namespace game
