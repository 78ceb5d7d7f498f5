// The analytics facade: what each event sends to the statistics library and the analytics service,
// the revenue events of paid impressions and their running totals in the preferences store.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "services/analytics/SimulatedAnalyticsService.h"
#include "services/analytics/SimulatedStatisticsSource.h"
#include "support/TempDir.h"

using namespace game;
using services::AnalyticsParameter;
using services::AnalyticsService;

namespace {

/// One call as a comparable text: "name" or "name[p=v,q=w]".
std::string callText(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    if (parameters.empty()) return name;
    std::string text = name + "[";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const auto& p = parameters[i];
        text += (i ? "," : "") + p.name + "=";
        // Text goes in as it is; a number takes fmt's shortest form that reads back as the same
        // double, so 0.0015 gives "0.0015" and -0.000005 gives "-5e-06". The expected strings
        // below depend on that form.
        if (const auto* s = std::get_if<std::string>(&p.value)) text += *s;
        else text += fmt::format("{}", std::get<double>(p.value));
    }
    return text + "]";
}

// Turns each call into one text, in order of arrival, so a test can compare the whole sequence
// with a list of strings.
struct RecordingStatistics : services::StatisticsSource {
    void initAppStatistics(const std::string& appName, bool isDebug) override {
        std::lock_guard lock(mutex);
        calls.push_back("init " + appName + (isDebug ? " debug" : ""));
    }
    void sendEvent(const std::string& eventName, const std::optional<Pair>& pair) override {
        std::lock_guard lock(mutex);
        calls.push_back(pair ? eventName + "(" + pair->first + "," + pair->second + ")" : eventName);
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

struct RecordingService : AnalyticsService {
    // Answers inside the call with the status the test chose, so the outcome can be checked as
    // soon as Init returns. A test that wants a failure must set status before Init.
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override { done(status); }
    void SetAnalyticsCollectionEnabled(bool enabled) override { collection = enabled; }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override {
        std::lock_guard lock(mutex);
        events.push_back(callText(name, parameters));
    }
    DependencyStatus status = DependencyStatus::Available;
    bool collection = false;
    std::mutex mutex;
    std::vector<std::string> events;
};

// The facade, the preferences store and the log listeners are static, so SetUp connects them to
// this test's recorders and temp directory and TearDown disconnects them. googletest builds a new
// fixture object per test, so the lists start empty.
class OurGameAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        OurGameAnalysis::SetReceivers(statistics, service);
        logId = engine::Debug::AddListener([this](bool error, std::string_view line) {
            if (error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        // The listener holds this fixture's address, so it has to go before the fixture does. The
        // store is likewise closed while its directory still exists, because dir is destroyed
        // after TearDown.
        engine::Debug::RemoveListener(logId);
        OurGameAnalysis::SetReceivers(nullptr, nullptr);
        engine::PlayerPrefs::Close();
    }
    std::vector<std::string> library() const { return statistics->calls; }
    std::vector<std::string> events() const { return service->events; }
    // The default "absent" tells a key that was never written from a total that restarted at "0".
    static std::string stored(const char* key) { return engine::PlayerPrefs::GetString(key, "absent"); }

    testing_support::TempDir dir;
    std::shared_ptr<RecordingStatistics> statistics = std::make_shared<RecordingStatistics>();
    std::shared_ptr<RecordingService> service = std::make_shared<RecordingService>();
    std::vector<std::string> errors;
    int logId = 0;
};

TEST_F(OurGameAnalysisTest, InitStartsBothReceivers) {
    OurGameAnalysis::Init("Cadenzo", false);
    EXPECT_EQ(library(), std::vector<std::string>{"init Cadenzo"});
    EXPECT_TRUE(service->collection);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OurGameAnalysisTest, AFailedDependencyCheckIsLoggedAndEventsStillFlow) {
    service->status = AnalyticsService::DependencyStatus::UnavailableMissing;
    OurGameAnalysis::Init("Cadenzo", true);
    EXPECT_FALSE(service->collection);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UnavailableMissing"), std::string::npos) << errors[0];
    OurGameAnalysis::Event("StartLevel", "Level00");
    EXPECT_EQ(library(), (std::vector<std::string>{"init Cadenzo debug", "StartLevel(Level00,default)"}));
}

TEST_F(OurGameAnalysisTest, EventsReachTheLibraryAndFbEventsTheServiceToo) {
    struct Case {
        std::vector<std::string> args;  // name, then up to two labels
        std::string library;
        std::string service;  // "" when the service gets nothing
    };
    // The library gets the raw name and labels. A name starting with FB_ also makes a service
    // event: name and non-empty labels are joined by '_', and characters such as space, '-' and
    // '.' become '_'. That built name is also the first parameter's key; the second's key is the
    // first label. So "FB_buy", "gem", "5.0" gives FB_buy_gem_5_0 with the parameters
    // FB_buy_gem_5_0=gem and gem=5.0.
    const Case cases[] = {
        {{"StartLevel", "Level03"}, "StartLevel(Level03,default)", ""},
        {{"_ShowInterstitialAdShow"}, "_ShowInterstitialAdShow", ""},
        {{"AdMobRewardAdShowComplete", "video_get_dial_dialPanel", "x"},
         "AdMobRewardAdShowComplete(video_get_dial_dialPanel,x)",
         ""},
        {{"FB_x y", "a-b"}, "FB_x y(a-b,default)", "FB_x_y_a_b[FB_x_y_a_b=a-b]"},
        {{"FB_open"}, "FB_open", "FB_open"},
        {{"FB_buy", "gem", "5.0"}, "FB_buy(gem,5.0)", "FB_buy_gem_5_0[FB_buy_gem_5_0=gem,gem=5.0]"},
        {{"FB_a", ""}, "FB_a(,default)", "FB_a[FB_a=]"},  // an empty label adds nothing to the name
        {{"FB_a", "b", ""}, "FB_a(b,)", "FB_a_b[FB_a_b=b,b=]"},
        {{"FB_关卡", "x"}, "FB_关卡(x,default)", "FB____x[FB____x=x]"},  // one '_' per character
    };
    for (const Case& c : cases) {
        statistics->calls.clear();
        service->events.clear();
        if (c.args.size() == 1) OurGameAnalysis::Event(c.args[0]);
        else if (c.args.size() == 2) OurGameAnalysis::Event(c.args[0], c.args[1]);
        else OurGameAnalysis::Event(c.args[0], c.args[1], c.args[2]);
        EXPECT_EQ(library(), std::vector<std::string>{c.library}) << c.args[0];
        EXPECT_EQ(events(), c.service.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.service})
            << c.args[0];
    }
}

TEST_F(OurGameAnalysisTest, PaidReportsFireEachThresholdOnceAndRestartItsTotal) {
    // The value counts millionths of the currency: 1500 / 1,000,000 = 0.0015. That is enough for
    // the 001 row to fire, while the other rows go on adding up.
    OurGameAnalysis::AdOnpaidEvent("USD", 1500);
    EXPECT_EQ(events(), (std::vector<std::string>{"Ad_Impression_Revenue[currency=USD,value=0.0015]",
                                                  "Total_Ads_Revenue_001[currency=USD,value=0.0015]"}));
    EXPECT_EQ(library(), std::vector<std::string>{"Total_Ads_Revenue_001"});
    EXPECT_EQ(stored("Total_Ads_Revenue_001"), "0");
    // Both tables have six rows, each with its own total. The row that fired is skipped because it
    // restarted at 0; the default of -1 makes an unwritten key fail the check.
    for (const auto* table : {OurGameAnalysis::BaseRevenueEvents, OurGameAnalysis::PerRevenueEvents})
        for (int i = 0; i < 6; ++i) {
            if (std::string(table[i].EventName) == "Total_Ads_Revenue_001") continue;
            EXPECT_EQ(OurGameAnalysis::PrefsGetDouble(table[i].EventName, -1), 0.0015) << table[i].EventName;
        }

    // Clears the recorders but not the stored totals, which carry into the second report: 001
    // starts again from 0 and reaches 0.0015, while 003 goes from 0.0015 to 0.003 and fires for
    // the first time.
    service->events.clear();
    statistics->calls.clear();
    OurGameAnalysis::AdOnpaidEvent("USD", 1500);
    EXPECT_EQ(events(), (std::vector<std::string>{"Ad_Impression_Revenue[currency=USD,value=0.0015]",
                                                  "Total_Ads_Revenue_001[currency=USD,value=0.0015]",
                                                  "Total_Ads_Revenue_003[currency=USD,value=0.003]"}));
    EXPECT_EQ(library(), (std::vector<std::string>{"Total_Ads_Revenue_001", "Total_Ads_Revenue_003"}));
    EXPECT_EQ(OurGameAnalysis::PrefsGetDouble("Total_Ads_Revenue_005", -1), 0.003);
    EXPECT_EQ(OurGameAnalysis::PrefsGetDouble("Total_Ads_Revenue_Per001", -1), 0.003);
}

TEST_F(OurGameAnalysisTest, ABigReportFiresEveryRowWithTheWholeTotal) {
    // Seeds 0.25 so that the dollar makes 1.25, a total that differs from the reported value. The
    // event must carry the total, and afterwards the row holds 0, with no remainder kept.
    engine::PlayerPrefs::SetString("Total_Ads_Revenue_Per050", "0.25");
    OurGameAnalysis::AdOnpaidEvent("USD", 1000000);  // exactly 1 dollar passes
    const auto sent = events();
    // One impression and the twelve table rows make 13 service events; the library gets the rows
    // but not the impression, hence 12.
    ASSERT_EQ(sent.size(), 13u);
    EXPECT_EQ(sent.back(), "Total_Ads_Revenue_Per050[currency=USD,value=1.25]");
    EXPECT_EQ(library().size(), 12u);
    EXPECT_EQ(stored("Total_Ads_Revenue_Per050"), "0");
}

TEST_F(OurGameAnalysisTest, RefusedReportsSendTheImpressionAndAnErrorButLeaveTheTotals) {
    struct Case {
        std::string currency;
        int64_t value;
        std::string impression, library;
    };
    // The impression goes out with whatever currency and value came in, and the library gets an
    // error event labelled with what was refused. The currency must match "USD" exactly, case
    // included. Amounts below zero or above 1 dollar are refused: 1000001 is one millionth over
    // the amount that the previous test accepts.
    const Case cases[] = {
        {"EUR", 1500, "Ad_Impression_Revenue[currency=EUR,value=0.0015]", "AdOnpaidCurrencyCodeErr(EUR,default)"},
        {"", 1500, "Ad_Impression_Revenue[currency=,value=0.0015]", "AdOnpaidCurrencyCodeErr(,default)"},
        {"usd", 1500, "Ad_Impression_Revenue[currency=usd,value=0.0015]", "AdOnpaidCurrencyCodeErr(usd,default)"},
        {"USD", 2000000, "Ad_Impression_Revenue[currency=USD,value=2]", "AdOnpaidValueErr(2_USD,default)"},
        {"USD", 1000001, "Ad_Impression_Revenue[currency=USD,value=1.000001]",
         "AdOnpaidValueErr(1.000001_USD,default)"},
        {"USD", -5, "Ad_Impression_Revenue[currency=USD,value=-5e-06]", "AdOnpaidValueErr(-5e-06_USD,default)"},
    };
    for (const Case& c : cases) {
        statistics->calls.clear();
        service->events.clear();
        OurGameAnalysis::AdOnpaidEvent(c.currency, c.value);
        EXPECT_EQ(events(), std::vector<std::string>{c.impression}) << c.currency << " " << c.value;
        EXPECT_EQ(library(), std::vector<std::string>{c.library}) << c.currency << " " << c.value;
        // "absent" rather than "0": a refused report doesn't write the total at all. The cases
        // share one store, so a write by one would also show in the later ones.
        EXPECT_EQ(stored("Total_Ads_Revenue_001"), "absent");
    }
}

TEST_F(OurGameAnalysisTest, AnUnreadableTotalCountsAsZero) {
    engine::PlayerPrefs::SetString("Total_Ads_Revenue_05", "lots");
    // Text that is no number and a missing key both give the caller's default; 7.0 can't be
    // mistaken for a zero.
    EXPECT_EQ(OurGameAnalysis::PrefsGetDouble("Total_Ads_Revenue_05", 7.0), 7.0);
    EXPECT_EQ(OurGameAnalysis::PrefsGetDouble("Total_Ads_Revenue_02", 7.0), 7.0);  // absent
    // Here the fallback is zero, so the unreadable text is replaced by 0 + 0.0015, which is too
    // little to fire this row.
    OurGameAnalysis::AdOnpaidEvent("USD", 1500);
    EXPECT_EQ(stored("Total_Ads_Revenue_05"), "0.0015");
    EXPECT_FALSE(errors.empty());
}

TEST_F(OurGameAnalysisTest, WithTheDesktopStandInsEachCallIsALineInItsFile) {
    auto file = std::make_shared<services::SimulatedStatisticsSource>(dir.file("statistics.jsonl"));
    auto simulated = std::make_shared<services::SimulatedAnalyticsService>(dir.file("analytics.jsonl"));
    OurGameAnalysis::SetReceivers(file, simulated);
    OurGameAnalysis::Init("Cadenzo", false);  // the dependency check answers from its own thread
    OurGameAnalysis::Event("SucceedLevel", "Level02");
    OurGameAnalysis::AdOnpaidEvent("USD", 1500);
    // Waits at most 500 sleeps of 2 ms, about a second, and stops as soon as collection is on.
    // Reading the service's file sooner could miss the line for that switch.
    for (int i = 0; i < 500 && !simulated->CollectionEnabled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(simulated->CollectionEnabled());
    auto lines = [](const std::string& path) {
        std::vector<nlohmann::json> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            nlohmann::json j = nlohmann::json::parse(line);
            j.erase("time");
            out.push_back(j);
        }
        return out;
    };
    EXPECT_EQ(lines(file->path()),
              (std::vector<nlohmann::json>{
                  {{"call", "initAppStatistics"}, {"appName", "Cadenzo"}, {"isDebug", false}},
                  {{"call", "sendEvent"}, {"event", "SucceedLevel"}, {"pair", {"Level02", "default"}}},
                  {{"call", "sendEvent"}, {"event", "Total_Ads_Revenue_001"}, {"pair", nullptr}},
              }));
    const auto service = lines(simulated->path());
    ASSERT_EQ(service.size(), 3u);  // the impression, the threshold, the collection switch (any order)
    int impressions = 0;
    // Lines are picked by event name because their order isn't fixed; a line without an "event"
    // key reads as "" and is passed over.
    for (const auto& line : service)
        if (line.value("event", "") == "Ad_Impression_Revenue") {
            ++impressions;
            EXPECT_EQ(line["parameters"], (nlohmann::json{{"currency", "USD"}, {"value", 0.0015}}));
        }
    EXPECT_EQ(impressions, 1);
}

}  // namespace
