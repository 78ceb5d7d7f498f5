#pragma once
// The primary network's rewarded video: loads one with the unit id of AdmobID, keeps it, shows it
// with a completion that says whether the reward was earned, and loads the next after each close.
// Paid impressions go to analytics. The client's answers are handled on the main thread.

#include <functional>
#include <memory>

#include "services/ads/AdmobClient.h"

namespace game {

class RewardedAdController {
public:
    /// The controller, made on first use. Main thread.
    static RewardedAdController* Instance();

    /// The loaded rewarded ad, or none.
    static inline std::shared_ptr<services::FullScreenAd> _rewardedAd;
    /// A gated load has been asked for and has not completed.
    static inline bool isCachingReward = false;
    /// The reward was earned during the current showing.
    static inline bool isRewarded = false;
    /// Completion of the current showing: called with isRewarded when the ad closes.
    static inline std::function<void(bool)> ShowVideoRewardFun;
    /// The ad is on screen.
    bool isShowingRewardAds = false;

    /// Loads unless a gated load is in flight or consent does not allow ads.
    void RequestRewardedAd();
    /// Loads now (dropping a held ad) when consent allows ads.
    void LoadAd();
    /// Whether an ad is ready; when none is, starts another load.
    bool IsRewardAdsRecievedAndLoad();
    /// Shows the held ad with `callback` as its completion; false (callback not kept) when none is ready.
    bool ShowRewardedAd(std::function<void(bool)> callback);
    void ShowAd();
    void DestroyAd();

    /// Back to a fresh process's state (tests).
    static void ResetForTests();

private:
    void registerHandlers(const std::shared_ptr<services::FullScreenAd>& ad);
};

}  // namespace game
