#pragma once
// Holds a frame loop to a target rate: each frame is due one period after the previous one was,
// so short and long frames average out to the target. A loop that falls more than a period behind
// (a stall, a breakpoint, a slow load) starts counting afresh instead of racing to catch up.
// The clock and the wait are injectable so the timing can be checked without waiting.

#include <functional>

namespace platform {

class FramePacer {
public:
    /// Monotonic seconds.
    using Clock = std::function<double()>;
    /// Blocks for about the given seconds (never much longer).
    using Wait = std::function<void(double)>;

    /// The steady clock and a sleep that spins out its last millisecond.
    FramePacer();
    FramePacer(Clock clock, Wait wait);

    /// Waits until the next frame is due at `framesPerSecond` (no wait when it is not positive).
    /// Returns the real seconds since the previous call returned (0 on the first call).
    double Pace(int framesPerSecond);

    /// Forgets the schedule (the next Pace returns 0 and waits for nothing).
    void Restart();

    /// The default clock: monotonic seconds since an arbitrary start.
    static double SteadySeconds();
    /// The default wait: sleeps, then yields for the last millisecond, which sleeps overshoot.
    static void PreciseWait(double seconds);

private:
    Clock clock_;
    Wait wait_;
    bool started_ = false;
    double due_ = 0.0;
    double lastReturn_ = 0.0;
};

}  // namespace platform
