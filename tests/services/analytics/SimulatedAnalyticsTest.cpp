// The desktop's analytics stand-ins: each call becomes one JSON line in its file, lines from several
// threads stay whole, and the dependency check answers from a thread of its own.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/analytics/SimulatedAnalyticsService.h"
#include "services/analytics/SimulatedStatisticsSource.h"
#include "support/TempDir.h"

using namespace services;
using nlohmann::json;

namespace {

// Returns the parsed lines without their "time", so that a test can compare whole objects with
// fixed JSON. A file that cannot be opened gives an empty vector, which the callers' size checks
// then report.
std::vector<json> readLines(const std::string& path) {
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off, a malformed line gives a discarded value, so the failure
        // message can quote the line.
        json j = json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
        j.erase("time");
        lines.push_back(std::move(j));
    }
    return lines;
}

TEST(SimulatedStatisticsSourceTest, WritesEachCallAsOneLine) {
    testing_support::TempDir dir;
    SimulatedStatisticsSource source(dir.file("sub/statistics.jsonl"));  // the folder is made on demand
    source.initAppStatistics("Cadenzo", false);
    source.sendEvent("StartLevel", StatisticsSource::Pair{"Level03", "default"});
    source.sendEvent("click_ourvideo", std::nullopt);
    source.sendEvent("bad\xff", std::nullopt);  // not UTF-8: replaced, the line stays JSON
    const auto lines = readLines(source.path());
    // ASSERT rather than EXPECT, because the indexing below must not run past a shorter vector.
    ASSERT_EQ(lines.size(), 4u);
    // JSON objects are compared by content, so the order of the keys in the file does not matter.
    EXPECT_EQ(lines[0], json::parse(R"({"call":"initAppStatistics","appName":"Cadenzo","isDebug":false})"));
    EXPECT_EQ(lines[1], json::parse(R"({"call":"sendEvent","event":"StartLevel","pair":["Level03","default"]})"));
    EXPECT_EQ(lines[2], json::parse(R"({"call":"sendEvent","event":"click_ourvideo","pair":null})"));
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, here standing for the
    // single byte FF.
    EXPECT_EQ(lines[3]["event"], "bad\xEF\xBF\xBD");
}

TEST(SimulatedAnalyticsServiceTest, WritesEventsWithTheirParameters) {
    testing_support::TempDir dir;
    SimulatedAnalyticsService service(dir.file("analytics.jsonl"), {.answerOnThread = false});
    service.LogEvent("Ad_Impression_Revenue", {{"currency", std::string("USD")}, {"value", 0.0015}});
    service.LogEvent("FB_x", {});
    const auto lines = readLines(service.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], json::parse(R"({"call":"LogEvent","event":"Ad_Impression_Revenue",
                                        "parameters":{"currency":"USD","value":0.0015}})"));
    EXPECT_EQ(lines[1], json::parse(R"({"call":"LogEvent","event":"FB_x","parameters":{}})"));
}

TEST(SimulatedAnalyticsServiceTest, AnswersTheDependencyCheckFromAnotherThread) {
    testing_support::TempDir dir;
    SimulatedAnalyticsService service(dir.file("analytics.jsonl"),
                                      {.status = AnalyticsService::DependencyStatus::UnavailableMissing});
    // Carries the status together with the id of the thread that ran the callback, since that id
    // can only be taken inside it.
    std::promise<std::pair<AnalyticsService::DependencyStatus, std::thread::id>> answer;
    service.CheckAndFixDependenciesAsync([&](AnalyticsService::DependencyStatus s) {
        answer.set_value({s, std::this_thread::get_id()});
    });
    // Blocks until the callback has delivered its answer. The lambda refers to the local promise,
    // so the test must not end before that; a callback that never comes would hang here.
    const auto [status, thread] = answer.get_future().get();
    EXPECT_EQ(status, AnalyticsService::DependencyStatus::UnavailableMissing);
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(SimulatedAnalyticsServiceTest, LinesFromSeveralThreadsStayWhole) {
    testing_support::TempDir dir;
    SimulatedAnalyticsService service(dir.file("analytics.jsonl"), {.answerOnThread = false});
    const std::string longText(5000, 'x');  // longer than one write of a stream buffer
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 50 events each give the 200 lines expected below.
            for (int i = 0; i < 50; ++i) service.LogEvent("e", {{"p", longText}});
        });
    // Joined before reading, so that every call has returned and no thread still uses the captured
    // locals.
    for (auto& t : threads) t.join();
    const auto lines = readLines(service.path());
    ASSERT_EQ(lines.size(), 200u);
    // The count alone would miss text mixed between lines, so each long value is compared in full.
    for (const json& line : lines) EXPECT_EQ(line["parameters"]["p"], longText);
}

}  // namespace
