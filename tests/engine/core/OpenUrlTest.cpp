// The desktop URL opener: which addresses are handed on, and that xdg-open gets the address as its
// one argument with no shell between.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "support/TempDir.h"

namespace {

class OpenUrlTest : public ::testing::Test {
protected:
    // The opener is static state, so one left behind would serve later tests. The first test's
    // opener also captures a local vector by reference, which is gone once that test returns.
    void TearDown() override { engine::Application::SetUrlOpener(nullptr); }
};

TEST_F(OpenUrlTest, OnlyWebAndStoreAddressesReachTheOpener) {
    std::vector<std::string> opened;
    engine::Application::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        const char* url;
        bool handedOn;
    };
    const Case cases[] = {
        {"https://example.org/page?a=1&b=2", true},
        {"http://127.0.0.1:8765/", true},
        {"market://details?id=com.example.game&referrer=x", true},
        {"itms-apps://store.example/review?id=42", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"HTTPS://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nsecond line", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        // The opener returns true whenever it is called, so a false here means the address was
        // turned down before reaching it.
        EXPECT_EQ(engine::Application::OpenURL(c.url), c.handedOn);
        EXPECT_EQ(opened.size(), c.handedOn ? 1u : 0u);
        if (c.handedOn && !opened.empty()) {
            EXPECT_EQ(opened[0], c.url);
        }
    }
}

TEST_F(OpenUrlTest, XdgOpenGetsTheAddressAsItsOnlyArgument) {
    testing_support::TempDir dir;
    const std::string record = dir.file("args");
    const std::string fake = dir.file("xdg-open");
    {
        std::ofstream script(fake);
        // The script writes its argument count and first argument to a temporary name, then
        // renames it, so the polling loop below cannot read a half-written record.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record << ".tmp'\nmv '" << record << ".tmp' '"
               << record << "'\n";
    }
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // The fake's directory goes first to win the lookup; the old path stays behind it because the
    // script needs mv.
    setenv("PATH", (dir.str() + ":" + savedPath).c_str(), 1);

    // Characters a shell would act on must arrive as they are.
    const std::string url = "https://example.org/?q=$(id);echo&x='1'|cat>out";
    const bool started = engine::Application::OpenURL(url);
    // Restored before the assertion, which leaves the function when it fails.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(started);

    std::string text;
    // The script may still be running when OpenURL returns, so wait up to 500 times 10 ms, about 5
    // s.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(text, "1\n" + url + "\n");
}

TEST_F(OpenUrlTest, AMissingOpenerIsReportedAsNotStarted) {
    testing_support::TempDir empty;
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    // With an empty directory as the whole PATH, no xdg-open can be found.
    setenv("PATH", empty.str().c_str(), 1);
    const bool started = engine::Application::OpenURL("https://example.org/");
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(started);
}

}  // namespace
