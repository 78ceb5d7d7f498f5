#pragma once
// The end trigger before the finish: from here the line runs on by itself, on its final heading,
// to the "Destination" collider.

#include "engine/core/MonoBehaviour.h"

namespace game {

class Endding : public engine::MonoBehaviour {
public:
    /// The line's final heading (Y angle, degrees).
    float endAngle = 0.0f;
    /// Stop the music when the line enters.
    bool stopMusic = false;

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
