#pragma once
// The ad pacing facade: which ad to show when, and the reward callbacks. A toolkit service, made,
// started and released by SDKManager on the root object.
//
// No ad network is wired in yet: a rewarded-video request goes to the configured video source and,
// while none is configured, is answered at once with (false, OurAd), "no video", which every offer
// handles as a failed or cancelled video.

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
    /// Shows a rewarded video and reports whether it was watched to the end.
    using RewardedVideoSource = std::function<void(std::function<void(bool watched)> done)>;

    /// The latest rewarded-video callback.
    AdCallback actionRewardFun;
    /// The analytics labels of the latest rewarded request.
    std::string EventKey1, EventKey2;

    /// Starts the service (once, from SDKManager) and makes it the instance.
    void Init() override;
    /// Stops the service at quit.
    void Release() override;

    /// True between Init and Release.
    bool IsInitialized() const { return initialized_; }

    /// Asks for a rewarded video; `action` gets (true, Admob) when it was watched, else (false, OurAd).
    /// `msg` is the offer's analytics label, `msg2` an optional second one.
    void _ShowRewardAd(AdCallback action, const std::string& msg, const std::string& msg2);

    /// Asks for an interstitial; `action` gets (false, OurAd) while no ad network is wired in.
    void _ShowInterstitialAd(AdCallback action);

    /// Where rewarded videos come from (an ad network; tests and tools plug in their own). Empty: none.
    static void SetRewardedVideoSource(RewardedVideoSource source);

    /// Asks the facade when it exists; without one the answer is "no video" at once.
    static void RequestRewardAd(AdCallback action, const std::string& msg);

private:
    bool initialized_ = false;
};

}  // namespace game
