#pragma once
// The second ad network's manager, a toolkit service on the root object: starts the network's
// client, keeps one rewarded video and one interstitial loaded, shows them on request and reports
// whether a rewarded video was watched to the end. The client's answers are handled on the main
// thread.

#include <functional>
#include <memory>
#include <string>

#include "game/toolkit/common/Singleton.h"
#include "services/ads/PelmoAdsClient.h"

namespace game {

class PelmoAdManager : public Singleton<PelmoAdManager> {
public:
    std::string gameID;
    /// Initialisation has been started.
    bool isInit = false;
    std::string InterstitialID;
    std::string RewardedAdID;
    /// A rewarded load is in flight / a rewarded ad is loaded.
    bool isCachingReward = false, isCacheRewardFinish = false;
    /// The same for the interstitial.
    bool isCachingInterstitial = false, isCacheInterstitialFinish = false;
    /// A rewarded video / an interstitial is on screen.
    bool isShowingRewardAds = false, isShowingInterstitialAds = false;
    /// The completions given with the last show requests.
    std::function<void(bool)> ShowVideoRewardFun, ShowInterstitialFun;

    /// Starts the client (once, from SDKManager); nothing on a platform the client does not support.
    void Init() override;
    /// Stops the service at quit.
    void Release() override;
    /// True between Init and Release (also where the client did not start).
    bool IsInitialized() const { return started_ && !released_; }

    /// Loads placement `type` unless a rewarded load is in flight or one is loaded.
    void RequestRewardedAd(const std::string& type);
    /// Loads placement `type` unless an interstitial load is in flight or one is loaded.
    void RequestInterstitial(const std::string& type);
    /// Shows the rewarded video; `callback(true)` once it has been watched to the end.
    void ShowRewardedAd(std::function<void(bool)> callback);
    /// Shows the interstitial (nothing when ads are removed); `callback(true)` once it completes.
    void ShowInterstitialAd(std::function<void(bool)> callback);

    // The client's answers (on the main thread).
    void OnInitializationComplete();
    void OnInitializationFailed(const std::string& error, const std::string& message);
    void OnPelmoAdsAdLoaded(const std::string& placementId);
    void OnPelmoAdsFailedToLoad(const std::string& placementId, const std::string& error, const std::string& message);
    void OnPelmoAdsShowFailure(const std::string& placementId, const std::string& error, const std::string& message);
    void OnPelmoAdsShowStart(const std::string& placementId);
    void OnPelmoAdsShowClick(const std::string& placementId);
    void OnPelmoAdsShowComplete(const std::string& placementId, services::PelmoShowCompletionState state);

private:
    std::shared_ptr<services::PelmoAdsListener> listener();

    bool started_ = false;
    bool released_ = false;
    std::shared_ptr<services::PelmoAdsListener> listener_;
};

}  // namespace game
