/*
 * Takes the primary network from consent to loaded ads, then forwards shows and queries to the
 * format controllers. Init asks for a consent update and, if consent already allows ads, starts
 * the client at once; otherwise the start waits for OnConsentInfoUpdated and the consent form.
 * Both routes meet in initAdmob, where isAdmobInit lets the client start once, and in
 * AdmobPreloadAds, where isAdsPreloaded lets the formats load once. Answers from the clients pass
 * through onMainWhileAlive before they touch the manager.
 */
#include "game/toolkit/sdk/AdmobManager.h"

#include "engine/core/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/PelmoAdManager.h"
#include "game/toolkit/sdk/admob/AppOpenAdController.h"
#include "game/toolkit/sdk/admob/BannerViewController.h"
#include "game/toolkit/sdk/admob/InterstitialAdController.h"
#include "game/toolkit/sdk/admob/RewardedAdController.h"
#include "game/toolkit/tools/Loom.h"

namespace game {
namespace {

std::string boolText(bool b) { return b ? "True" : "False"; }

// The network's answers come on its own threads; they reach this manager on the main thread, and
// only while it exists.
template <class F> auto onMainWhileAlive(AdmobManager* manager, F body) {
    engine::Ref<AdmobManager> ref(manager);
    return [ref, body = std::move(body)](auto... args) {
        AdNetworks::OnMainThread([ref, body, args...] {
            if (AdmobManager* m = ref.get()) body(m, args...);
        });
    };
}

}  // namespace

void AdmobManager::Init() {
    if (isInit) return;
    engine::Debug::Log("AdmobManager Init");
    isInit = true;
    // The dispatcher must exist before the first answer arrives.
    Loom::Initialize();

    // Any one of the four stored flags is enough. The result is kept in a static that the banner
    // load and OnAppStateChanged read later.
    isAcceptProctol = PlayerLocalData::ModifIsProtocol(false) || PlayerLocalData::ModifIsProtocolNew(false) ||
                      engine::PlayerPrefs::GetInt("isAcceptProctol", 0) != 0 ||
                      engine::PlayerPrefs::GetInt("PlayerIsAllowInterstitialAds", 0) != 0;
    engine::Debug::Log("cache isAcceptProctol:" + boolText(isAcceptProctol));

    const auto& consent = AdNetworks::consent();
    if (!consent) {
        engine::Debug::Log("admob: no consent service, ads are not requested");
        return;
    }
    consent->Update(false, onMainWhileAlive(this, [](AdmobManager* m, std::optional<std::string> error) {
                        m->OnConsentInfoUpdated(std::move(error));
                    }));
    // Does not wait for the update requested above: consent remembered from before is enough to
    // start the client now. When the update answers later, initAdmob may be reached a second time,
    // which it allows for.
    if (consent->CanRequestAds()) {
        engine::Debug::Log("admob cache CanRequestAds is true, start to init admob");
        initAdmob();
    } else {
        engine::Debug::Log("admob cache CanRequestAds is false..");
    }
}

void AdmobManager::Release() {
    engine::Debug::Log("AdmobManager Release");
    // isInit stays set, so IsInitialized turns false through this flag and a later Init returns at
    // once.
    released_ = true;
}

void AdmobManager::OnConsentInfoUpdated(std::optional<std::string> consentError) {
    if (consentError) {
        engine::Debug::LogError("admob consent info update failed: " + *consentError);
        // A failed update ends only this route; a client that Init started on remembered consent
        // carries on.
        return;
    }
    const auto& consent = AdNetworks::consent();
    if (!consent) return;
    consent->LoadAndShowConsentFormIfRequired(
        onMainWhileAlive(this, [](AdmobManager* m, std::optional<std::string> formError) {
            if (formError) engine::Debug::LogError("admob consent form error: " + *formError);
            // Consent is asked for again whether or not the form reported an error, so a form
            // error alone does not hold the ads back.
            if (AdNetworks::CanRequestAds()) m->initAdmob();
        }));
}

void AdmobManager::initAdmob() {
    // A later call, such as the one after the consent form, does not start the client again but
    // tries the preload, which may have been held back for lack of consent.
    if (isAdmobInit) {
        ToAdmobPreloadAds();
        return;
    }
    const auto& client = AdNetworks::admob();
    if (!client) {
        engine::Debug::Log("admob: no ad network client");
        return;
    }
    // Set only once a client is known to exist, so a call that found none leaves the way open for
    // a later one.
    isAdmobInit = true;
    client->Initialize(onMainWhileAlive(this, [](AdmobManager* m, std::vector<services::AdapterStatus> adapters) {
        for (const auto& a : adapters)
            engine::Debug::Log("Adapter: " + a.name + (a.state == 1 ? " is initialized." : " not ready."));
        // The listener is registered only after initialisation has answered, so foreground changes
        // before that do not reach OnAppStateChanged.
        if (const auto& c = AdNetworks::admob())
            c->SetAppStateListener(onMainWhileAlive(
                m, [](AdmobManager* manager, services::AppState state) { manager->OnAppStateChanged(state); }));
        const bool can = AdNetworks::CanRequestAds();
        engine::Debug::Log("canrequestAds>>>>>>>>>>>" + boolText(can));
        if (can) m->AdmobPreloadAds();
    }));
}

void AdmobManager::ToAdmobPreloadAds() {
    if (AdNetworks::CanRequestAds()) AdmobPreloadAds();
}

void AdmobManager::AdmobPreloadAds() {
    // Several routes lead here: the client's initialisation answer and the calls through
    // ToAdmobPreloadAds. The first one loads the formats and the others return.
    if (isAdsPreloaded) return;
    isAdsPreloaded = true;
    RequestBanner();
    RequestInterstitial();
    RequestRewardedAd();
    engine::Debug::Log("in admob manager AdmobPreloadAds() ......");
    AppOpenAdController::Instance()->LoadAd();
}

void AdmobManager::RequestBanner() {
    engine::Debug::Log("RequestBanner IsRemoveAd:" + boolText(PlayerLocalData::IsRemoveAd()) +
                       " isAcceptProctol:" + boolText(isAcceptProctol));
    if (isAcceptProctol) {
        engine::Debug::Log("To load banner ads........");
        BannerViewController::Instance()->LoadAd();
    } else {
        engine::Debug::Log("The terms are not accepted yet: the banner is not loaded now");
    }
}

void AdmobManager::RequestInterstitial() { InterstitialAdController::Instance()->RequestInterstitial(); }
void AdmobManager::RequestRewardedAd() { RewardedAdController::Instance()->RequestRewardedAd(); }

// The terms are checked inside RequestBanner, so what counts is their state after the wait, not
// when the coroutine was started.
engine::Routine AdmobManager::DelayRequestBanner(float delayTime) {
    co_await engine::WaitForSeconds(delayTime);
    RequestBanner();
}

// Shows the app-open ad only on a change to the foreground, with ads not removed and the terms
// accepted. The showing flags of both networks are checked as well, so that it does not appear
// over an interstitial or rewarded video, or straight after one that took the game to the
// background.
void AdmobManager::OnAppStateChanged(services::AppState state) {
    if (PlayerLocalData::IsRemoveAd() || state != services::AppState::Foreground || !isAcceptProctol) return;
    if (InterstitialAdController::Instance()->isShowingInterstitialAds ||
        RewardedAdController::Instance()->isShowingRewardAds)
        return;
    if (PelmoAdManager* pelmo = PelmoAdManager::GetInstance();
        pelmo && (pelmo->isShowingInterstitialAds || pelmo->isShowingRewardAds))
        return;
    AppOpenAdController::Instance()->ShowAd();
}

void AdmobManager::ShowBanner() { BannerViewController::Instance()->ShowAd(); }
void AdmobManager::HideBanner() { BannerViewController::Instance()->HideBanner(); }
bool AdmobManager::IsBannerLoaded() { return BannerViewController::Instance()->IsBannerLoaded(); }
float AdmobManager::ReturnBannerHight() { return BannerViewController::Instance()->ReturnBannerHight(); }

bool AdmobManager::ShowInterstitial(std::function<void(bool)> callback) {
    // Returns true without running `callback`, so a caller must not rely on the callback to
    // continue when ads are removed.
    if (PlayerLocalData::IsRemoveAd()) return true;
    return InterstitialAdController::Instance()->ShowInterstitial(std::move(callback));
}

bool AdmobManager::IsLoadInterstitial() { return InterstitialAdController::Instance()->IsLoadInterstitial(); }

// Has no removed-ads check, unlike ShowInterstitial: a rewarded request is passed on even for a
// player who has removed ads.
bool AdmobManager::ShowRewardedAd(std::function<void(bool)> callback) {
    return RewardedAdController::Instance()->ShowRewardedAd(std::move(callback));
}

void AdmobManager::ShowRewardedAdWithInterstitial(std::function<void(bool)> callback) {
    InterstitialAdController::Instance()->ShowRewardedAdWithInterstitial(std::move(callback));
}

bool AdmobManager::IsAdRewardReceive() { return RewardedAdController::Instance()->IsRewardAdsRecievedAndLoad(); }

}  // namespace game
