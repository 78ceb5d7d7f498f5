#pragma once
// The house ads: the maker's own full-screen ad for another of its games, as an interstitial or as a
// rewarded video, at most three of each kind counted per day. OurAdsManager decides whether one may
// show and opens the panel (AdsPanel), which plays it and reports the result. Counts and time stamps
// live in the preferences store.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {
class ComponentRegistry;
}

namespace game {

class OurAdsManager : public engine::MonoBehaviour {
public:
    /// Where the house-ad panel's template lies in the resources, for a manager given none.
    static constexpr const char* kPanelTemplatePath = "OurAds/AdsPanel/AdsPanel";

    /// The house-ad panel, instantiated on the first show (empty: the template at kPanelTemplatePath).
    engine::Ref<engine::GameObject> panelTemplate;
    /// The instantiated panel, reused afterwards.
    engine::Ref<engine::GameObject> panel;
    int32_t dailyWatchCount = 0;
    std::string lastDailyWatchOurAdsTime = "0";
    int32_t dailyInterstitialCount = 0;
    std::string lastDailyInterstitialOurAdsTime = "0";

    /// The manager; when none exists a scene object "OurAdsManager" is made with one, kept across
    /// scene loads.
    static OurAdsManager* Instance();

    /// Reads the counts and stamps from the preferences store.
    void Awake() override;
    void OnDestroy() override;

    /// Shows an interstitial house ad unless ads are removed or today's are used up; `callback(false)`
    /// at once when refused, else the panel's result.
    void ShowInterstitial(std::function<void(bool)> callback);
    /// Shows a rewarded house ad unless today's are used up (then `callback(false)` and the toast
    /// "The AD is loading!"); the panel reports whether it was watched to the end.
    void ShowRewardedAd(std::function<void(bool)> callback);
    /// Counts one more house ad of the kind today (stored).
    void UpdateDailyInterstitialOurAdsCount();
    void UpdateDailyWatchOurAdsCount();
    /// True while the panel exists and is active.
    bool IsAdShowing() const;
    /// The local date and time to the minute as the number yyyyMMddHHmm (from TimeUtil's clock).
    static int64_t GetCurrentTime();

private:
    /// The daily gate for one kind; true when a show may go ahead (its start stamp then stored).
    bool passGate(int32_t& count, std::string& stamp, const char* countKey, const char* stampKey);
    /// Makes (first time) and activates the panel, then starts it in `type`.
    void open(int32_t type, std::function<void(bool)> callback);
};

/// Registers the house-ad components (OurAdsManager, AdsPanel, AdFilm).
void RegisterHouseAdComponents(engine::ComponentRegistry& registry);

}  // namespace game
