#pragma once
// The simulated networks' full-screen ad. In a window it is drawn over everything for a few seconds
// (a title, a countdown and a close button; a rewarded video closed before the countdown ends is not
// watched to the end); without one it stays open for the configured seconds of the simulation clock.

#include <functional>
#include <memory>
#include <string>

#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdSettings.h"

namespace services {

/// Opens a full-screen ad titled `title`. `onEnd(watchedToEnd)` runs on the clock's callback thread
/// when it closes. Main thread.
void PresentSimulatedAd(const std::shared_ptr<AdSimulationClock>& clock, const SimulatedAdSettings& settings,
                        const std::string& title, std::function<void(bool watchedToEnd)> onEnd);

}  // namespace services
