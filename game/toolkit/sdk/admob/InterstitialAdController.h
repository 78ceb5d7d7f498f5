#pragma once
// The primary network's interstitial: loads one with the unit id of AdmobID, keeps it, shows it
// (also in place of a rewarded video, whose completion then reports true at the close), and loads the
// next after each close. Paid impressions go to analytics. The client's answers are handled on the
// main thread.

#include <functional>
#include <memory>

#include "services/ads/AdmobClient.h"

namespace game {

class InterstitialAdController {
public:
    /// The controller, made on first use. Main thread.
    static InterstitialAdController* Instance();

    static inline std::shared_ptr<services::FullScreenAd> _interstitialAd;
    /// A gated load has been asked for and has not completed.
    static inline bool isCachingInter = false;
    /// Completion of the current showing (true at the close).
    static inline std::function<void(bool)> ShowInterstitialRewardFun;
    /// The ad is on screen.
    bool isShowingInterstitialAds = false;

    /// Loads when consent allows ads and no gated load is in flight.
    void RequestInterstitial();
    /// Loads now, dropping a held ad.
    void LoadAd();
    /// Whether an ad is ready; when none is, asks for one (RequestInterstitial).
    bool IsLoadInterstitial();
    /// Whether an ad is ready, without loading.
    bool CanShowAd();
    /// Shows the held ad with `callback` as its completion; false (and a load asked for) when none is ready.
    bool ShowInterstitial(std::function<void(bool)> callback);
    /// Shows the held ad in place of a rewarded video; nothing when none is ready.
    void ShowRewardedAdWithInterstitial(std::function<void(bool)> callback);
    void ShowAd();
    void DestroyAd();

    /// Back to a fresh process's state (tests).
    static void ResetForTests();

private:
    void registerHandlers(const std::shared_ptr<services::FullScreenAd>& ad);
};

}  // namespace game
