#pragma once
// A stand-in for the primary ad network's client: loads answer after the configured latency with an
// ad or an error, shows open, report an impression and its paid value, grant a rewarded video's
// reward when it is watched to the end, and close; everything is answered on the simulation clock's
// callback thread. The application-state notifier relays the engine's pause and resume.

#include <map>
#include <memory>
#include <mutex>

#include "engine/core/GameObject.h"
#include "services/ads/AdmobClient.h"
#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdSettings.h"

namespace services {

class SimulatedAdmobClient : public AdmobClient, public std::enable_shared_from_this<SimulatedAdmobClient> {
public:
    explicit SimulatedAdmobClient(std::shared_ptr<AdSimulationClock> clock, SimulatedAdSettings settings = {});

    /// Main thread; a change applies to the calls that follow.
    SimulatedAdSettings settings;

    void Initialize(InitCompletion onComplete) override;
    /// Main thread: the engine's pause and resume are relayed to `listener` from then on.
    void SetAppStateListener(std::function<void(AppState)> listener) override;
    void Load(AdFormat format, const std::string& unitId, LoadCompletion onComplete) override;
    AdSize PortraitAnchoredAdaptiveBannerSize(int widthDp) const override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size, AdPosition position) override;
    float DeviceScale() const override { return settings.deviceScale; }

    /// The application went to the background or came back: the listener hears it on the callback thread.
    void NotifyAppState(AppState state);

    /// Loads asked for so far, per format (banner loads and refreshes under `bannerLoads`).
    int loads(AdFormat format) const;
    int bannerLoads() const;
    /// Full-screen ads opened so far.
    int shows() const;
    /// A banner view exists and is shown.
    bool bannerVisible() const;

    /// What the views and ads use (shared so that a pending answer outlives neither).
    const std::shared_ptr<AdSimulationClock>& clock() const { return clock_; }
    /// Decides the answer of the next load now: empty when it fills, else its error. Main thread.
    std::optional<AdError> nextLoadError();
    void countBannerLoad();
    void countShow();
    void setBannerVisible(bool visible);

private:
    std::shared_ptr<AdSimulationClock> clock_;
    mutable std::mutex lock_;
    std::function<void(AppState)> appStateListener_;
    engine::Ref<engine::GameObject> relay_;
    std::map<AdFormat, int> loads_;
    int bannerLoads_ = 0;
    int shows_ = 0;
    bool bannerVisible_ = false;
    int serial_ = 0;
};

}  // namespace services
