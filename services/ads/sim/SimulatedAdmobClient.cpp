/*
 * Simulates the primary ad network: loads, shows and banners are answered by actions scheduled on
 * the shared simulation clock, with outcomes taken from the settings. The success or failure of a
 * load is decided when the call arrives, and only its delivery waits for the latency. Ads and
 * banner views hold the client weakly and do nothing once it is gone. Each carries a shared alive
 * flag that its pending actions test before they call a handler. The client also counts loads and
 * shows and keeps the banner's visibility, under its own mutex, because calls and answers come
 * from different threads.
 */
#include "services/ads/sim/SimulatedAdmobClient.h"

#include <algorithm>
#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "services/ads/sim/SimulatedAdScreen.h"

namespace services {
namespace {

const char* formatName(AdFormat format) {
    switch (format) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "app open";
    }
    return "ad";
}

class SimulatedFullScreenAd : public FullScreenAd {
public:
    SimulatedFullScreenAd(std::weak_ptr<SimulatedAdmobClient> client, AdFormat format, std::string response)
        : client_(std::move(client)), format_(format), response_(std::move(response)) {}

    bool CanShowAd() const override { return !shown_ && !destroyed_; }

    void Show(std::function<void(Reward)> onUserEarnedReward) override {
        FullScreenAdEvents events;
        {
            // The handlers are copied for this show, so a later SetEvents does not affect its
            // events, and they are called without the lock held.
            std::lock_guard<std::mutex> g(lock_);
            events = events_;
        }
        const std::shared_ptr<SimulatedAdmobClient> client = client_.lock();
        if (!client) return;
        const auto& clock = client->clock();
        const SimulatedAdSettings& s = client->settings;
        // A show refused through failToShow leaves shown_ false, so the same ad can still be shown
        // after the setting is turned off.
        if (!CanShowAd() || s.failToShow) {
            const AdError error{1, destroyed_ ? "The ad has been destroyed."
                                   : shown_   ? "The ad has already been shown."
                                              : "The ad could not be opened."};
            clock->Schedule(0, [alive = alive(), events, error] {
                if (*alive && events.OnAdFullScreenContentFailed) events.OnAdFullScreenContentFailed(error);
            });
            return;
        }
        shown_ = true;
        client->countShow();
        const AdValue paid{s.paidMicros, s.currency};
        // Scheduled before the ad is presented: even with showSeconds at 0, where both actions are
        // due at the same time, the lower sequence number makes the opening events come before the
        // closing one.
        clock->Schedule(0, [alive = alive(), events, paid] {
            if (!*alive) return;
            if (events.OnAdFullScreenContentOpened) events.OnAdFullScreenContentOpened();
            if (events.OnAdImpressionRecorded) events.OnAdImpressionRecorded();
            if (events.OnAdPaid) events.OnAdPaid(paid);
        });
        const bool rewarded = format_ == AdFormat::Rewarded;
        PresentSimulatedAd(clock, s, std::string("Simulated ") + formatName(format_) + " ad",
                           [alive = alive(), events, rewarded, onUserEarnedReward](bool watchedToEnd) {
                               if (!*alive) return;
                               // The reward comes before the closed event, so a receiver handling
                               // the close already knows whether the reward was earned.
                               if (rewarded && watchedToEnd && onUserEarnedReward) onUserEarnedReward({1, "reward"});
                               if (events.OnAdFullScreenContentClosed) events.OnAdFullScreenContentClosed();
                           });
    }

    // Pending actions share the flag, not the ad, so they can test it even after the ad object is
    // gone. Merely dropping an ad without Destroy leaves the flag true, and its remaining events
    // still arrive.
    void Destroy() override {
        *alive_ = false;
        destroyed_ = true;
    }
    std::string GetResponseInfo() const override { return response_; }
    void SetEvents(FullScreenAdEvents events) override {
        std::lock_guard<std::mutex> g(lock_);
        events_ = std::move(events);
    }

private:
    std::shared_ptr<std::atomic<bool>> alive() const { return alive_; }

    // Weak: an answer pending on the clock keeps its ad, and the client keeps the clock.
    std::weak_ptr<SimulatedAdmobClient> client_;
    AdFormat format_;
    std::string response_;
    std::mutex lock_;
    FullScreenAdEvents events_;
    std::atomic<bool> shown_{false};
    std::atomic<bool> destroyed_{false};
    // Read by pending answers: a destroyed ad sends nothing more.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

class SimulatedBannerView : public BannerView, public std::enable_shared_from_this<SimulatedBannerView> {
public:
    SimulatedBannerView(std::weak_ptr<SimulatedAdmobClient> client, std::string unitId, AdSize size)
        : client_(std::move(client)), unitId_(std::move(unitId)), size_(size) {}

    void LoadAd() override {
        auto client = client_.lock();
        if (!client || !*alive_) return;
        client->countBannerLoad();
        // Takes one of the failures counted in failedLoads, which banners and full-screen ads
        // share.
        const std::optional<AdError> error = client->nextLoadError();
        const SimulatedAdSettings& s = client->settings;
        // The values are copied here, so the callback thread does not read the settings when the
        // answer arrives.
        const Answer answer{AdValue{s.paidMicros, s.currency}, s.bannerRefreshSeconds};
        // Weak, so a pending answer or refresh does not keep a view alive that its owner has
        // dropped.
        std::weak_ptr<SimulatedBannerView> weak = weak_from_this();
        client->clock()->Schedule(s.loadLatency, [weak, error, answer] {
            auto self = weak.lock();
            if (!self || !*self->alive_) return;
            if (error) {
                if (auto failed = self->events().OnBannerAdLoadFailed) failed(*error);
                return;
            }
            self->filled(answer);
        });
    }
    void Show() override {
        hidden_ = false;
        setVisible(true);
    }
    void Hide() override {
        // Remembered apart from the visibility, so a load or refresh that arrives later does not
        // bring a hidden banner back.
        hidden_ = true;
        setVisible(false);
    }
    void Destroy() override {
        if (!*alive_) return;
        // Must come before the flag is cleared, since setVisible does nothing for a destroyed view
        // and the client would go on reporting a visible banner.
        setVisible(false);
        *alive_ = false;
    }
    float GetHeightInPixels() const override {
        auto client = client_.lock();
        // A loaded banner 60 units high at a scale of 2 gives 120 pixels.
        return loaded_ && client ? static_cast<float>(size_.height) * client->settings.deviceScale : 0.0f;
    }
    std::string GetResponseInfo() const override { return "simulated banner " + unitId_; }
    void SetEvents(BannerViewEvents events) override {
        std::lock_guard<std::mutex> g(lock_);
        events_ = std::move(events);
    }

private:
    // What a load passes on to its answer and to every refresh that follows; changing the settings
    // later does not reach refreshes already under way.
    struct Answer {
        AdValue paid;
        float refreshSeconds;
    };
    BannerViewEvents events() {
        std::lock_guard<std::mutex> g(lock_);
        return events_;
    }
    // The client keeps a single visibility flag for all its banner views, so the last view to
    // change it decides what bannerVisible returns.
    void setVisible(bool visible) {
        auto client = client_.lock();
        if (!client || !*alive_) return;
        client->setBannerVisible(visible);
    }
    // On the callback thread: a filled load reports its impression and paid value, and the view
    // refreshes itself (filled again) every refreshSeconds until it is destroyed.
    void filled(const Answer& answer) {
        loaded_ = true;
        // A loaded banner shows itself unless it has been hidden.
        if (!hidden_) setVisible(true);
        BannerViewEvents e = events();
        if (e.OnBannerAdLoaded) e.OnBannerAdLoaded();
        if (e.OnAdImpressionRecorded) e.OnAdImpressionRecorded();
        if (e.OnAdPaid) e.OnAdPaid(answer.paid);
        auto client = client_.lock();
        // An interval of zero must stop here: the next refresh would be due at once, inside the
        // same Advance, which would then never return.
        if (!client || answer.refreshSeconds <= 0) return;
        std::weak_ptr<SimulatedBannerView> weak = weak_from_this();
        // The interval counts from the clock's time when this runs. With 60 seconds, a fill at 10
        // sets the next for 70; one Advance from 10 to 160 runs that refresh once and sets the
        // following one for 220.
        client->clock()->Schedule(answer.refreshSeconds, [weak, answer] {
            auto self = weak.lock();
            if (self && *self->alive_) self->filled(answer);
        });
    }

    std::weak_ptr<SimulatedAdmobClient> client_;
    std::string unitId_;
    AdSize size_;
    std::mutex lock_;
    BannerViewEvents events_;
    std::atomic<bool> loaded_{false};
    std::atomic<bool> hidden_{false};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

/// Relays the engine's pause and resume (the window minimised and restored) to the client's
/// application-state notifier.
class SimulatedAppStateRelay : public engine::MonoBehaviour {
public:
    // Weak, because the relay's object is kept across scene loads and may outlast the client.
    std::weak_ptr<SimulatedAdmobClient> client;
    void OnApplicationPause(bool paused) override {
        if (auto c = client.lock()) c->NotifyAppState(paused ? AppState::Background : AppState::Foreground);
    }
};

}  // namespace

SimulatedAdmobClient::SimulatedAdmobClient(std::shared_ptr<AdSimulationClock> clock, SimulatedAdSettings s)
    : settings(std::move(s)), clock_(std::move(clock)) {}

void SimulatedAdmobClient::Initialize(InitCompletion onComplete) {
    if (!onComplete) return;
    clock_->Schedule(settings.loadLatency, [onComplete = std::move(onComplete)] {
        // Reports one adapter in state 1, initialised; this client has no failing initialisation.
        onComplete({{"SimulatedAdapter", 1}});
    });
}

void SimulatedAdmobClient::SetAppStateListener(std::function<void(AppState)> listener) {
    {
        std::lock_guard<std::mutex> g(lock_);
        appStateListener_ = std::move(listener);
    }
    // The relay object is made once; further calls only replace the listener.
    if (!relay_) {
        engine::GameObject* go = engine::GameObject::Create("SimulatedAppState");
        engine::Object::DontDestroyOnLoad(go);
        auto* relay = go->AddComponent<SimulatedAppStateRelay>();
        // Needs the client to be owned by a shared_ptr. Otherwise the weak pointer is empty and
        // the relay, like the ads and banners made here, finds no client.
        relay->client = weak_from_this();
        relay_ = engine::Ref<engine::GameObject>(go);
    }
}

void SimulatedAdmobClient::NotifyAppState(AppState state) {
    std::function<void(AppState)> listener;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Copied so that it is called without the lock; a listener replaced before the action runs
        // still receives this change.
        listener = appStateListener_;
    }
    if (listener) clock_->Schedule(0, [listener, state] { listener(state); });
}

// Counted network failures come before the fill setting. With failedLoads at 2 and fill false, two
// loads get code 2 and the following ones code 3.
std::optional<AdError> SimulatedAdmobClient::nextLoadError() {
    if (settings.failedLoads > 0) {
        --settings.failedLoads;
        return AdError{2, "Network error."};
    }
    if (!settings.fill) return AdError{3, "No fill."};
    return std::nullopt;
}

void SimulatedAdmobClient::Load(AdFormat format, const std::string& unitId, LoadCompletion onComplete) {
    int serial = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        ++loads_[format];
        // One serial runs across all formats and also counts loads that fail: a failed
        // interstitial followed by a filled rewarded ad gives the latter #2.
        serial = ++serial_;
    }
    const std::optional<AdError> error = nextLoadError();
    std::shared_ptr<FullScreenAd> ad;
    if (!error)
        ad = std::make_shared<SimulatedFullScreenAd>(
            weak_from_this(), format,
            std::string("simulated ") + formatName(format) + " " + unitId + " #" + std::to_string(serial));
    if (!onComplete) return;
    clock_->Schedule(settings.loadLatency,
                     [onComplete = std::move(onComplete), ad, error] { onComplete(error ? nullptr : ad, error); });
}

AdSize SimulatedAdmobClient::PortraitAnchoredAdaptiveBannerSize(int widthDp) const {
    const int width = std::max(0, widthDp);
    // Height is 15 percent of the width in whole units, held between 50 and 90: 360 wide gives 54,
    // 320 gives 48 raised to 50, and 800 gives 120 cut to 90.
    return {width, std::clamp(width * 15 / 100, 50, 90)};
}

// The position is ignored, since a simulated banner draws nothing and has only a visibility and a
// height.
std::shared_ptr<BannerView> SimulatedAdmobClient::CreateBannerView(const std::string& unitId, AdSize size, AdPosition) {
    return std::make_shared<SimulatedBannerView>(weak_from_this(), unitId, size);
}

int SimulatedAdmobClient::loads(AdFormat format) const {
    std::lock_guard<std::mutex> g(lock_);
    // Looked up with find, so asking about a format that was never loaded returns 0 without adding
    // an entry.
    auto it = loads_.find(format);
    return it == loads_.end() ? 0 : it->second;
}

int SimulatedAdmobClient::bannerLoads() const {
    std::lock_guard<std::mutex> g(lock_);
    return bannerLoads_;
}

int SimulatedAdmobClient::shows() const {
    std::lock_guard<std::mutex> g(lock_);
    return shows_;
}

bool SimulatedAdmobClient::bannerVisible() const {
    std::lock_guard<std::mutex> g(lock_);
    return bannerVisible_;
}

void SimulatedAdmobClient::countBannerLoad() {
    std::lock_guard<std::mutex> g(lock_);
    ++bannerLoads_;
}

void SimulatedAdmobClient::countShow() {
    std::lock_guard<std::mutex> g(lock_);
    ++shows_;
}

// Reached from Show, Hide and Destroy on the caller's thread and from a filled load on the
// callback thread, hence the lock.
void SimulatedAdmobClient::setBannerVisible(bool visible) {
    std::lock_guard<std::mutex> g(lock_);
    bannerVisible_ = visible;
}

}  // namespace services
