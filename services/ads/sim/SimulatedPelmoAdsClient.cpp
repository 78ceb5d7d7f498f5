/*
 * Keeps a stock of ready ads per placement: a successful load adds one and a show takes one away.
 * A load's scripted failure is chosen when it is asked for, but whether the client is initialised
 * is checked when the load answers. The counts and the flag are shared by callers and callbacks,
 * so one mutex guards them. Initialisation and load answers are dropped when the client is gone,
 * while a show's answers hold only the listener.
 */
#include "services/ads/sim/SimulatedPelmoAdsClient.h"

#include "services/ads/sim/SimulatedAdScreen.h"

namespace services {

SimulatedPelmoAdsClient::SimulatedPelmoAdsClient(std::shared_ptr<AdSimulationClock> clock, SimulatedAdSettings s)
    : settings(std::move(s)), clock_(std::move(clock)) {}

void SimulatedPelmoAdsClient::Initialize(const std::string& gameId, bool, std::shared_ptr<PelmoAdsListener> listener) {
    // Fixed at call time, so a later change of settings does not alter a pending answer.
    const bool fails = settings.initFails || !settings.supported;
    {
        std::lock_guard<std::mutex> g(lock_);
        gameId_ = gameId;
    }
    clock_->Schedule(settings.loadLatency, [weak = weak_from_this(), fails, listener] {
        auto self = weak.lock();
        if (!self) return;
        if (fails) {
            if (listener) listener->OnInitializationFailed("INTERNAL_ERROR", "The simulated network did not start.");
            return;
        }
        {
            std::lock_guard<std::mutex> g(self->lock_);
            self->initialized_ = true;
        }
        if (listener) listener->OnInitializationComplete();
    });
}

void SimulatedPelmoAdsClient::Load(const std::string& placementId, std::shared_ptr<PelmoAdsListener> listener) {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++loads_[placementId];
    }
    std::string error;
    std::string message;
    // Scripted failures are used up before the fill setting counts: with failedLoads 2 and fill
    // false, the first two loads give NETWORK_ERROR and the third NO_FILL.
    if (settings.failedLoads > 0) {
        --settings.failedLoads;
        error = "NETWORK_ERROR";
        message = "The simulated network did not answer.";
    } else if (!settings.fill) {
        error = "NO_FILL";
        message = "No ad to fill " + placementId + ".";
    }
    clock_->Schedule(settings.loadLatency, [weak = weak_from_this(), placementId, listener, error, message] {
        auto self = weak.lock();
        if (!self) return;
        std::string why = error;
        std::string text = message;
        {
            std::lock_guard<std::mutex> g(self->lock_);
            // An error chosen at the call wins over NOT_INITIALIZED. Checking here lets a load
            // asked for early succeed if initialisation has finished by the time it answers.
            if (!self->initialized_ && why.empty()) {
                why = "NOT_INITIALIZED";
                text = "The client has not been initialised.";
            }
            if (why.empty()) ++self->loaded_[placementId];
        }
        // The lock is released by now: the mutex is not recursive, and a listener may call back
        // into this client.
        if (!listener) return;
        if (why.empty()) listener->OnPelmoAdsAdLoaded(placementId);
        else listener->OnPelmoAdsFailedToLoad(placementId, why, text);
    });
}

void SimulatedPelmoAdsClient::Show(const std::string& placementId, std::shared_ptr<PelmoAdsListener> listener) {
    bool ready = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        auto it = loaded_.find(placementId);
        // An ad whose load is still in flight is not ready.
        ready = it != loaded_.end() && it->second > 0 && !settings.failToShow;
        // The check and the decrement share one hold of the lock, so two shows cannot take the
        // same ad: with one ready, the second gets NOT_READY. With failToShow the stock stays
        // untouched.
        if (ready) {
            --it->second;
            ++shows_[placementId];
        }
    }
    if (!listener) return;
    if (!ready) {
        const std::string error = settings.failToShow ? "INTERNAL_ERROR" : "NOT_READY";
        clock_->Schedule(0, [listener, placementId, error] {
            listener->OnPelmoAdsShowFailure(placementId, error, "No ad ready for " + placementId + ".");
        });
        return;
    }
    clock_->Schedule(0, [listener, placementId] { listener->OnPelmoAdsShowStart(placementId); });
    // The kind of ad comes from the placement id alone: "Rewarded" anywhere in it, in that exact
    // case, means video.
    const bool video = placementId.find("Rewarded") != std::string::npos;
    PresentSimulatedAd(clock_, settings, video ? "Simulated video ad" : "Simulated interstitial ad",
                       [listener, placementId](bool watchedToEnd) {
                           listener->OnPelmoAdsShowComplete(placementId, watchedToEnd
                                                                             ? PelmoShowCompletionState::Completed
                                                                             : PelmoShowCompletionState::Skipped);
                       });
}

int SimulatedPelmoAdsClient::loads(const std::string& placementId) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = loads_.find(placementId);
    return it == loads_.end() ? 0 : it->second;
}

int SimulatedPelmoAdsClient::shows(const std::string& placementId) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = shows_.find(placementId);
    return it == shows_.end() ? 0 : it->second;
}

std::string SimulatedPelmoAdsClient::gameId() const {
    std::lock_guard<std::mutex> g(lock_);
    return gameId_;
}

}  // namespace services
