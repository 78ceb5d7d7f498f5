/*
 * Manages a single banner view from creation to replacement. LoadAd creates the view if needed,
 * sized from the screen width, and starts loading; a successful answer marks the banner visible
 * and records the time. ShowAd and HideBanner act on the existing view, with ShowAd falling back
 * to a load when there is none. CheckBannerLastLoaded compares the recorded time with the clock
 * and replaces a view that has gone too long without a successful load.
 */
#include "game/toolkit/sdk/admob/BannerViewController.h"

#include "engine/core/Debug.h"
#include "engine/render/Screen.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/admob/AdmobID.h"
#include "game/toolkit/tools/TimeUtil.h"

namespace game {
namespace {

std::unique_ptr<BannerViewController>& instance() {
    static std::unique_ptr<BannerViewController> c;
    return c;
}

void logOnMain(std::string line) {
    AdNetworks::OnMainThread([line = std::move(line)] { engine::Debug::Log(line); });
}

}  // namespace

BannerViewController* BannerViewController::Instance() {
    if (!instance()) instance() = std::make_unique<BannerViewController>();
    return instance().get();
}

// Starting at the current time gives the first load the full TIMEOUT; from 0, the first watchdog
// check would already find it expired.
BannerViewController::BannerViewController() : lastSuccessLoaded(TimeUtil::GetCurrentTime()) {}

void BannerViewController::ResetForTests() {
    instance().reset();
    _bannerView.reset();
}

void BannerViewController::LoadAd() {
    if (!AdNetworks::CanRequestAds() || !AdNetworks::admob()) return;
    // An existing view is kept and simply loads again, so its size and handlers are set once per
    // view.
    if (!_bannerView) createBannerView();
    engine::Debug::Log("Loading common banner ad.");
    _bannerView->LoadAd();
}

// Needs a client, which LoadAd has checked before calling.
void BannerViewController::createBannerView() {
    engine::Debug::Log("Creating banner view.");
    DestroyAd();
    const auto& client = AdNetworks::admob();
    // The screen has no cut-outs here: its safe area is the whole width.
    const int widthPixels = engine::Screen::width();
    // The ad size is asked for in density-independent units, so pixels are divided by the device
    // scale: 1080 pixels at 2.75 give 392.7, cut to 392. A scale of 0 or less is replaced by 1 to
    // keep the division valid.
    const float scale = client->DeviceScale() > 0 ? client->DeviceScale() : 1.0f;
    const services::AdSize size = client->PortraitAnchoredAdaptiveBannerSize(static_cast<int>(widthPixels / scale));
    _bannerView = client->CreateBannerView(AdmobID::bannerId_auto, size, services::AdPosition::Bottom);

    // Weak, because the view is given these handlers; a shared pointer inside them could make the
    // view keep itself alive.
    const std::weak_ptr<services::BannerView> view = _bannerView;
    services::BannerViewEvents events;
    events.OnBannerAdLoaded = [view] {
        AdNetworks::OnMainThread([view] {
            auto v = view.lock();
            // A late answer from a destroyed or replaced view is dropped, so it cannot mark the
            // banner visible or postpone the watchdog for the current view.
            if (!v || v != _bannerView) return;
            engine::Debug::Log("Banner view loaded an ad with response : " + v->GetResponseInfo());
            BannerViewController* self = Instance();
            self->isBannerShow = true;
            self->lastSuccessLoaded = TimeUtil::GetCurrentTime();
        });
    };
    events.OnBannerAdLoadFailed = [](services::AdError error) {
        AdNetworks::OnMainThread(
            [error] { engine::Debug::LogError("Banner view failed to load an ad with error : " + error.ToString()); });
    };
    events.OnAdPaid = [](services::AdValue value) {
        AdNetworks::OnMainThread([value] {
            engine::Debug::Log("Banner view paid " + std::to_string(value.valueMicros) + " " + value.currencyCode +
                               ".");
            // The amount is passed on in micros, undivided: 2500 with USD stands for 0.0025 USD.
            OurGameAnalysis::AdOnpaidEvent(value.currencyCode, value.valueMicros);
        });
    };
    events.OnAdImpressionRecorded = [] { logOnMain("Banner view recorded an impression."); };
    events.OnAdClicked = [] { logOnMain("Banner view was clicked."); };
    events.OnAdFullScreenContentOpened = [] { logOnMain("Banner view full screen content opened."); };
    events.OnAdFullScreenContentClosed = [] { logOnMain("Banner view full screen content closed."); };
    _bannerView->SetEvents(std::move(events));
    engine::Debug::Log("Banner view created.");
}

void BannerViewController::ShowAd() {
    if (!AdNetworks::CanRequestAds()) return;
    if (!_bannerView) {
        engine::Debug::Log("Banner View is null while show banner.");
        // isBannerShow is left alone here; it turns true when the load succeeds.
        LoadAd();
        return;
    }
    engine::Debug::Log("Showing banner view.");
    _bannerView->Show();
    isBannerShow = true;
}

void BannerViewController::HideBanner() {
    if (!isBannerShow || !_bannerView) return;
    _bannerView->Hide();
    isBannerShow = false;
}

void BannerViewController::DestroyAd() {
    if (!_bannerView) return;
    engine::Debug::Log("Destroying banner view.");
    _bannerView->Destroy();
    _bannerView.reset();
    isBannerShow = false;
}

// True from the moment the view is created, before any load has succeeded.
bool BannerViewController::IsBannerLoaded() const { return _bannerView != nullptr; }

float BannerViewController::ReturnBannerHight() const { return _bannerView ? _bannerView->GetHeightInPixels() : 0.0f; }

void BannerViewController::CheckBannerLastLoaded() {
    const int64_t now = TimeUtil::GetCurrentTime();
    // With a last success at 1,000,000 ms, a check at 1,099,999 returns and one at 1,100,000 goes
    // on to reload.
    if (lastSuccessLoaded + TIMEOUT > now) return;
    // Restarting the count gives the new view a full TIMEOUT; without it, each following check
    // would destroy the view again until a load succeeded.
    lastSuccessLoaded = now;
    DestroyAd();
    LoadAd();
}

}  // namespace game
