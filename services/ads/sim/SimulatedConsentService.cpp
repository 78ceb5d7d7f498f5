/*
 * Plays a consent flow in which the update decides whether a form is needed and the form's answer
 * decides whether ads may be requested. Both steps answer through the clock, and the form step
 * reads the need at call time, so it belongs after the update's answer. A pending answer is
 * dropped, callback included, once the service is gone.
 */
#include "services/ads/sim/SimulatedConsentService.h"

namespace services {

SimulatedConsentService::SimulatedConsentService(std::shared_ptr<AdSimulationClock> clock, SimulatedAdSettings s)
    : settings(std::move(s)), clock_(std::move(clock)) {
    // A remembered answer keeps later updates from requiring a form.
    if (settings.consentRemembered) {
        answered_ = true;
        canRequestAds_ = settings.consentGranted;
    }
}

void SimulatedConsentService::Update(bool, Completion onComplete) {
    const bool fails = settings.consentUpdateFails;
    clock_->Schedule(settings.loadLatency, [weak = weak_from_this(), fails, onComplete = std::move(onComplete)] {
        auto self = weak.lock();
        if (!self) return;
        if (fails) {
            if (onComplete) onComplete(std::string("Consent information could not be updated: no network."));
            return;
        }
        self->required_ = !self->answered_;
        if (onComplete) onComplete(std::nullopt);
    });
}

void SimulatedConsentService::LoadAndShowConsentFormIfRequired(Completion onDismissed) {
    const bool grant = settings.consentGranted;
    const bool show = required_;
    if (show) ++formsShown_;
    clock_->Schedule(show ? settings.loadLatency : 0.0f,
                     [weak = weak_from_this(), show, grant, onDismissed = std::move(onDismissed)] {
                         auto self = weak.lock();
                         if (!self) return;
                         if (show) {
                             // The state settles before the callback runs, so the callback can
                             // read CanRequestAds() at once.
                             self->canRequestAds_ = grant;
                             self->answered_ = true;
                             self->required_ = false;
                         }
                         if (onDismissed) onDismissed(std::nullopt);
                     });
}

}  // namespace services
