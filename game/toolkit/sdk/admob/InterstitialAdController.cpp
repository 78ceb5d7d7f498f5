/*
 * Holds one interstitial and the callback of its current showing, both in static members.
 * RequestInterstitial is the guarded way to load: a flag stays set until the client's answer
 * arrives, so repeated requests do not stack up. A successful answer stores the ad and registers
 * its handlers on the main thread. The show methods store the callback before showing, and the
 * close handler calls it with true and then requests the next ad.
 */
#include "game/toolkit/sdk/admob/InterstitialAdController.h"

#include "engine/core/Debug.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/admob/AdmobID.h"

namespace game {
namespace {

std::unique_ptr<InterstitialAdController>& instance() {
    static std::unique_ptr<InterstitialAdController> c;
    return c;
}

}  // namespace

InterstitialAdController* InterstitialAdController::Instance() {
    if (!instance()) instance() = std::make_unique<InterstitialAdController>();
    return instance().get();
}

// The ad, the loading flag and the callback are static and outlive the controller, so each is
// cleared by hand.
void InterstitialAdController::ResetForTests() {
    instance().reset();
    _interstitialAd.reset();
    isCachingInter = false;
    ShowInterstitialRewardFun = nullptr;
}

void InterstitialAdController::RequestInterstitial() {
    if (!AdNetworks::CanRequestAds() || isCachingInter) return;
    isShowingInterstitialAds = false;
    // Raised before LoadAd, which lowers it again at once when there is no client. Otherwise it
    // stays up until the load answer.
    isCachingInter = true;
    LoadAd();
}

// Does not look at consent or the loading flag itself; RequestInterstitial does that. The held ad
// is destroyed before the new load starts, so nothing is ready to show until the answer comes.
void InterstitialAdController::LoadAd() {
    const auto& client = AdNetworks::admob();
    if (!client) {
        isCachingInter = false;
        return;
    }
    if (_interstitialAd) {
        engine::Debug::Log("Destroying interstitial ad.");
        _interstitialAd->Destroy();
        _interstitialAd.reset();
    }
    engine::Debug::Log("Loading interstitial ad.");
    client->Load(
        services::AdFormat::Interstitial, AdmobID::interId_auto,
        [](std::shared_ptr<services::FullScreenAd> ad, std::optional<services::AdError> error) {
            AdNetworks::OnMainThread([ad, error] {
                // Cleared before the result is examined, since a failed load that left it set
                // would block every later RequestInterstitial.
                isCachingInter = false;
                if (error) {
                    engine::Debug::LogError("Interstitial ad failed to load an ad with error : " + error->ToString());
                    return;
                }
                if (!ad) {
                    engine::Debug::LogError(
                        "Unexpected error: Interstitial load event fired with null ad and null error.");
                    return;
                }
                _interstitialAd = ad;
                engine::Debug::Log("Interstitial ad load and now has value>>>>>>>>>>>>>>>>>>>");
                engine::Debug::Log("Interstitial ad loaded with response : " + ad->GetResponseInfo());
                Instance()->registerHandlers(ad);
            });
        });
}

// Can be polled: while a load is in flight, the request made here returns without starting
// another.
bool InterstitialAdController::IsLoadInterstitial() {
    if (_interstitialAd && _interstitialAd->CanShowAd()) return true;
    RequestInterstitial();
    return false;
}

bool InterstitialAdController::CanShowAd() {
    const bool can = _interstitialAd && _interstitialAd->CanShowAd();
    engine::Debug::Log(std::string("admob Interstitial >>>>>>>>> canshow ad:") + (can ? "True" : "False"));
    return can;
}

// When no ad is ready the callback is neither stored nor called, so the caller has to act on the
// false result.
bool InterstitialAdController::ShowInterstitial(std::function<void(bool)> callback) {
    if (!_interstitialAd || !_interstitialAd->CanShowAd()) {
        RequestInterstitial();
        engine::Debug::Log("插页广告还未加载");
        return false;
    }
    engine::Debug::Log("Start to show Interstitial>>>>>>>>>>>>>>>>");
    ShowInterstitialRewardFun = std::move(callback);
    ShowAd();
    return true;
}

// Returns without a load or a callback when nothing is ready, so check CanShowAd first if the
// caller depends on the completion.
void InterstitialAdController::ShowRewardedAdWithInterstitial(std::function<void(bool)> callback) {
    if (!CanShowAd()) return;
    ShowInterstitialRewardFun = std::move(callback);
    ShowAd();
}

void InterstitialAdController::ShowAd() {
    // Checked again because ShowAd is public and can be called without the two methods above.
    if (!_interstitialAd || !_interstitialAd->CanShowAd()) {
        engine::Debug::LogError("Interstitial ad is not ready yet.");
        return;
    }
    engine::Debug::Log("Showing interstitial ad.");
    isShowingInterstitialAds = true;
    _interstitialAd->Show();
}

void InterstitialAdController::DestroyAd() {
    if (!_interstitialAd) return;
    engine::Debug::Log("Destroying interstitial ad.");
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

void InterstitialAdController::registerHandlers(const std::shared_ptr<services::FullScreenAd>& ad) {
    services::FullScreenAdEvents events = AdNetworks::LoggedEvents("Interstitial ad");
    events.OnAdFullScreenContentClosed = [] {
        AdNetworks::OnMainThread([] {
            InterstitialAdController* self = Instance();
            self->isShowingInterstitialAds = false;
            if (ShowInterstitialRewardFun) {
                engine::Debug::Log("start to call callinterstitialFun>>>>>>>>>");
                // The callback is moved out and the member set to null before the call. A
                // moved-from std::function has an unspecified state, so the explicit null is what
                // keeps a later close without a callback from running this one again.
                std::function<void(bool)> done = std::move(ShowInterstitialRewardFun);
                ShowInterstitialRewardFun = nullptr;
                done(true);
            }
            // Runs after the callback. The load it starts first destroys the ad that has just
            // closed.
            self->RequestInterstitial();
            engine::Debug::Log("Interstitial ad full screen content closed.");
        });
    };
    // A failed showing clears the flag but requests nothing; the next load comes from a later
    // request or show call.
    events.OnAdFullScreenContentFailed = [](services::AdError error) {
        AdNetworks::OnMainThread([error] {
            Instance()->isShowingInterstitialAds = false;
            engine::Debug::LogError("Interstitial ad failed to open full screen content with error : " +
                                    error.ToString());
        });
    };
    ad->SetEvents(std::move(events));
}

}  // namespace game
