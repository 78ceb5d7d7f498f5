/*
 * Runs the connectivity checks as coroutines on a host object against a local HTTP server, then
 * compares the answer, the static state left behind, the log and the requests that reached the
 * server. The URLs, the site index and the internet flag outlive a test, so the fixture sets up
 * the URLs and index before each one and restores the settings, flag and reachability after it. A
 * check's effect shows only after frames have run, so the tests wait on a condition with a time
 * limit.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "game/toolkit/network/NetworkChecker.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "game/toolkit/network/NetworkTool.h"
#include "support/EngineTest.h"
#include "support/TestHttpServer.h"

namespace {

using game::NetworkChecker;
using game::NetworkSettings;
using game::NetworkTool;
using testing_support::TestHttpServer;
using toolkit_test::LogCapture;
using namespace std::chrono_literals;

// Coroutines are started on a component; this one adds no behaviour and just carries them.
class Host : public engine::MonoBehaviour {};

class NetworkCheckTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = engine::GameObject::Create("host")->AddComponent<Host>();
        NetworkSettings::SetCommonUrls({server.url("/s0"), server.url("/s1"), server.url("/s2"), server.url("/s3")});
        NetworkSettings::SetPolicyServerUrl(server.url("/"));
        // Failed checks raise this static index, so without the reset a test would start at the
        // site where the one before it stopped.
        NetworkChecker::urlindex = 0;
    }
    void TearDown() override {
        // Comes first so that requests end while the server member still exists; members are
        // destroyed after TearDown.
        engine::WebRequestSystem::Shutdown();
        NetworkSettings::ResetToDefaults();
        NetworkTool::INTERNET_CONNECTION = true;
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        EngineTest::TearDown();
    }

    // Runs one connectivity check to its end; the answer, or none when it never came.
    std::optional<bool> check(std::chrono::milliseconds limit = 10s) {
        std::optional<bool> answer;
        int calls = 0;
        host->StartCoroutine(NetworkChecker::CheckGoogleConnectivity([&](bool ok) {
            answer = ok;
            ++calls;
        }));
        // The result of the wait is ignored on purpose: a check that never answered comes back as
        // an empty optional.
        toolkit_test::RunUntil([&] { return answer.has_value(); }, limit);
        // The extra frames give a wrong second callback time to arrive and be counted.
        Frames(3);
        EXPECT_LE(calls, 1);
        return answer;
    }

    // Paths come in the order of the requests. The method is checked on the way, so a check that
    // fetched a body with GET would fail here.
    std::vector<std::string> askedPaths() const {
        std::vector<std::string> paths;
        for (auto& r : server.requests()) {
            EXPECT_EQ(r.method, "HEAD");
            paths.push_back(r.path);
        }
        return paths;
    }

    TestHttpServer server;
    LogCapture log;
    Host* host = nullptr;
};

TEST_F(NetworkCheckTest, FailuresMoveOnThroughTheFirstThreeSites) {
    // No file is registered, so each check fails and raises the index by one. Indexes 0, 1, 2, 3
    // ask /s0, /s1, /s2, /s0, which is the index modulo 3; the stored index is not wrapped and
    // ends at 4.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(check(), false);
    EXPECT_EQ(askedPaths(), (std::vector<std::string>{"/s0", "/s1", "/s2", "/s0"}));
    EXPECT_EQ(NetworkChecker::urlindex, 4);
    EXPECT_EQ(log.Count("Network failed...."), 4);

    server.AddFile("/s1", "ok");
    EXPECT_EQ(check(), true);  // index 4 asks the second site
    // A success leaves the index alone, so the same site is asked again.
    EXPECT_EQ(check(), true);
    EXPECT_EQ(NetworkChecker::urlindex, 4);
    EXPECT_EQ(log.Count("Network is ok...."), 2);
}

TEST_F(NetworkCheckTest, ACheckThatTimesOutReportsFalseAfterTenSeconds) {
    TestHttpServer::Fault stall;
    // The stall outlasts the 14 s wait below, so a false answer can come only from the checker's
    // own timeout and not from a late reply.
    stall.stallBeforeHeaders = 15s;
    server.SetFault("/s0", stall);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(check(14s), false);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 9500ms);
    EXPECT_LT(took, 13s);
    // A timeout counts as a failure and moves on to the next site.
    EXPECT_EQ(NetworkChecker::urlindex, 1);
}

TEST_F(NetworkCheckTest, TheInternetFlagFollowsTheTermsTextFetch) {
    server.AddFile("/protocol/tos.txt", "terms");
    struct Case {
        const char* name;
        // Zero leaves the server's normal reply in place; another value replaces it.
        int status;
        bool stopServer;
        bool expected;
    };
    const Case cases[] = {
        {"text arrives", 0, false, true},
        {"server error", 500, false, false},
        {"not found", 404, false, false},
        {"text again", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer::Fault fault;
        fault.status = c.status;
        server.SetFault("/protocol/tos.txt", fault);
        // Starts at the opposite value, so the wait below cannot pass before the check has written
        // the flag.
        NetworkTool::INTERNET_CONNECTION = !c.expected;
        size_t before = server.requests().size();
        host->StartCoroutine(NetworkTool::CheckInternetConnection());
        ASSERT_TRUE(toolkit_test::RunUntil([&] { return NetworkTool::INTERNET_CONNECTION == c.expected; }));
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().path, "/protocol/tos.txt");
    }
}

TEST_F(NetworkCheckTest, TheFlagKeepsItsValueUntilACheckCompletesAndTheLastOneDecides) {
    server.AddFile("/protocol/tos.txt", "terms");
    TestHttpServer::Fault slow;
    // The five bytes of "terms" take over half a second, which keeps the first check open while
    // the second one fails.
    slow.dripBytes = 1;
    slow.dripEvery = 150ms;
    server.SetFault("/protocol/tos.txt", slow);
    NetworkTool::INTERNET_CONNECTION = true;
    host->StartCoroutine(NetworkTool::CheckInternetConnection());  // succeeds, slowly

    // Meanwhile a second check against a server that refuses connections fails at once.
    ASSERT_TRUE(toolkit_test::RunUntil([&] { return !server.requests().empty(); }));
    // Changed only after the first request has reached the server, so that check stays with the
    // old URL.
    NetworkSettings::SetPolicyServerUrl("http://127.0.0.1:1");
    host->StartCoroutine(NetworkTool::CheckInternetConnection());
    // Starting a check does not reset the flag.
    EXPECT_TRUE(NetworkTool::INTERNET_CONNECTION);
    // The later check finishes first and clears the flag, then the slow one sets it again: the
    // order of completion counts, not the order of starting.
    ASSERT_TRUE(toolkit_test::RunUntil([&] { return !NetworkTool::INTERNET_CONNECTION; }));
    ASSERT_TRUE(toolkit_test::RunUntil([&] { return NetworkTool::INTERNET_CONNECTION; }));
}

TEST_F(NetworkCheckTest, ReachabilityIsLoggedAndAnswered) {
    using engine::NetworkReachability;
    struct Case {
        NetworkReachability reachability;
        bool reachable;
        const char* line;
    };
    const Case cases[] = {
        {NetworkReachability::ReachableViaCarrierDataNetwork, true, "当前使用的是移动网络"},
        {NetworkReachability::ReachableViaLocalAreaNetwork, true, "当前使用的是：WiFi"},
        {NetworkReachability::NotReachable, false, "当前没有联网，请您先联网后再进行操作！"},
    };
    for (const Case& c : cases) {
        // Without this, a line logged by an earlier case could satisfy the check.
        log.Clear();
        engine::Application::SetInternetReachability(c.reachability);
        EXPECT_EQ(NetworkTool::IsNetworkReachability(), c.reachable);
        EXPECT_TRUE(log.Has(c.line)) << c.line;
    }
}

}  // namespace
