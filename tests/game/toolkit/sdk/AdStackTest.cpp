// The ad stack on the simulated networks: the pacing facade, the two network managers and the
// format controllers, with the simulation clock advancing with the frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/net/WebRequestSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "game/toolkit/network/NetworkChecker.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/sdk/AdNetworks.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/toolkit/sdk/PelmoAdManager.h"
#include "game/toolkit/sdk/admob/AdmobID.h"
#include "game/toolkit/sdk/admob/AppOpenAdController.h"
#include "game/toolkit/sdk/admob/BannerViewController.h"
#include "game/toolkit/sdk/admob/InterstitialAdController.h"
#include "game/toolkit/sdk/admob/RewardedAdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelComponents.h"
#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdmobClient.h"
#include "services/ads/sim/SimulatedConsentService.h"
#include "services/ads/sim/SimulatedPelmoAdsClient.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using game::AdController;
using game::AdType;
using services::AdFormat;

// Runs the ad stack against simulated networks: requests go to the AdController facade, which
// paces them, tries the Admob side first and turns to the second network when that has nothing. A
// test changes `settings`, calls Start to create the clock, the services and the managers, and
// then plays frames with Run, which also moves the simulated answers on. Each outcome is collected
// in an Answer, whose call count shows a missing or doubled callback. The controllers and several
// flags are static, so the fixture resets them on both sides of a test.
struct Answer {
    int calls = 0;
    bool success = false;
    AdType type = AdType::OurAd;
};

// The controllers and the flag are static and would carry a loaded ad or an open state into the
// next test, so this runs in SetUp and in TearDown, and between cases that call Start again.
void resetControllers() {
    game::RewardedAdController::ResetForTests();
    game::InterstitialAdController::ResetForTests();
    game::AppOpenAdController::ResetForTests();
    game::BannerViewController::ResetForTests();
    game::AdmobManager::isAcceptProctol = false;
}

// Keeps the simulated services and the game objects of one test. Start is not part of SetUp,
// because tests have to change the settings before the managers read them.
class AdStackTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::SetPlaying(true);
        game::Loom::initialized = false;
        engine::Resources::SetRoot(CADENZO_BUILD_DIR "/resources");
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        // The reset drops the values of the last test and PullData then reads afresh, which needs
        // the preferences opened just above.
        game::PlayerLocalData::ResetForTests();
        game::PlayerLocalData::PullData();
        resetControllers();
        site.AddFile("/", "ok");
        // All four addresses lead to the local server, so whichever one the checker is at, a fault
        // on "/" decides the result.
        game::NetworkSettings::SetCommonUrls({site.url("/"), site.url("/"), site.url("/"), site.url("/")});
        game::NetworkChecker::urlindex = 0;
        // A returning player who allowed ads and accepted the terms, unless a test says otherwise.
        settings.consentRemembered = true;
        engine::PlayerPrefs::SetInt("isAcceptProctol", 1);
    }
    void TearDown() override {
        // The game lets go of the networks first; then the services are released, and last the
        // clock they share.
        game::AdNetworks::Set({});
        admob.reset();
        consent.reset();
        pelmo.reset();
        clock.reset();
        engine::WebRequestSystem::Shutdown();
        game::NetworkSettings::ResetToDefaults();
        // A test may have installed a clock that captures one of its locals, so it has to be
        // removed before anything asks for the time again.
        game::TimeUtil::SetClockForTests(nullptr);
        EngineTest::TearDown();
        resetControllers();
        game::PlayerLocalData::ResetForTests();
        engine::PlayerPrefs::Close();
        game::Loom::initialized = false;
    }

    /// The simulated networks with `settings` (each may be changed afterwards), and the three services.
    void Start(bool withPelmo = true) {
        clock = std::make_shared<services::AdSimulationClock>(true);
        admob = std::make_shared<services::SimulatedAdmobClient>(clock, settings);
        consent = std::make_shared<services::SimulatedConsentService>(clock, settings);
        pelmo = std::make_shared<services::SimulatedPelmoAdsClient>(clock, pelmoSettings);
        // Must come before the managers are added, as their Init looks for the networks. Without
        // the second network its manager is still created, but finds no client.
        game::AdNetworks::Set({admob, consent, withPelmo ? pelmo : nullptr});
        root = engine::GameObject::Create("Root");
        facade = add<AdController>();
        pelmoManager = add<game::PelmoAdManager>();
        admobManager = add<game::AdmobManager>();
    }
    // Registers the service as its instance before Init, so code reached from Init can already
    // look it up.
    template <class T> T* add() {
        T* t = root->AddComponent<T>();
        t->SetInstance(t);
        t->Init();
        return t;
    }

    /// Plays `seconds` of 60 Hz frames (the simulation clock goes with them).
    static void Run(float seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0f))); }

    AdController::AdCallback Into(Answer& a) {
        // The callback writes through a reference, so the Answer has to live until the callback
        // has run. The type starts as OurAd; a test of the type therefore means something only
        // together with the call count.
        return [&a](bool success, AdType type) {
            ++a.calls;
            a.success = success;
            a.type = type;
        };
    }
    Answer Rewarded(const std::string& msg = "video_get_revive_revivePanel") {
        Answer a;
        facade->_ShowRewardAd(Into(a), msg, "");
        // 0.2 s are 12 frames. The copy returned holds what was reported by then, and a video
        // without an answer gives calls == 0.
        Run(0.2f);
        return a;
    }

    /// The text on screen in the toast, or "" when none shows.
    static std::string Toast() {
        // A toast that was not made yet, is hidden or has no child gives the same "" as no toast.
        engine::GameObject* tips = game::TipsEff::Instance()->Tips.get();
        if (!tips || !tips->activeSelf() || tips->transform()->childCount() == 0) return {};
        auto* text = tips->transform()->GetChild(0)->GetComponent<engine::Text>();
        return text ? text->text() : std::string();
    }

    bool Logged(const std::string& text) const {
        // Compares whole lines, so a longer line that merely contains the text does not count.
        for (const auto& line : log.lines())
            if (line.text == text) return true;
        return false;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : log.lines()) n += line.text == text;
        return n;
    }

    testing_support::TempDir dir;
    testing_support::TestHttpServer site;
    toolkit_test::LogCapture log;
    // Start hands these to the services. Tests that change course later write to admob->settings
    // instead.
    services::SimulatedAdSettings settings;
    services::SimulatedAdSettings pelmoSettings;
    std::shared_ptr<services::AdSimulationClock> clock;
    std::shared_ptr<services::SimulatedAdmobClient> admob;
    std::shared_ptr<services::SimulatedConsentService> consent;
    std::shared_ptr<services::SimulatedPelmoAdsClient> pelmo;
    engine::GameObject* root = nullptr;
    AdController* facade = nullptr;
    game::PelmoAdManager* pelmoManager = nullptr;
    game::AdmobManager* admobManager = nullptr;
};

// Checks the interval from the request side: a refused request is answered too, and it must not
// push the next allowed one further away.
TEST_F(AdStackTest, InterstitialsArePacedAHundredSecondsApartFromTheLastRequestThatPassed) {
    Start();
    Run(2);
    ASSERT_TRUE(facade->IsInterstitialLoaded());
    struct Step {
        float after;  // seconds of play before the request
        bool passes;
    };
    // The second request comes too soon and does not restart the interval; the third is 105 s
    // after the first.
    const Step steps[] = {{0, true}, {60, false}, {45, true}, {10, false}};
    int shown = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.after);
        // With the second played after each request, the requests come at 0, 61, 107 and 118 s.
        // The one at 107 s is over 100 s after the first; the one at 118 s is 11 s after the
        // third.
        Run(s.after);
        Answer a;
        facade->_ShowInterstitialAd(Into(a));
        // No frame has run since the request, so both the approval and the refusal are reported
        // inside the call.
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.success, s.passes);
        EXPECT_EQ(a.type, s.passes ? AdType::Admob : AdType::OurAd);
        shown += s.passes;
        Run(1);
        EXPECT_EQ(admob->shows(), shown);
    }
}

TEST_F(AdStackTest, AnInterstitialRequestWithNothingReadyRestartsTheIntervalAndSaysNothingWasShown) {
    // Both networks are left without ads, so the request passes the pacing and then finds nothing
    // to show.
    settings.fill = false;
    pelmoSettings.fill = false;
    Start();
    Run(2);
    Answer first;
    facade->_ShowInterstitialAd(Into(first));
    EXPECT_FALSE(first.success);
    EXPECT_EQ(facade->deltaInterstitialTime, 0.0f);
    // The second network was asked to load one.
    Run(1);
    // One load comes from the start and one from the request above.
    EXPECT_EQ(pelmo->loads("Interstitial_Android"), 2);
}

TEST_F(AdStackTest, WithAdsRemovedInterstitialsAreAnsweredAtOnceButRewardedVideosStillPlay) {
    Start();
    Run(2);
    game::PlayerLocalData::set_IsRemoveAd(true);
    // The loop below runs no frame, so the value must still be equal to the last bit.
    const float paced = facade->deltaInterstitialTime;
    for (int i = 0; i < 3; ++i) {
        Answer a;
        facade->_ShowInterstitialAd(Into(a));
        // Success is reported although no ad is shown, so the caller carries on as after a real
        // one; the show count below stays 0.
        EXPECT_TRUE(a.success);
        EXPECT_EQ(a.type, AdType::Admob);
    }
    EXPECT_EQ(facade->deltaInterstitialTime, paced) << "the pacing timer is untouched";
    Run(1);
    EXPECT_EQ(admob->shows(), 0);
    const Answer video = Rewarded();
    EXPECT_TRUE(video.success);
    EXPECT_EQ(admob->shows(), 1);
}

TEST_F(AdStackTest, AFrameOfMoreThanASecondAdvancesNoTimer) {
    Start();
    Run(1);
    const float interstitial = facade->deltaInterstitialTime;
    const float pass = facade->passTime;
    const float banner = facade->checkBannerDeltaTime;
    // The long frame is left out completely and not cut down to one second, so the three timers
    // compare as exactly equal.
    Frame(1.5f);
    EXPECT_EQ(facade->deltaInterstitialTime, interstitial);
    EXPECT_EQ(facade->passTime, pass);
    EXPECT_EQ(facade->checkBannerDeltaTime, banner);
}

TEST_F(AdStackTest, ARewardedVideoRewardsOnlyWhenWatchedToTheEndEvenAfterAnEarlierOneWas) {
    Start();
    Run(2);
    const Answer watched = Rewarded();
    EXPECT_EQ(watched.calls, 1);
    EXPECT_TRUE(watched.success);
    EXPECT_EQ(watched.type, AdType::Admob);
    EXPECT_TRUE(Logged("event AdMobRewardAdShowComplete video_get_revive_revivePanel"));

    // The first video earned its reward. If that mark survived into this showing, closing early
    // would wrongly count as watched.
    admob->settings.watchToEnd = false;
    Run(1);  // the next video has loaded
    const Answer closed = Rewarded();
    EXPECT_EQ(closed.calls, 1);
    EXPECT_FALSE(closed.success);
    EXPECT_EQ(admob->shows(), 2);
}

TEST_F(AdStackTest, TheAnswersOfTheNetworksAreAppliedOnTheMainThreadAtTheNextFrame) {
    Start();
    Run(0.4f);
    EXPECT_FALSE(pelmoManager->isInit && pelmoManager->isCachingReward);
    // The initialisation is answered on the callback thread during this clock step, and handled
    // only when the dispatcher runs.
    clock->Advance(0.2f);
    // The clock was moved without a frame, so the answer has been given but is still waiting in
    // the dispatcher. Code that changed game state straight from the callback would fail here.
    EXPECT_FALSE(pelmoManager->isCachingReward);
    Frame();
    EXPECT_TRUE(pelmoManager->isCachingReward);
}

TEST_F(AdStackTest, WithoutAPrimaryAdTheSecondNetworkServesTheVideo) {
    // Affects the primary network only; the second one has its own settings and still has ads.
    settings.fill = false;
    Start();
    Run(2);
    ASSERT_TRUE(pelmoManager->isCacheRewardFinish);
    const Answer a = Rewarded("video_get_diamond_gemsPanel");
    EXPECT_EQ(a.calls, 1);
    EXPECT_TRUE(a.success);
    EXPECT_EQ(a.type, AdType::PelmoAd);
    // The primary network's failure is logged even though the offer is then served, so both events
    // belong to the same request.
    EXPECT_TRUE(Logged("event AdMobRewardAdShowFail video_get_diamond_gemsPanel"));
    EXPECT_TRUE(Logged("event PelmoAdRewardAdShowComplete video_get_diamond_gemsPanel"));
    EXPECT_EQ(pelmo->shows("Rewarded_Android"), 1);
    Run(1);
    EXPECT_TRUE(pelmoManager->isCacheRewardFinish) << "the next video loads at once";
}

TEST_F(AdStackTest, WithNothingReadyTheOfferIsRefusedWithAToastOnlyWhenTheSecondNetworkIsIdle) {
    settings.fill = false;
    pelmoSettings.fill = false;
    Start();
    Run(2);
    // The unfilled load has been answered by now, so the second network counts as idle, which is
    // the condition for the toast.
    ASSERT_FALSE(pelmoManager->isCachingReward);
    const int pelmoLoads = pelmo->loads("Rewarded_Android");
    Answer idle;
    facade->_ShowRewardAd(Into(idle), "video_get_revive_revivePanel", "");
    EXPECT_EQ(idle.calls, 1);
    EXPECT_FALSE(idle.success);
    EXPECT_EQ(idle.type, AdType::OurAd);
    EXPECT_EQ(Toast(), "The AD is loading!");
    EXPECT_EQ(Count("event AdMobRewardAdShowFail video_get_revive_revivePanel"), 1);
    // The baseline was taken before the offer, so this counts the load the refusal started and not
    // the earlier ones.
    EXPECT_EQ(pelmo->loads("Rewarded_Android"), pelmoLoads + 1) << "a load is started on the second network";
    EXPECT_TRUE(pelmoManager->isCachingReward);

    // Asked again while that load is in flight: refused without a toast or an event.
    Run(3);  // the toast has gone
    ASSERT_EQ(Toast(), "");
    // The load started by the first offer was answered during the three seconds, so the busy state
    // is set by hand.
    pelmoManager->isCachingReward = true;  // as while its answer is on the way
    Answer loading;
    facade->_ShowRewardAd(Into(loading), "video_get_revive_revivePanel", "");
    EXPECT_EQ(loading.calls, 1);
    EXPECT_FALSE(loading.success);
    EXPECT_EQ(loading.type, AdType::OurAd);
    EXPECT_EQ(Toast(), "");
    // Still 1 from the first offer: the second refusal added nothing.
    EXPECT_EQ(Count("event AdMobRewardAdShowFail video_get_revive_revivePanel"), 1);
}

TEST_F(AdStackTest, TheSecondNetworkReportsASkippedVideoByNoAnswerAndLoadsTheNext) {
    settings.fill = false;
    pelmoSettings.watchToEnd = false;
    Start();
    Run(2);
    const Answer a = Rewarded();
    // A caller cannot wait for a refusal here. The showing flag is cleared all the same, so the
    // next video is not blocked.
    EXPECT_EQ(a.calls, 0) << "a skipped video calls no completion";
    EXPECT_FALSE(pelmoManager->isShowingRewardAds);
    Run(1);
    EXPECT_TRUE(pelmoManager->isCacheRewardFinish);
}

TEST_F(AdStackTest, ASecondNetworkInterstitialClearsItsCacheFlagsAndLoadsTheNextAtOnce) {
    settings.fill = false;
    Start();
    Run(2);
    ASSERT_TRUE(pelmoManager->isCacheInterstitialFinish && pelmoManager->isCacheRewardFinish);
    Answer a;
    facade->_ShowInterstitialAd(Into(a));
    EXPECT_TRUE(a.success);
    EXPECT_EQ(a.type, AdType::PelmoAd);
    // Checked before another frame runs: the flags change within the request, and those of the
    // rewarded video stay as they were.
    EXPECT_FALSE(pelmoManager->isCacheInterstitialFinish);
    EXPECT_TRUE(pelmoManager->isCachingInterstitial) << "the next load starts at once";
    EXPECT_TRUE(pelmoManager->isCacheRewardFinish);
    EXPECT_TRUE(Logged("event _ShowInterstitialAdShow"));
}

TEST_F(AdStackTest, AFailedLoadIsRetriedByTheNextReadyTestAndAClosedAdIsReplaced) {
    settings.failedLoads = 2;  // the preload's first two: the banner's and the interstitial's
    Start(false);
    Run(2);
    EXPECT_EQ(admob->loads(AdFormat::Interstitial), 1);
    // CanShowAd asks without side effects, while IsLoadInterstitial on the next line starts a load
    // when it answers false. That is why the load count goes from 1 to 2.
    EXPECT_FALSE(game::InterstitialAdController::Instance()->CanShowAd());
    EXPECT_FALSE(admobManager->IsLoadInterstitial()) << "asks again";
    Run(1);
    EXPECT_EQ(admob->loads(AdFormat::Interstitial), 2);
    EXPECT_TRUE(admobManager->IsLoadInterstitial());

    bool closed = false;
    EXPECT_TRUE(admobManager->ShowInterstitial([&](bool ok) { closed = ok; }));
    Run(1);
    EXPECT_TRUE(closed);
    // The third load follows from the close and not from a question, as nothing asked for
    // readiness in between.
    EXPECT_EQ(admob->loads(AdFormat::Interstitial), 3) << "the next one is loaded after the close";
    EXPECT_TRUE(admobManager->IsLoadInterstitial());
}

TEST_F(AdStackTest, EachNegativeReadyTestStartsALoadAndTheLastToCompleteIsKept) {
    settings.consentRemembered = false;
    // With consent refused, no rewarded load happens at the start, so the count begins at 0.
    settings.consentGranted = false;  // nothing preloaded
    Start(false);
    Run(2);
    auto* rewarded = game::RewardedAdController::Instance();
    // Allowed from now on: the two tests below each start a load.
    settings.consentRemembered = true;
    settings.consentGranted = true;
    // A new service takes in the changed settings, and setting the networks again makes the game
    // use it.
    consent = std::make_shared<services::SimulatedConsentService>(clock, settings);
    game::AdNetworks::Set({admob, consent, nullptr});
    EXPECT_FALSE(rewarded->IsRewardAdsRecievedAndLoad());
    EXPECT_FALSE(rewarded->IsRewardAdsRecievedAndLoad());
    // A load in flight does not hold back another: both questions, asked without a frame between
    // them, start one.
    EXPECT_EQ(admob->loads(AdFormat::Rewarded), 2);
    Run(1);
    ASSERT_TRUE(game::RewardedAdController::_rewardedAd);
    // The "#2" is the number of the load, which shows that the later ad replaced the first.
    EXPECT_EQ(game::RewardedAdController::_rewardedAd->GetResponseInfo(),
              "simulated rewarded " + std::string(game::AdmobID::rewardId_auto) + " #2");
}

TEST_F(AdStackTest, AnInterstitialInPlaceOfAVideoReportsTrueAtItsClose) {
    Start(false);
    Run(2);
    // Removing the ready video and turning off further fills leaves the preloaded interstitial as
    // the one ad that can serve the offer.
    game::RewardedAdController::Instance()->DestroyAd();
    admob->settings.fill = false;  // the video's reload finds nothing
    const Answer a = Rewarded("video_get_skin_skinPanel");
    EXPECT_TRUE(a.success);
    EXPECT_EQ(a.type, AdType::Admob);
    EXPECT_TRUE(Logged("event AdMobInterRewardAdShowComplete video_get_skin_skinPanel"));
}

TEST_F(AdStackTest, EveryFormatForwardsItsPaidValueToAnalytics) {
    settings.paidMicros = 3100;
    Start(false);
    Run(2);
    EXPECT_TRUE(Logged("Banner view paid 3100 USD."));
    Rewarded();
    EXPECT_TRUE(Logged("Rewarded ad paid 3100 USD."));
    EXPECT_TRUE(admobManager->ShowInterstitial(nullptr));
    Run(1);
    EXPECT_TRUE(Logged("Interstitial ad paid 3100 USD."));
    // The app open ad is reached by a return to the foreground. The second played before it lets
    // the interstitial close, since an open ad would hold it back.
    admobManager->OnAppStateChanged(services::AppState::Foreground);
    Run(1);
    EXPECT_TRUE(Logged("App open ad paid 3100 USD."));
    // Each report reaches the analytics facade once.
    EXPECT_EQ(Count("AdOnpaidEvent........."), 4);
}

TEST_F(AdStackTest, WithConsentDeniedThePrimaryNetworkRequestsNothing) {
    settings.consentRemembered = false;
    settings.consentGranted = false;
    Start(false);
    Run(3);
    // The form was shown and answered with a refusal, so the silence below is the result of a
    // decision and not of a form still open.
    EXPECT_EQ(consent->formsShown(), 1);
    EXPECT_FALSE(admobManager->isAdmobInit);
    const Answer a = Rewarded();
    EXPECT_FALSE(a.success);
    admobManager->ShowBanner();
    admobManager->OnAppStateChanged(services::AppState::Foreground);
    game::AppOpenAdController::Instance()->LoadAd();
    Run(2);
    // The calls above try a rewarded offer, the banner, the return to the foreground and a direct
    // load; the consent check has to stop each route on its own.
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) EXPECT_EQ(admob->loads(f), 0);
    EXPECT_EQ(admob->bannerLoads(), 0);
    EXPECT_EQ(admob->shows(), 0);
}

TEST_F(AdStackTest, AFirstStartStartsTheNetworkOnlyOnceTheFormAllowsAdsAndPreloadsOnce) {
    settings.consentRemembered = false;
    // Undoes the acceptance stored by SetUp, to make this a first start.
    engine::PlayerPrefs::DeleteKey("isAcceptProctol");
    Start(false);
    EXPECT_TRUE(Logged("admob cache CanRequestAds is false.."));
    // No frame has run since Start, so the consent form cannot have been answered yet.
    EXPECT_FALSE(admobManager->isAdmobInit);
    Run(3);
    EXPECT_EQ(consent->formsShown(), 1);
    EXPECT_TRUE(admobManager->isAdmobInit);
    EXPECT_TRUE(admobManager->isAdsPreloaded);
    EXPECT_TRUE(Logged("The terms are not accepted yet: the banner is not loaded now"));
    // The app-open load shows (and so makes) the banner all the same.
    EXPECT_EQ(admob->bannerLoads(), 1);
    EXPECT_EQ(admob->loads(AdFormat::AppOpen), 1);
    // Accepting the terms later preloads nothing more.
    admobManager->ToAdmobPreloadAds();
    Run(1);
    // Still one load per format after the second preload call, because isAdsPreloaded was already
    // set.
    EXPECT_EQ(admob->loads(AdFormat::Rewarded), 1);
    EXPECT_EQ(admob->loads(AdFormat::Interstitial), 1);
}

TEST_F(AdStackTest, TheAppOpenAdShowsOnReturningToTheForegroundUnlessAdsAreRemovedOrAnotherAdIsOpen) {
    struct Case {
        const char* name;
        bool removeAds;
        bool videoOpen;
        int shows;
    };
    const Case cases[] = {
        {"plain", false, false, 1}, {"ads removed", true, false, 0}, {"a video open", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(false);
        Run(2);
        game::PlayerLocalData::set_IsRemoveAd(c.removeAds);
        // The flag is set by hand to imitate an open video without playing one, so any show
        // counted below is the app open ad.
        game::RewardedAdController::Instance()->isShowingRewardAds = c.videoOpen;
        // The window minimised and restored: only the return to the foreground shows the ad.
        engine::Engine::Instance().NotifyPause(true);
        Run(1);
        // Going to the background must not show the ad, whatever the case.
        EXPECT_EQ(admob->shows(), 0);
        engine::Engine::Instance().NotifyPause(false);
        Run(1);
        EXPECT_EQ(admob->shows(), c.shows);
        game::PlayerLocalData::set_IsRemoveAd(false);
        // The loop calls Start again within one test, so it takes down what Start built. The next
        // case gets a new client whose show count begins at 0.
        engine::Object::Destroy(root);
        Frame();
        resetControllers();
        game::AdNetworks::Set({});
    }
}

TEST_F(AdStackTest, ABannerThatKeepsFailingIsRecreatedEveryHundredSeconds) {
    // Milliseconds: the steps of 99'000 and 1'000 below add up to the 100 s interval.
    int64_t now = 1'000'000;
    game::TimeUtil::SetClockForTests([&] { return now; });
    settings.fill = false;
    Start(false);
    Run(2);
    EXPECT_EQ(admob->bannerLoads(), 1);
    for (int i = 0; i < 3; ++i) {
        now += 99'000;
        // The interval is measured on the installed clock, which the frames do not move. The 3.1 s
        // of play are there to let the facade's periodic banner check come round.
        Run(3.1f);
        EXPECT_EQ(admob->bannerLoads(), 1 + i) << "not yet";
        now += 1'000;
        Run(3.1f);
        // A recreated banner fails too and starts a new interval, so the loads go from 1 to 2, 3
        // and 4 over the three rounds.
        EXPECT_EQ(admob->bannerLoads(), 2 + i);
    }
}

// The parameter says whether the ad networks stay connected (true) or are taken away after Start
// (false).
class CheckNetworkTest : public AdStackTest, public testing::WithParamInterface<bool> {};

TEST_P(CheckNetworkTest, ThePanelShowsAfterThreeFailedChecksAndASuccessHidesIt) {
    // The components of the panels have to be registered before the panel can be created with
    // them.
    engine::ComponentRegistry::AddRegistrations(&game::RegisterPanelComponents);
    settings.fill = false;
    pelmoSettings.fill = false;
    testing_support::TestHttpServer::Fault down;
    down.status = 503;
    site.SetFault("/", down);
    Start();
    // Done after Start, so both variants are built alike and differ only in whether a network is
    // found later.
    if (!GetParam()) game::AdNetworks::Set({});
    game::UIManager* ui = game::UIManager::Instance();
    auto shown = [&] { return ui->IsActive(game::UIManager::CHECKNETPANEL); };
    // Frames until `done`, within a few seconds of real time. The checks are real requests: each
    // frame takes a little real time, so that one is answered long before the next would start.
    auto until = [&](const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            Frame();
            // Tested after each frame while the count is below three, so a panel that appeared too
            // early and went away again would be noticed.
            if (facade->networkFailedTimes < 3) {
                EXPECT_FALSE(shown()) << "after " << facade->networkFailedTimes;
            }
        }
        // Asks once more, so that running out of time returns false and fails the assertion around
        // the call.
        return done();
    };
    ASSERT_TRUE(until([&] { return facade->networkFailedTimes == 3; }));
    EXPECT_FALSE(shown());
    if (!GetParam()) {
        // Without an ad network there is nothing the connection would bring: no panel.
        ASSERT_TRUE(until([&] { return facade->networkFailedTimes >= 4; }));
        EXPECT_FALSE(shown());
        return;
    }
    // The fourth check starts ten seconds after the third: the panel comes with it.
    ASSERT_TRUE(until(shown));
    EXPECT_LT(facade->passTime, 0.1f) << "shown as the check starts";
    // Waits for the fourth failure before the fault is lifted; otherwise that check, already under
    // way, might itself succeed.
    ASSERT_TRUE(until([&] { return facade->networkFailedTimes >= 4; }));

    // Online again: the next check's success hides the panel and resets the count.
    site.ClearFault("/");
    ASSERT_TRUE(until([&] { return facade->networkFailedTimes == 0; }));
    EXPECT_FALSE(shown());
    // After a success the next check is a minute away, in contrast to the ten seconds between
    // checks while they fail.
    EXPECT_EQ(facade->deltaNetworkCheckTime, 60.0f);
}

// Bool() yields both variants, and the lambda gives them readable names. GoogleTest needs these to
// be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(AdNetworks, CheckNetworkTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Wired" : "None"; });

}  // namespace
