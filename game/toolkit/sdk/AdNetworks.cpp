/*
 * Holds the process-wide set of ad clients and the helpers that bring their answers to the main
 * thread. Set replaces the whole set at once, and the accessors return references into it, so a
 * caller that must keep a client across a later Set needs its own copy of the shared pointer.
 */
#include "game/toolkit/sdk/AdNetworks.h"

#include "engine/core/Debug.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/tools/Loom.h"

namespace game {
namespace {

AdNetworks::Clients& clients() {
    static AdNetworks::Clients c;
    return c;
}

}  // namespace

void AdNetworks::Set(Clients c) { clients() = std::move(c); }
const std::shared_ptr<services::AdmobClient>& AdNetworks::admob() { return clients().admob; }
const std::shared_ptr<services::ConsentService>& AdNetworks::consent() { return clients().consent; }
const std::shared_ptr<services::PelmoAdsClient>& AdNetworks::pelmo() { return clients().pelmo; }

// The consent service does not count: without a network client there is nothing to load.
bool AdNetworks::AnyNetwork() { return clients().admob || clients().pelmo; }

bool AdNetworks::CanRequestAds() {
    const auto& service = clients().consent;
    return service && service->CanRequestAds();
}

void AdNetworks::OnMainThread(std::function<void()> action) { Loom::QueueOnMainThread(std::move(action)); }

// The handlers capture `format` by value, since they run long after this call has returned.
services::FullScreenAdEvents AdNetworks::LoggedEvents(const std::string& format) {
    services::FullScreenAdEvents events;
    events.OnAdPaid = [format](services::AdValue value) {
        OnMainThread([format, value] {
            engine::Debug::Log(format + " paid " + std::to_string(value.valueMicros) + " " + value.currencyCode + ".");
            OurGameAnalysis::AdOnpaidEvent(value.currencyCode, value.valueMicros);
        });
    };
    events.OnAdImpressionRecorded = [format] {
        OnMainThread([format] { engine::Debug::Log(format + " recorded an impression."); });
    };
    events.OnAdClicked = [format] { OnMainThread([format] { engine::Debug::Log(format + " was clicked."); }); };
    events.OnAdFullScreenContentOpened = [format] {
        OnMainThread([format] { engine::Debug::Log(format + " full screen content opened."); });
    };
    return events;
}

}  // namespace game
