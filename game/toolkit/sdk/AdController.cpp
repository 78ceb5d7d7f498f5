/*
 * Routes ad requests to whichever network can serve them and runs the timers around them. A
 * rewarded request goes to the test source if one is set, then the primary network's rewarded
 * video, then its interstitial, then the second network; an interstitial request must first pass
 * the removed-ads and pacing checks. Update drives the rest: it advances the pacing clock that
 * _ShowInterstitialAd reads and resets, pokes the banner watchdog and starts connectivity checks,
 * whose answers in onNetworkChecked set the next interval and the failure count.
 */
#include "game/toolkit/sdk/AdController.h"

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/network/NetworkChecker.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/toolkit/sdk/PelmoAdManager.h"
#include "game/toolkit/sdk/admob/AppOpenAdController.h"
#include "game/toolkit/sdk/admob/BannerViewController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// A function-local static, so it exists from first use whatever the initialisation order. While it
// is empty it tests false in _ShowRewardAd and the networks are used.
AdController::RewardedVideoSource& videoSource() {
    static AdController::RewardedVideoSource source;
    return source;
}

// Seconds of real time: Update ignores a frame longer than kLongFrame, and pokes the banner
// watchdog once more than kBannerPokeInterval has built up.
constexpr float kLongFrame = 1.0f;
constexpr float kBannerPokeInterval = 3.0f;

}  // namespace

void AdController::Init() {
    engine::Debug::Log("AdController Init");
    // GetInstance must find this object, because the static RequestRewardAd answers "no video"
    // without it.
    SetInstance(this);
    initialized_ = true;
}

void AdController::Release() {
    engine::Debug::Log("AdController Release");
    initialized_ = false;
}

void AdController::rewardEvent(const std::string& name) const {
    // An empty second label is left out of the event altogether instead of being sent as an empty
    // value.
    if (!EventKey2.empty()) OurGameAnalysis::Event(name, EventKey1, EventKey2);
    else OurGameAnalysis::Event(name, EventKey1);
}

void AdController::_ShowRewardAd(AdCallback action, const std::string& msg, const std::string& msg2) {
    // Stored as well as passed on: the test source and the second network answer through this
    // field, so they reach the callback of the latest request, while the primary network answers
    // the `action` captured for its own request.
    actionRewardFun = action;
    EventKey1 = msg;
    EventKey2 = msg2;
    const engine::Ref<AdController> self(this);

    if (const RewardedVideoSource& source = videoSource()) {
        source([self](bool watched) {
            AdController* controller = self.get();
            if (controller && controller->actionRewardFun)
                controller->actionRewardFun(watched, watched ? AdType::Admob : AdType::OurAd);
        });
        return;
    }

    // The primary network's completion may come on another thread: the answer and its event are
    // posted to the main thread.
    auto primaryDone = [self, action](const char* event) {
        // Builds the completion handler for one primary-network format, with `event` naming the
        // analytics event. The callback hears both outcomes, but only a success is reported, with
        // the labels the fields hold when the handler runs.
        return [self, action, event](bool success) {
            Loom::QueueOnMainThread([self, action, event, success] {
                if (action) action(success, AdType::Admob);
                AdController* controller = self.get();
                if (success && controller) controller->rewardEvent(event);
            });
        };
    };
    AdmobManager* admob = AdmobManager::GetInstance();
    if (admob && admob->IsAdRewardReceive()) {
        admob->ShowRewardedAd(primaryDone("AdMobRewardAdShowComplete"));
        return;
    }
    // With no rewarded video ready, a loaded interstitial stands in for it, reported under its own
    // event name so the two can be told apart in analytics.
    if (admob && admob->IsLoadInterstitial()) {
        admob->ShowRewardedAdWithInterstitial(primaryDone("AdMobInterRewardAdShowComplete"));
        return;
    }
    PelmoAdManager* pelmo = PelmoAdManager::GetInstance();
    if (pelmo && !pelmo->isCachingReward) {
        if (!pelmo->isCacheRewardFinish) {
            UIManager::Instance()->ShowTip("The AD is loading!", 1.5f);
            if (action) action(false, AdType::OurAd);
        }
        rewardEvent("AdMobRewardAdShowFail");
        pelmo->ShowRewardedAd([self](bool success) {
            AdController* controller = self.get();
            if (!controller) return;
            if (success) controller->rewardEvent("PelmoAdRewardAdShowComplete");
            if (controller->actionRewardFun) controller->actionRewardFun(success, AdType::PelmoAd);
        });
        return;
    }
    if (action) action(false, AdType::OurAd);
}

void AdController::_ShowInterstitialAd(AdCallback action) {
    if (PlayerLocalData::IsRemoveAd()) {
        engine::Debug::Log("interstitial: ads are removed");
        // Removed ads count as success, so a caller waiting to continue goes on as if an ad had
        // been shown. The pacing clock is left alone.
        if (action) action(true, AdType::Admob);
        return;
    }
    // The clock starts at 100, and 100 < 100 is false, so the first request passes. After a reset,
    // a request 40 s later is refused with "40 s since the last one".
    if (deltaInterstitialTime < kInterstitialInterval) {
        engine::Debug::Log("interstitial: " + std::to_string(static_cast<int>(deltaInterstitialTime)) +
                           " s since the last one, too soon");
        if (action) action(false, AdType::OurAd);
        return;
    }
    // Reset before a network is chosen, so a request that passes here starts a new 100 s wait even
    // when neither network has an ad to show.
    deltaInterstitialTime = 0;
    AdmobManager* admob = AdmobManager::GetInstance();
    if (admob && admob->IsLoadInterstitial()) {
        admob->ShowInterstitial(nullptr);
        // Answered right after the show is requested, not when the ad closes: the null callback
        // means no completion is awaited.
        if (action) action(true, AdType::Admob);
        return;
    }
    PelmoAdManager* pelmo = PelmoAdManager::GetInstance();
    if (pelmo && !pelmo->isCachingInterstitial) {
        if (pelmo->isCacheInterstitialFinish) {
            pelmo->ShowInterstitialAd(nullptr);
            if (action) action(true, AdType::PelmoAd);
            OurGameAnalysis::Event("_ShowInterstitialAdShow");
        } else {
            // Nothing cached: the second network only starts a load, and nothing was shown.
            if (action) action(false, AdType::OurAd);
            pelmo->ShowInterstitialAd(nullptr);
        }
        return;
    }
    if (action) action(false, AdType::OurAd);
}

bool AdController::IsInterstitialLoaded() {
    AdmobManager* admob = AdmobManager::GetInstance();
    if (admob && admob->IsLoadInterstitial()) return true;
    PelmoAdManager* pelmo = PelmoAdManager::GetInstance();
    return pelmo && pelmo->isCacheInterstitialFinish;
}

bool AdController::IsAppOpenAdCanShow() { return AppOpenAdController::Instance()->CanShowAd(); }

// Wider than its name: a ready interstitial from either network is enough, even with no app-open
// ad.
bool AdController::AppOpenAdCanShow() { return IsInterstitialLoaded() || IsAppOpenAdCanShow(); }

void AdController::Update() {
    // The networks' answers reach the game through the dispatcher: it exists from the first frame
    // (the services start before the game plays, when it cannot be made yet).
    Loom::Initialize();
    const float real = engine::Time::unscaledDeltaTime();
    // A frame of over a second, such as after a stall, is dropped whole: none of the timers below
    // advance.
    if (real > kLongFrame) return;
    const float game = engine::Time::deltaTime();
    passTime += game;
    // Real time keeps the banner watchdog running when the game's time scale is zero; the
    // connectivity and interstitial clocks use game time and stop with it.
    checkBannerDeltaTime += real;
    if (checkBannerDeltaTime > kBannerPokeInterval) {
        checkBannerDeltaTime = 0;
        BannerViewController::Instance()->CheckBannerLastLoaded();
    }
    deltaInterstitialTime += game;
    // The interval starts at 0, so the first check starts as soon as any game time has passed.
    if (passTime > deltaNetworkCheckTime) {
        passTime = 0;
        // A provisional 30 s until the answer arrives, when onNetworkChecked replaces it with 60
        // or 10.
        deltaNetworkCheckTime = 30;
        const engine::Ref<AdController> self(this);
        // The handler goes through the reference, so an answer that arrives after the controller
        // is gone is dropped.
        StartCoroutine(NetworkChecker::CheckGoogleConnectivity([self](bool connected) {
            if (AdController* controller = self.get()) controller->onNetworkChecked(connected);
        }));
        // The panel asks the player to connect so that ads can load; a build without ad networks has
        // none to load.
        if (networkFailedTimes >= 3 && AdNetworks::AnyNetwork() && !IsInterstitialLoaded())
            UIManager::Instance()->ShowPanel(UIManager::CHECKNETPANEL, false);
    }
}

void AdController::onNetworkChecked(bool connected) {
    if (connected) {
        // A good connection is checked again after 60 s, a failed one after 10 s. One success
        // clears the count, so the three failures that raise the panel in Update must be
        // consecutive.
        deltaNetworkCheckTime = 60;
        networkFailedTimes = 0;
        UIManager::Instance()->HidePanel(UIManager::CHECKNETPANEL, false);
    } else {
        deltaNetworkCheckTime = 10;
        ++networkFailedTimes;
    }
}

// Passing an empty source hands rewarded requests back to the networks.
void AdController::SetRewardedVideoSource(RewardedVideoSource source) { videoSource() = std::move(source); }

void AdController::RequestRewardAd(AdCallback action, const std::string& msg) {
    if (AdController* controller = GetInstance()) {
        controller->_ShowRewardAd(std::move(action), msg, "");
        return;
    }
    engine::Debug::Log("rewarded video " + msg + ": no ad service");
    if (action) action(false, AdType::OurAd);
}

}  // namespace game
