#pragma once
// The primary network's banner at the bottom of the screen: one view, created with the adaptive size
// for the screen's width, shown and hidden on request, and recreated by a watchdog when no load has
// succeeded for TIMEOUT. Paid impressions go to analytics. The client's answers are handled on the
// main thread.

#include <cstdint>
#include <memory>

#include "services/ads/AdmobClient.h"

namespace game {

class BannerViewController {
public:
    /// The controller, made on first use (its watchdog counts from then). Main thread.
    static BannerViewController* Instance();
    BannerViewController();

    static inline std::shared_ptr<services::BannerView> _bannerView;
    /// The banner is (meant to be) visible.
    bool isBannerShow = false;
    /// Device time (ms since the epoch, TimeUtil) of the last successful load or watchdog reload.
    int64_t lastSuccessLoaded = 0;
    /// Watchdog limit, milliseconds.
    static constexpr int64_t TIMEOUT = 100 * 1000;

    /// Creates the view when there is none and loads it, when consent allows ads.
    void LoadAd();
    /// Shows the view (loads one when there is none), when consent allows ads.
    void ShowAd();
    void HideBanner();
    void DestroyAd();
    /// A view exists.
    bool IsBannerLoaded() const;
    /// The view's height in pixels, 0 without one.
    float ReturnBannerHight() const;
    /// Recreates the view when no load has succeeded for TIMEOUT (called every few seconds).
    void CheckBannerLastLoaded();

    /// Back to a fresh process's state (tests).
    static void ResetForTests();

private:
    void createBannerView();
};

}  // namespace game
