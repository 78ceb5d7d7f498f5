// The start-up screen: the notice, the version file fetched once, the hand-over after seven
// seconds to the main panel or the sign-in by the day's boundary, and the transition panel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PanelsTest.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/Loading.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using game::PlayerLocalData;
using game::UIManager;

// 2026-01-01 12:00 UTC (20:00 at UTC+8).
constexpr int64_t kNow = 1767268800000;
// 24 × 3,600 × 1,000 gives 86,400,000 ms, so kNow - kDay is the same hour on the previous calendar
// day.
constexpr int64_t kDay = 24LL * 3600 * 1000;

// Replaces what the start-up screen depends on (data folder, content address, clock, panels) so
// that each test decides only the saved state and the passing of frames.
class LoadingTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        engine::Application::SetPersistentDataPath(dir.str());
        game::GameSettings settings;
        settings.contentBaseUrl = "http://127.0.0.1:1";  // nothing listens: every fetch fails at once
        game::GameConfig::Configure(settings);
        // The clock stands still. Frames still pass their own delta, so the seven-second wait is
        // driven by Frames() and not by this time.
        SetClock([] { return kNow; });
        // Plain stand-ins for the panels the hand-over may show, under the manager.
        for (UIManager::UIType type : {UIManager::NORICEPANEL, UIManager::MAINPANEL, UIManager::SIGNPANEL}) {
            // The panels start hidden, so a panel found active later was shown by the code under
            // test.
            auto* go = engine::GameObject::Create("Panel" + std::to_string(type), UIManager::Instance()->transform());
            go->SetActive(false);
            UIManager::Instance()->panelDict[type] = go->AddComponent<game::UIBase>();
        }
    }
    // The configuration and the data path are static and outlive the fixture, so both go back to
    // their defaults here. Otherwise the next test would inherit the dead address and this test's
    // folder.
    void TearDown() override {
        PanelsTest::TearDown();
        game::GameConfig::Configure(game::GameSettings{});
        engine::Application::SetPersistentDataPath("");
    }

    // Creates the screen and advances one frame, because Start runs with a frame and not inside
    // AddComponent. Tests that call LoadScene() directly skip this step.
    game::Loading* Start() {
        auto* loading = engine::GameObject::Create("Loading")->AddComponent<game::Loading>();
        Frame();  // Start runs
        return loading;
    }
    static bool Shown(UIManager::UIType type) { return UIManager::Instance()->IsActive(type); }
};

TEST_F(LoadingTest, AFirstStartOfflineWaitsForTheNoticeThenHandsOverSevenSecondsLater) {
    PlayerLocalData::ModifCurrentLevel(2);
    game::Loading* loading = Start();
    EXPECT_TRUE(Shown(UIManager::NORICEPANEL));
    EXPECT_TRUE(Logged("下载出错:等下次启动再下载"));
    EXPECT_EQ(game::GameManager::Instance()->curLevelID, 2);
    EXPECT_EQ(engine::Application::sleepTimeout(), engine::SleepTimeout::NeverSleep);

    // 600 frames at 1/60 s are longer than the seven-second wait, so a timer that started before
    // the notice was accepted would be caught here.
    Frames(600, 1.0f / 60);  // ten seconds: still waiting for the notice
    EXPECT_TRUE(loading->gameObject()->activeSelf());
    EXPECT_FALSE(Shown(UIManager::MAINPANEL));

    PlayerLocalData::ModifIsProtocolNew(true);  // accepted
    // 360 frames are 6 s after acceptance, still short of the seven.
    Frames(6 * 60, 1.0f / 60);
    EXPECT_FALSE(Shown(UIManager::MAINPANEL));
    // 75 more frames add 1.25 s. The total of 7.25 s passes the seven with a small margin for
    // rounding in the summed deltas.
    Frames(75, 1.0f / 60);
    EXPECT_TRUE(Shown(UIManager::MAINPANEL));  // no sign-in before a first run has ended
    EXPECT_FALSE(loading->gameObject()->activeSelf());
}

TEST_F(LoadingTest, AnExistingVersionFileIsReadAndNeverFetchedAgain) {
    // An ofstream creates the file but not its folders. Without this step the write would fail
    // silently and the test would run as if no version file existed.
    std::filesystem::create_directories(std::filesystem::path(game::GameConfig::versionPatch()).parent_path());
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // closed before Start() reads it.
    std::ofstream(game::GameConfig::versionPatch()) << R"({"version": "1.0.2", "bundleLength": {"christmas": 4096}})";
    PlayerLocalData::ModifIsProtocolNew(true);
    Start();
    EXPECT_FALSE(Shown(UIManager::NORICEPANEL));
    EXPECT_FALSE(Logged("下载出错"));
    EXPECT_EQ(game::GameManager::Instance()->bundleLength["christmas"], 4096);

    // Cleared first, so that the 4096 from the first read cannot be mistaken for a result of the
    // second.
    game::GameManager::Instance()->bundleLength = nullptr;
    std::ofstream(game::GameConfig::versionPatch()) << "[1, 2, 3]";  // not an object: nothing taken
    Start();
    EXPECT_TRUE(game::GameManager::Instance()->bundleLength.is_null());
}

// Calls LoadScene() directly, without the notice or the wait, so that each row checks just the
// choice of panel and the number of sign-ins left.
TEST_F(LoadingTest, TheHandOverChoosesTheSignInByTheDaysBoundary) {
    struct Case {
        const char* what;
        bool runEnded;
        std::vector<int64_t> signs;
        UIManager::UIType panel;
        size_t signsAfter;
    };
    // The fixed clock reads 20:00 at UTC+8. One hour earlier is still the same day and leads to
    // the main panel, while a whole day earlier makes a sign-in due. With seven entries and a new
    // day the list is emptied, hence 0 afterwards.
    const Case cases[] = {
        {"never signed in, first run not ended", false, {}, UIManager::MAINPANEL, 0},
        {"never signed in, first run ended", true, {}, UIManager::SIGNPANEL, 0},
        {"signed in today", true, {kNow - 3600 * 1000}, UIManager::MAINPANEL, 1},
        {"signed in yesterday", true, {kNow - kDay}, UIManager::SIGNPANEL, 1},
        {"seven sign-ins and a new day", true, {1, 2, 3, 4, 5, 6, kNow - kDay}, UIManager::SIGNPANEL, 0},
        {"signed in yesterday, first run not ended", false, {kNow - kDay}, UIManager::MAINPANEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one saved state, so the sign-ins and the visible panels of the row before
        // are cleared first.
        PlayerLocalData::ResetSignRate();
        for (int64_t t : c.signs) PlayerLocalData::ModifSignRate(t);
        PlayerLocalData::playerdata.IsProtocol = c.runEnded;
        for (auto& [type, panel] : UIManager::Instance()->panelDict) panel->gameObject()->SetActive(false);
        game::Loading* loading = engine::GameObject::Create("Loading")->AddComponent<game::Loading>();
        loading->LoadScene();
        EXPECT_TRUE(Shown(c.panel));
        // Passing 0 reads the list without adding an entry, as the rows that expect 0 show.
        EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), c.signsAfter);
        EXPECT_FALSE(loading->gameObject()->activeSelf());
    }
}

TEST_F(LoadingTest, ASignInThatCannotShowHandsOverToTheHomeScreen) {
    // The sign-in's template is missing: the manager has no panel for it and cannot make one.
    UIManager::Instance()->panelDict[UIManager::SIGNPANEL]->gameObject()->SetActive(false);
    // The panel is hidden through its dictionary entry before that entry is erased, since
    // afterwards the entry can no longer lead to it.
    UIManager::Instance()->panelDict.erase(UIManager::SIGNPANEL);
    // The root is shared by the whole process, so it is kept and put back at the end. The checks
    // in between are EXPECTs, which carry on after a failure, so a failed check does not skip the
    // restore.
    const std::string resources = engine::Resources::root();
    engine::Resources::SetRoot(dir.str());          // a resources folder without panels
    PlayerLocalData::playerdata.IsProtocol = true;  // a sign-in is due
    game::Loading* loading = engine::GameObject::Create("Loading")->AddComponent<game::Loading>();
    loading->LoadScene();
    EXPECT_TRUE(Shown(UIManager::MAINPANEL));
    EXPECT_FALSE(Shown(UIManager::SIGNPANEL));
    engine::Resources::SetRoot(resources);
}

}  // namespace
