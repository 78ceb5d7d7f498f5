#pragma once
// The primary network's app-open ad: loaded at start and after each close, shown when the game comes
// back to the foreground (AdmobManager decides when). The banner is hidden while it is on screen.
// Paid impressions go to analytics. The client's answers are handled on the main thread.

#include <memory>

#include "services/ads/AdmobClient.h"

namespace game {

class AppOpenAdController {
public:
    /// The controller, made on first use. Main thread.
    static AppOpenAdController* Instance();

    static inline std::shared_ptr<services::FullScreenAd> _appOpenAd;
    /// The ad is on screen.
    bool isShowingOpenAds = false;
    /// A load of this format has failed since start (never cleared; the loading scene reads it).
    bool isAppOpenLoadedFailedOnStart = false;

    /// Loads now when consent allows ads; shows the banner on the way.
    void LoadAd();
    /// Whether an ad is ready.
    bool CanShowAd();
    /// Shows the held ad (loads one when none is ready); nothing when consent forbids or ads are removed.
    void ShowAd();
    void DestroyAd();

    /// Back to a fresh process's state (tests).
    static void ResetForTests();

private:
    void registerHandlers(const std::shared_ptr<services::FullScreenAd>& ad);
};

}  // namespace game
