#pragma once
// The ad network clients the game talks to: the primary network's client and its consent service,
// and the second network's client. The application hands them over before the toolkit's services
// start; a client left empty is a network the game does without (its managers then load nothing).
// Main thread.

#include <functional>
#include <memory>
#include <string>

#include "services/ads/AdmobClient.h"
#include "services/ads/ConsentService.h"
#include "services/ads/PelmoAdsClient.h"

namespace game {

class AdNetworks {
public:
    struct Clients {
        std::shared_ptr<services::AdmobClient> admob;
        std::shared_ptr<services::ConsentService> consent;
        std::shared_ptr<services::PelmoAdsClient> pelmo;
    };

    /// Replaces the clients (empty: none).
    static void Set(Clients clients);
    static const std::shared_ptr<services::AdmobClient>& admob();
    static const std::shared_ptr<services::ConsentService>& consent();
    static const std::shared_ptr<services::PelmoAdsClient>& pelmo();

    /// At least one network's client is wired in.
    static bool AnyNetwork();
    /// The consent service allows ads to be requested (false without one).
    static bool CanRequestAds();

    /// Runs `action` on the main thread through the dispatcher. The clients answer on threads of
    /// their own; every answer the game acts on goes through here first.
    static void OnMainThread(std::function<void()> action);

    /// The handlers every full-screen format sets alike, each run on the main thread: the paid
    /// report logged ("`format` paid 2500 USD.") and handed to analytics, the impression, the click
    /// and the opening logged. The caller adds its own closed and failed handlers.
    static services::FullScreenAdEvents LoggedEvents(const std::string& format);
};

}  // namespace game
