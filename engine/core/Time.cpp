/*
 * Exposes the one shared TimeState through static getters, some of which switch to fixed-step
 * values while a fixed step runs, and two setters that guard their input.
 */
#include "engine/core/Time.h"

#include "engine/core/detail/TimeState.h"

namespace engine {

namespace detail {
TimeState& timeState() {
    // Built on first use, so it is ready whichever caller comes first.
    static TimeState s;
    return s;
}
}  // namespace detail

using detail::timeState;

float Time::deltaTime() { return timeState().inFixedStep ? timeState().fixedDeltaTime : timeState().deltaTime; }
float Time::unscaledDeltaTime() { return timeState().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(timeState().inFixedStep ? timeState().fixedTime : timeState().time); }
float Time::unscaledTime() { return static_cast<float>(timeState().unscaledTime); }
// A float has 24 significant bits: past 262144 seconds, about three days, its steps are 1/32
// second. The double version below avoids that.
float Time::realtimeSinceStartup() { return static_cast<float>(timeState().realtime); }
double Time::realtimeSinceStartupAsDouble() { return timeState().realtime; }
float Time::timeScale() { return timeState().timeScale; }
// Negative scales become 0, so game time can stop but not run backwards.
void Time::set_timeScale(float scale) { timeState().timeScale = scale < 0 ? 0 : scale; }
float Time::fixedDeltaTime() { return timeState().fixedDeltaTime; }
void Time::set_fixedDeltaTime(float seconds) {
    // Zero and negative lengths are ignored and the previous step stays.
    if (seconds > 0) timeState().fixedDeltaTime = seconds;
}
float Time::fixedTime() { return static_cast<float>(timeState().fixedTime); }
float Time::maximumDeltaTime() { return timeState().maximumDeltaTime; }
uint64_t Time::frameCount() { return timeState().frameCount; }
bool Time::inFixedTimeStep() { return timeState().inFixedStep; }

}  // namespace engine
