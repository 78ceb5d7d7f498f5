#pragma once
// The ad pacing facade: the one entry point through which panels ask for ads. It chooses, at each
// request, which network serves it (the primary network through AdmobManager, else the second
// through PelmoAdManager), paces interstitials with a minimum interval, reports rewarded videos to
// analytics, and in its per-frame tick runs the periodic connectivity check (raising the
// check-network panel after repeated failures) and pokes the banner watchdog. A toolkit service,
// made, started and released by SDKManager on the root object.

#include <cstdint>
#include <functional>
#include <string>

#include "game/toolkit/common/Singleton.h"

namespace game {

/// The source that served, or failed to serve, an ad request.
enum class AdType : int32_t { Admob = 0, PelmoAd = 1, OurAd = 2 };

class AdController : public Singleton<AdController> {
public:
    using AdCallback = std::function<void(bool success, AdType type)>;
    /// Tests of the panels: shows a rewarded video in place of the networks and reports whether it
    /// was watched to the end.
    using RewardedVideoSource = std::function<void(std::function<void(bool watched)> done)>;

    /// Minimum game time between two interstitials that pass the gate, seconds.
    static constexpr float kInterstitialInterval = 100.0f;

    /// The latest rewarded-video callback; the second network's completion calls this field.
    AdCallback actionRewardFun;
    /// The analytics labels of the latest rewarded request.
    std::string EventKey1, EventKey2;
    /// Game time since the last connectivity check was started.
    float passTime = 0;
    /// Game time since the last interstitial request that passed the pacing gate (the first passes).
    float deltaInterstitialTime = kInterstitialInterval;
    /// Interval to wait before the next connectivity check.
    float deltaNetworkCheckTime = 0;
    /// Consecutive failed connectivity checks.
    int32_t networkFailedTimes = 0;
    /// Real time since the banner watchdog was last poked.
    float checkBannerDeltaTime = 0;

    /// Starts the service (once, from SDKManager) and makes it the instance.
    void Init() override;
    /// Stops the service at quit.
    void Release() override;
    /// True between Init and Release.
    bool IsInitialized() const { return initialized_; }

    /// Asks for a rewarded video: `action` gets (true, source) when it was watched to the end, else
    /// (false, source); `msg` is the offer's analytics label, `msg2` an optional second one.
    void _ShowRewardAd(AdCallback action, const std::string& msg, const std::string& msg2);
    /// Asks for an interstitial, paced; `action` gets whether one was shown (or ads are removed).
    void _ShowInterstitialAd(AdCallback action);
    /// An interstitial is ready at the primary network (asking starts a load) or cached at the second.
    bool IsInterstitialLoaded();
    /// The app-open ad is ready.
    bool IsAppOpenAdCanShow();
    bool AppOpenAdCanShow();

    void Update() override;

    /// Tests of the panels: where rewarded videos come from instead of the networks (empty: the networks).
    static void SetRewardedVideoSource(RewardedVideoSource source);
    /// Asks the facade when it exists; without one the answer is "no video" at once.
    static void RequestRewardAd(AdCallback action, const std::string& msg);

private:
    void rewardEvent(const std::string& name) const;
    void onNetworkChecked(bool connected);

    bool initialized_ = false;
};

}  // namespace game
