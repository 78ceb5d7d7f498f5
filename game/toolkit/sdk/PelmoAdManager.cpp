/*
 * Runs a rewarded and an interstitial placement of one ad client through a cycle of loading,
 * showing and loading again. Init starts the client, whose completion answer requests both
 * placements; a show request then asks for the next load itself. The client answers through a
 * listener that copies the arguments and hands them to the manager's handler of the same name on
 * the main thread. Two flags per placement tell idle, loading and loaded apart, and both requests
 * and shows are decided by them.
 */
#include "game/toolkit/sdk/PelmoAdManager.h"

#include "engine/core/Debug.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/pelmo/PelmoAdID.h"
#include "game/toolkit/tools/Loom.h"

namespace game {
namespace {

std::string boolText(bool b) { return b ? "True" : "False"; }

// Unknown leaves the switch and shares the final return, which also gives a text to a value
// outside the enumerators.
const char* stateText(services::PelmoShowCompletionState state) {
    switch (state) {
    case services::PelmoShowCompletionState::Completed: return "COMPLETED";
    case services::PelmoShowCompletionState::Skipped: return "SKIPPED";
    case services::PelmoShowCompletionState::Unknown: break;
    }
    return "UNKNOWN";
}

// The client calls on its own threads: each answer is handed to the manager on the main thread,
// and dropped once the manager is gone.
class MainThreadListener : public services::PelmoAdsListener {
public:
    explicit MainThreadListener(PelmoAdManager* manager) : manager_(manager) {}

    void OnInitializationComplete() override {
        post([](PelmoAdManager* m) { m->OnInitializationComplete(); });
    }
    void OnInitializationFailed(const std::string& error, const std::string& message) override {
        // The strings are captured by value because the body may run after the client's call has
        // returned, when the references would no longer be valid.
        post([error, message](PelmoAdManager* m) { m->OnInitializationFailed(error, message); });
    }
    void OnPelmoAdsAdLoaded(const std::string& placementId) override {
        post([placementId](PelmoAdManager* m) { m->OnPelmoAdsAdLoaded(placementId); });
    }
    void OnPelmoAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                const std::string& message) override {
        post([placementId, error, message](PelmoAdManager* m) {
            m->OnPelmoAdsFailedToLoad(placementId, error, message);
        });
    }
    void OnPelmoAdsShowFailure(const std::string& placementId, const std::string& error,
                               const std::string& message) override {
        post([placementId, error, message](PelmoAdManager* m) {
            m->OnPelmoAdsShowFailure(placementId, error, message);
        });
    }
    void OnPelmoAdsShowStart(const std::string& placementId) override {
        post([placementId](PelmoAdManager* m) { m->OnPelmoAdsShowStart(placementId); });
    }
    void OnPelmoAdsShowClick(const std::string& placementId) override {
        post([placementId](PelmoAdManager* m) { m->OnPelmoAdsShowClick(placementId); });
    }
    void OnPelmoAdsShowComplete(const std::string& placementId, services::PelmoShowCompletionState state) override {
        post([placementId, state](PelmoAdManager* m) { m->OnPelmoAdsShowComplete(placementId, state); });
    }

private:
    // Wraps a handler call for the main thread. The Ref is resolved when the body runs, not when
    // it is posted, so an answer still queued while the manager goes away is skipped.
    template <class F> void post(F body) {
        AdNetworks::OnMainThread([ref = manager_, body = std::move(body)] {
            if (PelmoAdManager* m = ref.get()) body(m);
        });
    }
    engine::Ref<PelmoAdManager> manager_;
};

}  // namespace

// Made on first use and then kept, so Initialize, Load and Show are all given the same listener
// object.
std::shared_ptr<services::PelmoAdsListener> PelmoAdManager::listener() {
    if (!listener_) listener_ = std::make_shared<MainThreadListener>(this);
    return listener_;
}

void PelmoAdManager::Init() {
    // Set ahead of both early returns, so IsInitialized is true even where the client is
    // unsupported. isInit stays false in that case, and a later Init tries the client again.
    started_ = true;
    if (isInit) return;
    engine::Debug::Log("PelmoAdManager Init");
    gameID = PelmoAdID::pelmoAdAndroidGameId;
    InterstitialID = PelmoAdID::pelmoAdInterstitialAndroid;
    RewardedAdID = PelmoAdID::pelmoAdRewardedAndroid;
    const auto& client = AdNetworks::pelmo();
    if (!client || !client->IsSupported()) return;
    Loom::Initialize();
    client->Initialize(gameID, false, listener());
    isInit = true;
}

// Only marks the service as ended, which turns IsInitialized false; the load flags, stored
// callbacks and listener stay as they are.
void PelmoAdManager::Release() {
    engine::Debug::Log("PelmoAdManager Release");
    released_ = true;
}

void PelmoAdManager::OnInitializationComplete() {
    engine::Debug::Log("PelmoAd initialization complete.");
    RequestRewardedAd(RewardedAdID);
    RequestInterstitial(InterstitialID);
}

void PelmoAdManager::OnInitializationFailed(const std::string& error, const std::string& message) {
    engine::Debug::LogError("PelmoAd initialization failed: " + error + " - " + message);
}

// The flags (isCachingReward, isCacheRewardFinish) go from (false, false) when idle to (true,
// false) while loading and (false, true) once loaded; a request passes only from idle. Pass
// RewardedAdID as `type`: the load answers are matched against it, so another placement's answer
// would not clear the loading flag.
void PelmoAdManager::RequestRewardedAd(const std::string& type) {
    if (isCachingReward || isCacheRewardFinish) return;
    const auto& client = AdNetworks::pelmo();
    if (!client) return;
    isCacheRewardFinish = false;
    isCachingReward = true;
    client->Load(type, listener());
}

// Follows the same three states with the interstitial's own flags, so the two placements load
// independently; `type` has to be InterstitialID for the same reason.
void PelmoAdManager::RequestInterstitial(const std::string& type) {
    if (isCachingInterstitial || isCacheInterstitialFinish) return;
    const auto& client = AdNetworks::pelmo();
    if (!client) return;
    isCacheInterstitialFinish = false;
    isCachingInterstitial = true;
    client->Load(type, listener());
}

void PelmoAdManager::OnPelmoAdsAdLoaded(const std::string& placementId) {
    engine::Debug::Log("PelmoAd loaded: " + placementId);
    if (placementId == RewardedAdID) {
        isCacheRewardFinish = true;
        isCachingReward = false;
    } else if (placementId == InterstitialID) {
        isCacheInterstitialFinish = true;
        isCachingInterstitial = false;
    }
}

// Returns the placement to idle without retrying. The next attempt comes with the next show call,
// whose closing request finds both flags false.
void PelmoAdManager::OnPelmoAdsFailedToLoad(const std::string& placementId, const std::string& error,
                                            const std::string& message) {
    engine::Debug::LogError("PelmoAd failed to load " + placementId + ": " + error + " - " + message);
    if (placementId == RewardedAdID) {
        isShowingRewardAds = false;
        isCacheRewardFinish = false;
        isCachingReward = false;
    } else if (placementId == InterstitialID) {
        isCacheInterstitialFinish = false;
        isCachingInterstitial = false;
        isShowingInterstitialAds = false;
    }
}

void PelmoAdManager::ShowRewardedAd(std::function<void(bool)> callback) {
    engine::Debug::Log("ShowRewardedAd:  isCachingReward: " + boolText(isCachingReward) +
                       " , isCacheRewardFinish: " + boolText(isCacheRewardFinish));
    const auto& client = AdNetworks::pelmo();
    if ((isCachingReward || isCacheRewardFinish) && client) {
        ShowVideoRewardFun = std::move(callback);
        isShowingRewardAds = true;
        client->Show(RewardedAdID, listener());
        // Both flags are cleared so that the request below passes its guard. From loaded (false,
        // true) they become (false, false), and the request then sets (true, false) and starts
        // loading the next video.
        isCacheRewardFinish = false;
        isCachingReward = false;
    } else {
        isShowingRewardAds = false;
    }
    RequestRewardedAd(RewardedAdID);
}

void PelmoAdManager::ShowInterstitialAd(std::function<void(bool)> callback) {
    // With ads removed this returns before the closing request too, so no interstitial is shown or
    // loaded from here and the callback is not kept.
    if (PlayerLocalData::IsRemoveAd()) return;
    const auto& client = AdNetworks::pelmo();
    if ((isCachingInterstitial || isCacheInterstitialFinish) && client) {
        ShowInterstitialFun = std::move(callback);
        isShowingInterstitialAds = true;
        client->Show(InterstitialID, listener());
        isCachingInterstitial = false;
        isCacheInterstitialFinish = false;
    }
    RequestInterstitial(InterstitialID);
}

void PelmoAdManager::OnPelmoAdsShowFailure(const std::string& placementId, const std::string& error,
                                           const std::string& message) {
    engine::Debug::LogError("PelmoAd show failure " + placementId + ": " + error + " - " + message);
}

void PelmoAdManager::OnPelmoAdsShowStart(const std::string& placementId) {
    engine::Debug::Log("PelmoAd show start: " + placementId);
}

void PelmoAdManager::OnPelmoAdsShowClick(const std::string& placementId) {
    engine::Debug::Log("PelmoAd show click: " + placementId);
}

void PelmoAdManager::OnPelmoAdsShowComplete(const std::string& placementId, services::PelmoShowCompletionState state) {
    isShowingRewardAds = false;
    // Only Completed reaches a callback. A Skipped or Unknown showing calls nothing, so a caller
    // gets true or no call at all, not false.
    const bool completed = state == services::PelmoShowCompletionState::Completed;
    if (placementId == RewardedAdID && completed && ShowVideoRewardFun) ShowVideoRewardFun(true);
    if (placementId == InterstitialID && completed && ShowInterstitialFun) ShowInterstitialFun(true);
    if (placementId == RewardedAdID) {
        isCacheRewardFinish = false;
        isCachingReward = false;
        isShowingRewardAds = false;
        RequestRewardedAd(RewardedAdID);
    } else if (placementId == InterstitialID) {
        isCacheInterstitialFinish = false;
        isCachingInterstitial = false;
        isShowingInterstitialAds = false;
        RequestInterstitial(InterstitialID);
    }
    engine::Debug::Log("PelmoAd show complete: " + placementId + " " + stateText(state));
}

}  // namespace game
