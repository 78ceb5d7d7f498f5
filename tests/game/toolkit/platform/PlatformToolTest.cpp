// Store links, installed applications, activity calls and the frame-rate read-out on the desktop.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/config/GameConfig.h"
#include "game/toolkit/platform/PlatformTool.h"
#include "game/toolkit/platform/ShowFPS.h"
#include "support/EngineTest.h"

namespace {

using game::AndroidTool;
using game::IOSTool;
using game::PlatformTool;

// Drives the platform tools on the desktop with a recording URL opener in place of a real browser.
// SetUp routes opened addresses into `opened` and configures one package name, one installed
// application and a store host; the tests call the static tools and compare what was recorded or
// returned. The opener, the settings and the activity functions are process-wide, so TearDown
// resets them for the next test. The last test stands apart: it drives the frame-rate component
// with frames of a fixed length.
class PlatformToolTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The lambda captures this fixture, so the opener has to be cleared in TearDown before
        // `opened` is destroyed.
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        game::GameSettings settings;
        settings.packName = "com.example.cadenzo";
        settings.installedApplications = {"com.example.other"};
        settings.iosStoreHost = "store.example";
        game::GameConfig::Configure(settings);
    }
    void TearDown() override {
        engine::Application::SetUrlOpener(nullptr);
        game::GameConfig::Configure(game::GameSettings{});
        AndroidTool::ClearActivityFunctions();
        EngineTest::TearDown();
    }
    std::vector<std::string> opened;
};

TEST_F(PlatformToolTest, StorePagesOpenTheMarketAddressWithTheReferrer) {
    PlatformTool::Application_link("com.example.other", PlatformTool::kStorePackage);
    PlatformTool::RateForUs();
    IOSTool::Application_link("123456");
    // The addresses are compared in call order. RateForUs takes no id, so the second address
    // carries the configured packName.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "market://details?id=com.example.other&referrer=refer_from_cadenzo1",
                          "market://details?id=com.example.cadenzo&referrer=refer_from_cadenzo1",
                          "itms-apps://store.example/WebObjects/MZStore.woa/wa/"
                          "viewContentsUserReviews?type=Purple+Software&id=123456",
                      }));
}

TEST_F(PlatformToolTest, IdsThatAreNotPackageIdsOpenNothing) {
    // Package ids arrive from the promotion feed: none may add to the address.
    for (const char* id : {"com.example.x&referrer=evil", "com.example.x#frag", "com..example", ".com.example",
                           "com.example.", "1com.example", "com.exa mple", ""}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(AndroidTool::IsPackageId(id));
        PlatformTool::Application_link(id, PlatformTool::kStorePackage);
    }
    // Here the id is valid and the store package carries the extra parameter, so both arguments
    // have to pass the check.
    PlatformTool::Application_link("com.example.other", "com.android.vending&x=1");
    IOSTool::Application_link("12&id=34");
    EXPECT_TRUE(opened.empty());
    // Digits, underscores and capitals are accepted inside a segment; a digit at its start is not,
    // as "1com.example" above shows.
    EXPECT_TRUE(AndroidTool::IsPackageId("com.example_1.Game2"));
}

TEST_F(PlatformToolTest, InstalledApplicationsAndTheActivity) {
    EXPECT_TRUE(AndroidTool::InstalledApk("com.example.other"));
    EXPECT_FALSE(AndroidTool::InstalledApk("com.example.missing"));
    EXPECT_FALSE(PlatformTool::InstalledApk("com.example.other"));  // the entry point never answers true
    EXPECT_FALSE(IOSTool::installedApk("com.example.other"));
    EXPECT_EQ(AndroidTool::GetAndroidStatusBarHeight(), 0);

    int calls = 0;
    AndroidTool::RegisterActivityFunction("getChannel", [&] {
        ++calls;
        return std::string("desktop");
    });
    EXPECT_EQ(AndroidTool::CallStringFunction("getChannel"), "desktop");
    // The void call runs the same registered function and drops its string, which brings the count
    // to 2.
    AndroidTool::CallVoidFunction("getChannel");
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(AndroidTool::CallVoidFunction("noSuchMethod"), std::runtime_error);
    EXPECT_THROW(AndroidTool::CallStringFunction("noSuchMethod"), std::runtime_error);
}

TEST_F(PlatformToolTest, ShowFpsHoldsTheFrameRateAndMeasuresEachSpan) {
    // Adding ShowFPS sets the global target rate to 30, so the old value is kept here and put back
    // at the end.
    const int before = engine::Application::targetFrameRate();
    auto* go = engine::GameObject::Create("Fps");
    auto* fps = go->AddComponent<game::ShowFPS>();
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    EXPECT_EQ(fps->Label(), "FPS: 0");

    // 0.0625 is a power of two, so 32 additions give exactly 2.0 with no rounding, and the strict
    // comparison can be tested at its edge.
    Frames(32, 0.0625f);  // exactly 2 s: not yet past the 2 s span
    EXPECT_EQ(fps->fps(), 0.0f);
    Frames(1, 0.0625f);  // 33 frames over 2.0625 s
    EXPECT_FLOAT_EQ(fps->fps(), 16.0f);
    Frames(1, 0.0625f);
    auto* label = go->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), fps->Label());
    // rfind with position 0 can match at the start only, which makes this a prefix test.
    EXPECT_EQ(label->text().rfind("FPS: 16", 0), 0u) << label->text();
    EXPECT_EQ(label->fontSize(), 40);
    engine::Application::SetTargetFrameRate(before);
}

}  // namespace
