#pragma once
// A stand-in for the second ad network's client: initialisation and loads answer after the
// configured latency, a loaded placement shows (start, then complete: completed when watched to the
// end, else skipped) and is used up; everything is answered on the simulation clock's callback thread.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "services/ads/PelmoAdsClient.h"
#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdSettings.h"

namespace services {

class SimulatedPelmoAdsClient : public PelmoAdsClient, public std::enable_shared_from_this<SimulatedPelmoAdsClient> {
public:
    explicit SimulatedPelmoAdsClient(std::shared_ptr<AdSimulationClock> clock, SimulatedAdSettings settings = {});

    /// Main thread; a change applies to the calls that follow.
    SimulatedAdSettings settings;

    bool IsSupported() const override { return settings.supported; }
    void Initialize(const std::string& gameId, bool testMode, std::shared_ptr<PelmoAdsListener> listener) override;
    void Load(const std::string& placementId, std::shared_ptr<PelmoAdsListener> listener) override;
    void Show(const std::string& placementId, std::shared_ptr<PelmoAdsListener> listener) override;

    /// Loads asked for so far for `placementId`, and shows opened.
    int loads(const std::string& placementId) const;
    int shows(const std::string& placementId) const;
    /// The game id given to Initialize (empty before).
    std::string gameId() const;

private:
    std::shared_ptr<AdSimulationClock> clock_;
    mutable std::mutex lock_;
    std::string gameId_;
    bool initialized_ = false;
    std::map<std::string, int> loaded_;  // ads ready per placement (set on the callback thread)
    std::map<std::string, int> loads_;
    std::map<std::string, int> shows_;
};

}  // namespace services
