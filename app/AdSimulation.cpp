#include "app/AdSimulation.h"

#include "engine/core/Debug.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdmobClient.h"
#include "services/ads/sim/SimulatedConsentService.h"
#include "services/ads/sim/SimulatedPelmoAdsClient.h"

namespace app {

// The destructor must stay below this definition: deleting through unique_ptr needs the complete
// type.
struct SimulatedAds::Parts {
    std::shared_ptr<services::AdSimulationClock> clock;
    std::shared_ptr<services::SimulatedAdmobClient> admob;
    std::shared_ptr<services::SimulatedConsentService> consent;
    std::shared_ptr<services::SimulatedPelmoAdsClient> pelmo;
};

SimulatedAds::~SimulatedAds() {
    // The game lets go first; the clock (and its thread) goes with the last client.
    game::AdNetworks::Set({});
}

std::unique_ptr<SimulatedAds> InstallSimulatedAds(const AdOptions& o, bool windowed) {
    std::string mode = o.mode;
    // A headless run with --videos cancelled gets "fill", since a video must load before it can be
    // closed.
    if (mode.empty()) mode = windowed || !o.videos.empty() ? "fill" : "none";
    if (mode == "none") {
        game::AdNetworks::Set({});
        return nullptr;
    }
    services::SimulatedAdSettings s;
    // With "nofill" the clients still exist and answer.
    s.fill = mode == "fill";
    s.loadLatency = o.latency;
    // Only the exact word "cancelled" turns this off, so empty means watched.
    s.watchToEnd = o.videos != "cancelled";
    s.consentGranted = o.consent != "denied";
    s.draw = windowed;

    auto ads = std::make_unique<SimulatedAds>();
    ads->parts = std::make_unique<SimulatedAds::Parts>();
    SimulatedAds::Parts& p = *ads->parts;
    p.clock = std::make_shared<services::AdSimulationClock>(true);
    p.admob = std::make_shared<services::SimulatedAdmobClient>(p.clock, s);
    p.consent = std::make_shared<services::SimulatedConsentService>(p.clock, s);
    p.pelmo = std::make_shared<services::SimulatedPelmoAdsClient>(p.clock, s);
    game::AdNetworks::Set({p.admob, p.consent, p.pelmo});
    engine::Debug::Log("simulated ad networks: " + mode + ", latency " + std::to_string(o.latency) + " s, consent " +
                       o.consent + (windowed ? ", drawn" : ""));
    return ads;
}

}  // namespace app
