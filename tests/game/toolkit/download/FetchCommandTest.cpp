#include "game/toolkit/download/FetchCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/net/WebRequestSystem.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using game::FetchOptions;
using game::RunFetch;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using toolkit_test::Exists;
using toolkit_test::Pattern;
using toolkit_test::ReadFile;
using toolkit_test::WriteFile;
using namespace std::chrono_literals;

class FetchCommandTest : public ::testing::Test {
protected:
    void TearDown() override { engine::WebRequestSystem::Shutdown(); }

    TempDir dir;
    TestHttpServer server;
    std::string out = dir.file("bundles/city");
};

TEST_F(FetchCommandTest, FetchesTheFileAndShowsOneUpdatingLineOnATerminal) {
    const std::string content = Pattern(3'000'000);
    server.AddFile("/city", content);
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, true), 0) << progress.str();
    EXPECT_TRUE(ReadFile(out) == content);
    EXPECT_FALSE(Exists(out + ".temp"));

    const std::string text = progress.str();
    EXPECT_NE(text.find("\r" + out + ": 100%"), std::string::npos) << text;
    // Everything up to the closing line is one line rewritten in place.
    size_t closing = text.find("Saved " + out + " (3000000 bytes)");
    ASSERT_NE(closing, std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(closing), '\n'), 1);
}

TEST_F(FetchCommandTest, PlainOutputIsWholeLinesAndResumesFromThePartialFile) {
    const std::string content = Pattern(2'000'000);
    server.AddFile("/city", content);
    WriteFile(out + ".temp", content.substr(0, 500'000));
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 0) << progress.str();
    EXPECT_EQ(server.lastRequest("/city")->header("Range"), "bytes=500000-");
    EXPECT_TRUE(ReadFile(out) == content);

    const std::string text = progress.str();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("Resuming " + out + " from byte 500000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(out + ": 100% (2000000 / 2000000 bytes)\n"), std::string::npos) << text;
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 13) << text;
}

TEST_F(FetchCommandTest, FailuresExitNonZeroWithTheErrorAndKeepThePartialFile) {
    const std::string content = Pattern(400'000);
    server.AddFile("/city", content);

    struct Case {
        const char* name;
        std::string url;
        TestHttpServer::Fault fault;
        const char* expected;
    };
    TestHttpServer::Fault notFound;
    notFound.status = 404;
    TestHttpServer::Fault cut;
    cut.cutAfter = 100'000;
    TestHttpServer::Fault stall;
    stall.stallAfterBytes = 50'000;
    stall.stallBody = 10s;
    const Case cases[] = {
        {"missing", server.url("/city"), notFound, "404"},
        {"refused", "http://127.0.0.1:1/city", {}, "fetch failed"},
        {"cut", server.url("/city"), cut, "fetch failed"},
        {"stall", server.url("/city"), stall, "no data for 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault("/city", c.fault);
        std::ostringstream progress;
        FetchOptions options;
        options.stallTimeoutSeconds = 1;
        EXPECT_EQ(RunFetch(c.url, out, progress, false, options), 1);
        EXPECT_NE(progress.str().find(c.expected), std::string::npos) << progress.str();
        EXPECT_FALSE(Exists(out));
    }
    // The cut and the stall left a prefix behind; a last run completes the same file.
    EXPECT_GT(std::filesystem::file_size(out + ".temp"), 0u);
    server.ClearFault("/city");
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 0) << progress.str();
    EXPECT_TRUE(ReadFile(out) == content);
}

}  // namespace
