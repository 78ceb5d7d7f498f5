/*
 * Keeps one app-open ad in a static pointer and swaps the banner out while that ad is on screen.
 * LoadAd drops the held ad and asks the client for another; the answer moves to the main thread,
 * stores the ad and registers its handlers. ShowAd hides the banner and shows the held ad, or
 * starts a load when none is ready. Closing brings the banner back and loads the next ad, which
 * closes the loop.
 */
#include "game/toolkit/sdk/admob/AppOpenAdController.h"

#include "engine/core/Debug.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/toolkit/sdk/admob/AdmobID.h"

namespace game {
namespace {

std::unique_ptr<AppOpenAdController>& instance() {
    static std::unique_ptr<AppOpenAdController> c;
    return c;
}

// The manager can be absent, in which case the banner request is simply skipped.
void showBanner() {
    if (AdmobManager* manager = AdmobManager::GetInstance()) manager->ShowBanner();
}

void hideBanner() {
    if (AdmobManager* manager = AdmobManager::GetInstance()) manager->HideBanner();
}

}  // namespace

AppOpenAdController* AppOpenAdController::Instance() {
    if (!instance()) instance() = std::make_unique<AppOpenAdController>();
    return instance().get();
}

void AppOpenAdController::ResetForTests() {
    instance().reset();
    // The ad is a static member, so it outlives the controller and has to be cleared separately.
    _appOpenAd.reset();
}

void AppOpenAdController::LoadAd() {
    if (!AdNetworks::CanRequestAds()) return;
    const auto& client = AdNetworks::admob();
    if (!client) return;
    if (_appOpenAd) DestroyAd();
    showBanner();
    engine::Debug::Log("Loading app open ad.");
    client->Load(services::AdFormat::AppOpen, AdmobID::appopenId_auto,
                 [](std::shared_ptr<services::FullScreenAd> ad, std::optional<services::AdError> error) {
                     AdNetworks::OnMainThread([ad, error] {
                         AppOpenAdController* self = Instance();
                         // A null ad without an error counts as a failure as well. The error is
                         // read only when it is present, and a failed load leaves no ad held
                         // because LoadAd dropped the old one first.
                         if (error || !ad) {
                             self->isAppOpenLoadedFailedOnStart = true;
                             engine::Debug::LogError(
                                 error ? "App open ad failed to load an ad with error : " + error->ToString()
                                       : std::string("Unexpected error: App open load event fired with null ad and "
                                                     "null error."));
                             return;
                         }
                         engine::Debug::Log("App open ad loaded with response : " + ad->GetResponseInfo());
                         _appOpenAd = ad;
                         self->registerHandlers(ad);
                         self->isShowingOpenAds = false;
                     });
                 });
}

bool AppOpenAdController::CanShowAd() {
    const bool can = _appOpenAd && _appOpenAd->CanShowAd();
    engine::Debug::Log(std::string("AppOpenAd CanShowAd()") + (can ? "True" : "False"));
    return can;
}

void AppOpenAdController::ShowAd() {
    if (!AdNetworks::CanRequestAds() || PlayerLocalData::IsRemoveAd()) return;
    if (!_appOpenAd || !_appOpenAd->CanShowAd()) {
        engine::Debug::LogError("App open ad is not ready yet.then to load");
        // The ad loaded here is not shown when it arrives; it waits for the next ShowAd call.
        LoadAd();
        return;
    }
    engine::Debug::Log("Showing app open ad.");
    hideBanner();
    // Set before Show because the close and failure handlers clear it.
    isShowingOpenAds = true;
    _appOpenAd->Show();
}

void AppOpenAdController::DestroyAd() {
    if (_appOpenAd) {
        engine::Debug::Log("Destroying app open ad.");
        _appOpenAd->Destroy();
        _appOpenAd.reset();
    }
    // Outside the condition, so the banner comes back even when no ad was held.
    showBanner();
}

// Starts from the events LoggedEvents supplies and replaces two of them, which is why both
// replacements write their own log line. The handlers capture no controller and look it up through
// Instance() when they run.
void AppOpenAdController::registerHandlers(const std::shared_ptr<services::FullScreenAd>& ad) {
    services::FullScreenAdEvents events = AdNetworks::LoggedEvents("App open ad");
    events.OnAdFullScreenContentClosed = [] {
        AdNetworks::OnMainThread([] {
            AppOpenAdController* self = Instance();
            self->isShowingOpenAds = false;
            engine::Debug::Log("App open ad full screen content closed.");
            showBanner();
            self->LoadAd();
        });
    };
    // A failed showing restores the banner but loads nothing; the next ShowAd starts a load if the
    // held ad cannot be shown.
    events.OnAdFullScreenContentFailed = [](services::AdError error) {
        AdNetworks::OnMainThread([error] {
            showBanner();
            Instance()->isShowingOpenAds = false;
            engine::Debug::LogError("App open ad failed to open full screen content with error : " + error.ToString());
        });
    };
    ad->SetEvents(std::move(events));
}

}  // namespace game
