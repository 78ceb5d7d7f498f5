#pragma once
// The primary ad network's manager, a toolkit service on the root object: runs the consent flow,
// starts the network's client once consent allows ads, preloads the four formats once, shows the
// app-open ad when the game returns to the foreground, and forwards shows and queries to the format
// controllers. The banner is shown by the panel manager after each panel.

#include "engine/core/Routine.h"
#include "game/toolkit/common/Singleton.h"
#include "services/ads/AdmobClient.h"

#include <functional>
#include <optional>
#include <string>

namespace game {

class AdmobManager : public Singleton<AdmobManager> {
public:
    /// Whether the player accepted the terms, computed once in Init: gates banner loads and the
    /// app-open ad on returning to the foreground.
    static inline bool isAcceptProctol = false;
    /// Init has been called.
    bool isInit = false;
    /// The client's initialisation has been started.
    bool isAdmobInit = false;
    /// The one-time preload of all formats has been done.
    bool isAdsPreloaded = false;

    /// The consent flow and the start of the client (once, from SDKManager).
    void Init() override;
    /// Stops the service at quit.
    void Release() override;

    /// True between Init and Release.
    bool IsInitialized() const { return isInit && !released_; }

    /// Preloads the formats when consent allows ads (once per process).
    void ToAdmobPreloadAds();
    /// The client's application-state notifier: the app-open ad on returning to the foreground.
    void OnAppStateChanged(services::AppState state);

    void ShowBanner();
    void HideBanner();
    bool IsBannerLoaded();
    float ReturnBannerHight();
    /// Shows an interstitial (true and nothing shown when ads are removed); false when none is ready.
    bool ShowInterstitial(std::function<void(bool)> callback);
    /// Whether an interstitial is ready (asks for one when not).
    bool IsLoadInterstitial();
    bool ShowRewardedAd(std::function<void(bool)> callback);
    void ShowRewardedAdWithInterstitial(std::function<void(bool)> callback);
    /// Whether a rewarded video is ready (starts a load when not).
    bool IsAdRewardReceive();
    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardedAd();
    /// Waits `delayTime` seconds of game time, then RequestBanner.
    engine::Routine DelayRequestBanner(float delayTime);

    /// The consent service's answer to the information update.
    void OnConsentInfoUpdated(std::optional<std::string> consentError);

private:
    void initAdmob();
    void AdmobPreloadAds();

    bool released_ = false;
};

}  // namespace game
