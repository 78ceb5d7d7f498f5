/*
 * Drives simulated ad, banner, consent and second-network services through a simulated clock and
 * checks what they report, and in which order. A test asks a service for something, then moves the
 * clock; answers that have come due run on a callback thread before Advance returns, so results
 * can be read straight after it. Callbacks write short lines into one shared record, and the
 * comparison of that record with an expected list is the main check. The clock keeps running
 * across the cases of a loop, so delays count from the moment of the request and not from zero.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/ads/sim/AdSimulationClock.h"
#include "services/ads/sim/SimulatedAdmobClient.h"
#include "services/ads/sim/SimulatedConsentService.h"
#include "services/ads/sim/SimulatedPelmoAdsClient.h"
#include "support/EngineTest.h"

namespace {

using services::AdFormat;
using services::AdSimulationClock;
using services::SimulatedAdSettings;

// What the simulated services said, in order, and whether each came on the callback thread.
struct Heard {
    // Guards the members that callbacks change. The tests themselves read `lines` after Advance or
    // Frames has returned, when the answers due by then have run.
    std::mutex lock;
    std::vector<std::string> lines;
    // Starts true and can only be cleared, so a single line from the main thread is remembered. It
    // also stays true when nothing was heard, which is why the tests check it together with the
    // lines.
    bool offMainThread = true;
    // Taken when the record is built along with the fixture, on the thread that runs the test;
    // building a Heard on another thread would turn the check round.
    std::thread::id main = std::this_thread::get_id();

    void operator()(std::string line) {
        std::lock_guard<std::mutex> g(lock);
        if (std::this_thread::get_id() == main) offMainThread = false;
        lines.push_back(std::move(line));
    }
};

class SimulatedAdsTest : public testing_support::EngineTest {
protected:
    // Not attached to the engine's frames: time passes only when a test calls Advance. The clients
    // and services of a test share this one clock.
    std::shared_ptr<AdSimulationClock> clock = std::make_shared<AdSimulationClock>(false);
    Heard heard;
};

TEST_F(SimulatedAdsTest, AnswersRunOnTheCallbackThreadWhenTheClockReachesThemInTimeThenScheduleOrder) {
    // The clock stands at 0.1 after the first Advance and at 0.5 after the second. That makes "a"
    // due first, then "b" and "c", which tie and keep the order they were scheduled in, and then
    // "d", which "c" adds with no delay.
    clock->Schedule(0.5f, [&] { heard("b"); });
    clock->Schedule(0.2f, [&] { heard("a"); });
    clock->Schedule(0.5f, [&] {
        heard("c");
        // Due within the same advance: it runs before Advance returns.
        clock->Schedule(0.0f, [&] { heard("d"); });
    });
    clock->Advance(0.1f);
    EXPECT_TRUE(heard.lines.empty());
    clock->Advance(0.4f);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(heard.offMainThread);
    EXPECT_EQ(clock->Pending(), 0u);
}

TEST_F(SimulatedAdsTest, AnAttachedClockAdvancesWithTheEngineFrames) {
    // No call to Advance here: the frames alone must move this clock. With frames of 1/60 s two of
    // them reach 0.033, short of 0.05, and four reach 0.067.
    auto attached = std::make_shared<AdSimulationClock>(true);
    attached->Schedule(0.05f, [&] { heard("due"); });
    Frames(2);
    EXPECT_TRUE(heard.lines.empty());
    Frames(2);
    EXPECT_EQ(heard.lines, std::vector<std::string>{"due"});
}

TEST_F(SimulatedAdsTest, LoadsFillFailOrFailFirstAsConfigured) {
    struct Case {
        const char* name;
        bool fill;
        int failedLoads;
        std::vector<bool> filled;  // the answers of three loads in a row
    };
    const Case cases[] = {
        {"fill", true, 0, {true, true, true}},
        {"no fill", false, 0, {false, false, false}},
        {"one network error first", true, 1, {false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedAdSettings s;
        s.fill = c.fill;
        s.failedLoads = c.failedLoads;
        // One second, reached below as 0.75 + 0.25, is exact in binary floating point, so rounding
        // cannot leave the clock just short of the answer.
        s.loadLatency = 1.0f;
        auto client = std::make_shared<services::SimulatedAdmobClient>(clock, s);
        std::vector<bool> filled;
        // All three loads are asked for before the clock moves, so they come due together and
        // their answers keep the order of the calls; with one failed load set, the first call gets
        // the error.
        for (int i = 0; i < 3; ++i)
            client->Load(AdFormat::Interstitial, "unit",
                         [&](std::shared_ptr<services::FullScreenAd> ad, std::optional<services::AdError> error) {
                             // Exactly one of ad and error must be there: with both or with
                             // neither the two sides are equal and the check fails.
                             EXPECT_NE(ad == nullptr, !error.has_value());
                             filled.push_back(ad != nullptr);
                         });
        clock->Advance(0.75f);
        EXPECT_TRUE(filled.empty()) << "answered before its latency";
        clock->Advance(0.25f);
        EXPECT_EQ(filled, c.filled);
        // Counts requests, not fills: loads that were answered with an error are included.
        EXPECT_EQ(client->loads(AdFormat::Interstitial), 3);
    }
}

TEST_F(SimulatedAdsTest, ARewardedAdGrantsItsRewardOnlyWhenWatchedToTheEndAndReportsItsValue) {
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        SimulatedAdSettings s;
        s.watchToEnd = watched;
        s.showSeconds = 3;
        s.paidMicros = 4200;
        s.currency = "EUR";
        auto client = std::make_shared<services::SimulatedAdmobClient>(clock, s);
        std::shared_ptr<services::FullScreenAd> ad;
        client->Load(AdFormat::Rewarded, "unit", [&](auto loaded, auto) { ad = loaded; });
        clock->Advance(s.loadLatency);
        ASSERT_TRUE(ad && ad->CanShowAd());
        // The record outlives one pass of the loop; without this the second pass would find the
        // first one's lines at the front and both comparisons below would be off.
        heard.lines.clear();
        services::FullScreenAdEvents events;
        events.OnAdFullScreenContentOpened = [&] { heard("opened"); };
        events.OnAdPaid = [&](services::AdValue v) {
            heard("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode);
        };
        events.OnAdFullScreenContentClosed = [&] { heard("closed"); };
        ad->SetEvents(events);
        ad->Show([&](services::Reward) { heard("reward"); });
        // Checked before the clock moves: Show itself uses the ad up, not the later opening or
        // closing.
        EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
        // A step of zero runs what is due at once, the opening and the payment, and leaves the ad
        // on the screen for its 3 seconds.
        clock->Advance(0);
        EXPECT_EQ(heard.lines, (std::vector<std::string>{"opened", "paid 4200 EUR"}));
        clock->Advance(3);
        const std::vector<std::string> end =
            watched ? std::vector<std::string>{"reward", "closed"} : std::vector<std::string>{"closed"};
        // Skips the two lines already checked. The reward must come before the close, and an ad
        // closed early must give the close alone.
        EXPECT_EQ(std::vector<std::string>(heard.lines.begin() + 2, heard.lines.end()), end);
        EXPECT_TRUE(heard.offMainThread);
    }
}

TEST_F(SimulatedAdsTest, AShownOrDestroyedAdFailsToOpenOrSaysNothingMore) {
    auto client = std::make_shared<services::SimulatedAdmobClient>(clock);
    std::vector<std::shared_ptr<services::FullScreenAd>> ads;
    for (int i = 0; i < 2; ++i) client->Load(AdFormat::Interstitial, "unit", [&](auto ad, auto) { ads.push_back(ad); });
    clock->Advance(client->settings.loadLatency);
    ASSERT_EQ(ads.size(), 2u);
    services::FullScreenAdEvents events;
    events.OnAdFullScreenContentFailed = [&](services::AdError) { heard("failed"); };
    events.OnAdFullScreenContentClosed = [&] { heard("closed"); };
    // Both ads share the same handlers, so the record does not say which ad spoke. The expected
    // lines are the close of the first ad and the failure of showing it again; the second ad is
    // destroyed before the clock moves and must add nothing.
    ads[0]->SetEvents(events);
    ads[1]->SetEvents(events);
    ads[0]->Show();
    clock->Advance(0);
    ads[0]->Show();
    ads[1]->Show();
    ads[1]->Destroy();
    clock->Advance(1);
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"closed", "failed"}));
}

TEST_F(SimulatedAdsTest, ALoadedBannerShowsItselfReportsItsValueAndRefreshes) {
    SimulatedAdSettings s;
    s.bannerRefreshSeconds = 60;
    auto client = std::make_shared<services::SimulatedAdmobClient>(clock, s);
    auto view =
        client->CreateBannerView("unit", client->PortraitAnchoredAdaptiveBannerSize(360), services::AdPosition::Bottom);
    services::BannerViewEvents events;
    events.OnBannerAdLoaded = [&] { heard("loaded"); };
    events.OnAdPaid = [&](services::AdValue v) { heard("paid " + std::to_string(v.valueMicros)); };
    view->SetEvents(events);
    view->LoadAd();
    // The height stays zero until the load is answered. After that the banner is visible without a
    // call to Show.
    EXPECT_EQ(view->GetHeightInPixels(), 0.0f);
    clock->Advance(s.loadLatency);
    EXPECT_TRUE(client->bannerVisible());
    EXPECT_GT(view->GetHeightInPixels(), 0.0f);
    view->Hide();
    EXPECT_FALSE(client->bannerVisible());
    // One refresh period after the load: the hidden banner loads and pays again, which gives the
    // second pair of lines.
    clock->Advance(60);
    EXPECT_FALSE(client->bannerVisible()) << "a refresh does not undo a hide";
    EXPECT_EQ(heard.lines, (std::vector<std::string>{"loaded", "paid 2500", "loaded", "paid 2500"}));
    view->Destroy();
    // Long enough for two more refreshes, which would add four lines if the view were still alive.
    clock->Advance(120);
    EXPECT_EQ(heard.lines.size(), 4u) << "a destroyed view refreshes no more";
}

TEST_F(SimulatedAdsTest, TheConsentFormIsAskedOnAFirstStartAndItsAnswerDecides) {
    for (bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granted" : "denied");
        SimulatedAdSettings s;
        s.consentGranted = grant;
        auto consent = std::make_shared<services::SimulatedConsentService>(clock, s);
        EXPECT_FALSE(consent->CanRequestAds());
        bool dismissed = false;
        consent->Update(false, [&](std::optional<std::string> error) {
            EXPECT_FALSE(error);
            consent->LoadAndShowConsentFormIfRequired([&](std::optional<std::string>) { dismissed = true; });
        });
        clock->Advance(s.loadLatency);
        // The form is requested only when the answer to Update runs, so its own latency starts
        // there and a second step is needed to reach the dismissal.
        clock->Advance(s.loadLatency);
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(consent->formsShown(), 1);
        EXPECT_EQ(consent->CanRequestAds(), grant);
    }
    // A remembered consent counts from construction on, with no Update and no form.
    SimulatedAdSettings remembered;
    remembered.consentRemembered = true;
    EXPECT_TRUE(services::SimulatedConsentService(clock, remembered).CanRequestAds());
}

// Turns each callback into one line, with the placement and the error code but without the longer
// message, so a whole exchange can be compared as a list. It keeps a reference to the record,
// which must outlive every client that still holds the listener.
class Listener : public services::PelmoAdsListener {
public:
    explicit Listener(Heard& h) : heard(h) {}
    void OnInitializationComplete() override { heard("init"); }
    void OnInitializationFailed(const std::string& e, const std::string&) override { heard("init failed " + e); }
    void OnPelmoAdsAdLoaded(const std::string& p) override { heard("loaded " + p); }
    void OnPelmoAdsFailedToLoad(const std::string& p, const std::string& e, const std::string&) override {
        heard("load failed " + p + " " + e);
    }
    void OnPelmoAdsShowFailure(const std::string& p, const std::string& e, const std::string&) override {
        heard("show failed " + p + " " + e);
    }
    void OnPelmoAdsShowStart(const std::string& p) override { heard("start " + p); }
    void OnPelmoAdsShowClick(const std::string& p) override { heard("click " + p); }
    void OnPelmoAdsShowComplete(const std::string& p, services::PelmoShowCompletionState s) override {
        heard(std::string("complete ") + p +
              (s == services::PelmoShowCompletionState::Completed ? " completed" : " skipped"));
    }
    Heard& heard;
};

TEST_F(SimulatedAdsTest, TheSecondNetworkShowsOnlyLoadedPlacementsAndUsesThemUp) {
    SimulatedAdSettings s;
    // Makes the show end as " skipped" in the expected list.
    s.watchToEnd = false;
    auto client = std::make_shared<services::SimulatedPelmoAdsClient>(clock, s);
    auto listener = std::make_shared<Listener>(heard);
    client->Load("R", listener);
    // Refused at once, while the load before it is answered only after its latency; that is why
    // NOT_READY stands ahead of NOT_INITIALIZED although Load was called first.
    client->Show("R", listener);  // the load is still in flight
    clock->Advance(s.loadLatency);
    client->Initialize("g", false, listener);
    clock->Advance(s.loadLatency);
    // The same request as the first one, now after initialization, so it succeeds. The failed load
    // was not kept for later; the placement has to be asked for again.
    client->Load("R", listener);
    clock->Advance(s.loadLatency);
    client->Show("R", listener);
    clock->Advance(0);
    // The show before this one used the placement up, so without a new load this one gets
    // NOT_READY.
    client->Show("R", listener);
    clock->Advance(0);
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"show failed R NOT_READY", "load failed R NOT_INITIALIZED", "init", "loaded R",
                                        "start R", "complete R skipped", "show failed R NOT_READY"}));
    EXPECT_EQ(client->gameId(), "g");
}

}  // namespace
