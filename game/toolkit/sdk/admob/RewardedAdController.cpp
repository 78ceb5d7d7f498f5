/*
 * Runs a rewarded video through a load, show and close cycle. RequestRewardedAd sets the in-flight
 * flag and LoadAd asks the client for an ad; the answer, passed through AdNetworks::OnMainThread,
 * stores the ad and attaches its handlers. Showing clears the reward flag, the reward event sets
 * it, and the close handler passes it to the stored completion before requesting the next ad. The
 * held ad, both flags and the completion are static, so the callbacks capture no controller and
 * look up Instance() when they run.
 */
#include "game/toolkit/sdk/admob/RewardedAdController.h"

#include <cstdio>

#include "engine/core/Debug.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/admob/AdmobID.h"

namespace game {
namespace {

std::unique_ptr<RewardedAdController>& instance() {
    static std::unique_ptr<RewardedAdController> c;
    return c;
}

std::string boolText(bool b) { return b ? "True" : "False"; }

std::string amountText(double amount) {
    // %g keeps six significant digits and drops trailing zeros, so 10.0 reads "10" and 0.5 reads
    // "0.5"; even a form such as "-1.23457e-308" fits the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%g", amount);
    return text;
}

}  // namespace

RewardedAdController* RewardedAdController::Instance() {
    if (!instance()) instance() = std::make_unique<RewardedAdController>();
    return instance().get();
}

void RewardedAdController::ResetForTests() {
    instance().reset();
    _rewardedAd.reset();
    isCachingReward = false;
    isRewarded = false;
    ShowVideoRewardFun = nullptr;
}

void RewardedAdController::RequestRewardedAd() {
    if (isCachingReward || !AdNetworks::CanRequestAds()) return;
    isCachingReward = true;
    LoadAd();
}

void RewardedAdController::LoadAd() {
    if (!AdNetworks::CanRequestAds()) return;
    const auto& client = AdNetworks::admob();
    if (!client) {
        // Without this reset, a request made while there is no client would leave the flag set,
        // and RequestRewardedAd would return early from then on.
        isCachingReward = false;
        return;
    }
    // The old ad goes before the new one is requested, so until the load succeeds ShowRewardedAd
    // returns false.
    if (_rewardedAd) {
        engine::Debug::Log("Destroying rewarded ad.");
        _rewardedAd->Destroy();
        _rewardedAd.reset();
    }
    engine::Debug::Log("Loading rewarded ad.");
    client->Load(
        services::AdFormat::Rewarded, AdmobID::rewardId_auto,
        [](std::shared_ptr<services::FullScreenAd> ad, std::optional<services::AdError> error) {
            AdNetworks::OnMainThread([ad, error] {
                RewardedAdController* self = Instance();
                // Cleared ahead of the error and null checks, so a failed load also lets the next
                // RequestRewardedAd through; nothing here retries by itself.
                isCachingReward = false;
                self->isShowingRewardAds = false;
                if (error) {
                    engine::Debug::LogError("Rewarded ad failed to load an ad with error : " + error->ToString());
                    return;
                }
                if (!ad) {
                    engine::Debug::LogError("Unexpected error: Rewarded load event fired with null ad and null error.");
                    return;
                }
                engine::Debug::Log("Rewarded ad loaded with response : " + ad->GetResponseInfo());
                _rewardedAd = ad;
                self->registerHandlers(ad);
            });
        });
}

bool RewardedAdController::IsRewardAdsRecievedAndLoad() {
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        engine::Debug::Log("admob reward is recieved>>>>>true");
        return true;
    }
    engine::Debug::Log("admob reward is recieved>>>>>false");
    // The load finishes later through its callback, so this call still answers false and the
    // caller has to ask again.
    LoadAd();
    return false;
}

bool RewardedAdController::ShowRewardedAd(std::function<void(bool)> callback) {
    // Checked before the callback is stored, so a refused call leaves an earlier completion in
    // place.
    if (!_rewardedAd || !_rewardedAd->CanShowAd()) return false;
    ShowVideoRewardFun = std::move(callback);
    ShowAd();
    return true;
}

void RewardedAdController::ShowAd() {
    if (!_rewardedAd || !_rewardedAd->CanShowAd()) {
        engine::Debug::LogError("Rewarded ad is not ready yet.");
        return;
    }
    // Cleared for each showing: if the last video earned its reward and this one is closed early,
    // the completion gets false.
    isRewarded = false;
    isShowingRewardAds = true;
    engine::Debug::Log("Showing rewarded ad.>>>>>>>>>>>>>>>>>>");
    _rewardedAd->Show([](services::Reward reward) {
        AdNetworks::OnMainThread([reward] {
            engine::Debug::Log("Rewarded ad granted a reward: " + amountText(reward.amount) + " " + reward.type);
            isRewarded = true;
        });
    });
}

void RewardedAdController::DestroyAd() {
    if (!_rewardedAd) return;
    engine::Debug::Log("Destroying rewarded ad.");
    _rewardedAd->Destroy();
    _rewardedAd.reset();
}

void RewardedAdController::registerHandlers(const std::shared_ptr<services::FullScreenAd>& ad) {
    services::FullScreenAdEvents events = AdNetworks::LoggedEvents("Rewarded ad");
    events.OnAdFullScreenContentClosed = [] {
        AdNetworks::OnMainThread([] {
            RewardedAdController* self = Instance();
            self->isShowingRewardAds = false;
            engine::Debug::Log("Rewarded ad full screen content closed.");
            engine::Debug::Log("admob reward on rewarded : " + boolText(isRewarded));
            isCachingReward = false;
            if (ShowVideoRewardFun) {
                // Taken first: the completion may ask for the next video.
                std::function<void(bool)> done = std::move(ShowVideoRewardFun);
                // A moved-from std::function has an unspecified value, so it is emptied
                // explicitly, and before the call, so that a completion stored by done is not
                // wiped.
                ShowVideoRewardFun = nullptr;
                done(isRewarded);
            }
            // If done has already requested a load, isCachingReward is set and this call returns
            // without starting a second one.
            self->RequestRewardedAd();
        });
    };
    events.OnAdFullScreenContentFailed = [](services::AdError error) {
        AdNetworks::OnMainThread([error] {
            Instance()->isShowingRewardAds = false;
            engine::Debug::LogError("Rewarded ad failed to open full screen content with error : " + error.ToString());
        });
    };
    ad->SetEvents(std::move(events));
}

}  // namespace game
