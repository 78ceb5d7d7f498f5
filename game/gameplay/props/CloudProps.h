#pragma once
// Decoration: the object floats up and down for ever, starting after 0, 1 or 2 seconds so that
// neighbouring clouds do not move in step.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"

namespace game {

class CloudProps : public engine::MonoBehaviour {
public:
    /// Height of the float, local units.
    float Range = 1.0f;

    void Start() override;

private:
    engine::Routine floatAfterDelay();
};

}  // namespace game
