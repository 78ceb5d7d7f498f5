/*
 * Times a frame loop by keeping a due time that moves on one period per call to Pace: an early
 * call waits for it, a late one returns at once and the waits after it get shorter.
 */
#include "platform/sdl/FramePacer.h"

#include <chrono>
#include <thread>

namespace platform {

FramePacer::FramePacer() : FramePacer(&FramePacer::SteadySeconds, &FramePacer::PreciseWait) {}

FramePacer::FramePacer(Clock clock, Wait wait) : clock_(std::move(clock)), wait_(std::move(wait)) {}

double FramePacer::SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void FramePacer::PreciseWait(double seconds) {
    if (seconds <= 0.0) return;
    const double until = SteadySeconds() + seconds;
    constexpr double kSpin = 0.001;
    if (seconds > kSpin) std::this_thread::sleep_for(std::chrono::duration<double>(seconds - kSpin));
    while (SteadySeconds() < until) std::this_thread::yield();
}

void FramePacer::Restart() { started_ = false; }

double FramePacer::Pace(int framesPerSecond) {
    double now = clock_();
    if (!started_) {
        started_ = true;
        due_ = now;
        lastReturn_ = now;
        return 0.0;
    }
    if (framesPerSecond > 0) {
        const double period = 1.0 / framesPerSecond;
        // At 50 frames per second the period is 0.02. With due_ at 1.00, a call at 1.01 moves it
        // to 1.02 and waits 0.01; a call at 1.05 is 0.03 late, so due_ becomes 1.05.
        due_ += period;
        if (now - due_ > period) {
            due_ = now;  // too far behind: start again from here rather than rush frames out
        } else if (due_ > now) {
            wait_(due_ - now);
            now = clock_();
        }
    } else {
        due_ = now;
    }
    const double dt = now - lastReturn_;
    lastReturn_ = now;
    return dt;
}

}  // namespace platform
