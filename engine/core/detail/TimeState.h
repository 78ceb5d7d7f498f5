#pragma once
// The frame clock's state, written by the frame loop and read through Time.

#include <cstdint>

namespace engine::detail {

struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    double realtime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    float maximumDeltaTime = 1.0f / 3.0f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

TimeState& timeState();

}  // namespace engine::detail
