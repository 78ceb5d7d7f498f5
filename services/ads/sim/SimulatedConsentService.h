#pragma once
// A stand-in for the consent service: on a first start (nothing remembered) the update says a form
// is required, and the form is answered as the settings say; answers come on the simulation clock's
// callback thread. Made with std::make_shared (pending answers hold it weakly).

#include <atomic>
#include <memory>

#include "services/ads/ConsentService.h"
#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdSettings.h"

namespace services {

class SimulatedConsentService : public ConsentService, public std::enable_shared_from_this<SimulatedConsentService> {
public:
    explicit SimulatedConsentService(std::shared_ptr<AdSimulationClock> clock, SimulatedAdSettings settings = {});

    /// Main thread; a change applies to the calls that follow.
    SimulatedAdSettings settings;

    void Update(bool tagForUnderAgeOfConsent, Completion onComplete) override;
    bool CanRequestAds() const override { return canRequestAds_; }
    void LoadAndShowConsentFormIfRequired(Completion onDismissed) override;

    /// Forms shown so far.
    int formsShown() const { return formsShown_; }

private:
    std::shared_ptr<AdSimulationClock> clock_;
    std::atomic<bool> canRequestAds_{false};
    std::atomic<bool> answered_{false};
    std::atomic<bool> required_{false};
    std::atomic<int> formsShown_{0};
};

}  // namespace services
