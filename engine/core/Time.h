#pragma once
// Frame time as the game sees it. Headless runs advance it by a fixed frame time and never read the
// wall clock; the desktop backend feeds real frame times.

#include <cstdint>

namespace engine {

class Time {
public:
    /// Seconds of the current frame, scaled; inside a fixed step the fixed step length.
    static float deltaTime();
    static float unscaledDeltaTime();
    /// Game seconds since start (scaled), at the start of this frame.
    static float time();
    static float unscaledTime();
    /// Seconds since start, unscaled; the frame clock's total in headless runs.
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    static void set_timeScale(float scale);
    static float fixedDeltaTime();
    static void set_fixedDeltaTime(float seconds);
    static float fixedTime();
    /// Longest scaled frame that fixed steps catch up on (the rest is dropped).
    static float maximumDeltaTime();
    static uint64_t frameCount();
    static bool inFixedTimeStep();

private:
    friend class Engine;
};

}  // namespace engine
