// The panels as the desktop draws them at 405 x 720, from the start-up screen through a first install
// and then shown over the level: the notice, the home screen, the revive offer mid-countdown, the
// level-complete panel, the daily sign-in with its bonus skin, and each small dialog and shop over
// its dim. The pictures can be kept (CADENZO_PANEL_SHOTS=DIR). Runs under an X server or on SDL's
// offscreen driver; skips without a GL context unless CADENZO_EXPECT_VIDEO_DRIVER is set (then it
// fails), and when the resources are not built.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "game/GameComponents.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/ScriptPlayer.h"
#include "game/toolkit/common/SDKManager.h"
#include "game/toolkit/ourads/AdsPanel.h"
#include "game/toolkit/ourads/OurAdsManager.h"
#include "game/toolkit/promotion/AppIcon.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/AchievePanel.h"
#include "game/ui/panels/DialPanel.h"
#include "game/ui/panels/Dialogs.h"
#include "game/ui/panels/MainPanel.h"
#include "game/ui/panels/SignPanel.h"
#include "platform/sdl/SdlApp.h"
#include "services/ads/sim/SimulatedAdScreen.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using engine::Color;
using game::UIManager;

float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
float Brightness(Color c) { return (c.r + c.g + c.b) / 3; }

class SdlPanelScreenshotTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string resources = std::string(CADENZO_BUILD_DIR) + "/resources";
        if (!std::filesystem::exists(resources + "/UIPanel/MainPanel/MainPanel.template.json"))
            GTEST_SKIP() << "the panels have not been built (target cadenzo_resources)";
        engine::Application::ClearQuitRequest();
        engine::Application::SetPersistentDataPath(data_.str());
        engine::Resources::SetRoot(resources);
        platform::SdlAppOptions options;
        options.offscreen = !platform::DisplayAvailable();
        options.audio = false;
        platform::SdlResult r = app_.Init(options);
        const char* expected = std::getenv("CADENZO_EXPECT_VIDEO_DRIVER");
        if (!r.success && expected) FAIL() << "no OpenGL 3.3 context on " << expected << ": " << r.error;
        if (!r.success) GTEST_SKIP() << "no OpenGL 3.3 context: " << r.error;
        engine::SceneLoader::Install();
        game::RegisterGameComponents();
        engine::GameObject::Create("SDKManager")->AddComponent<game::SDKManager>();
        ASSERT_TRUE(engine::SceneManager::LoadScene(game::kFirstScene));
        // A first install up to the home screen: the notice (pictured), the tutorial, the hand closed.
        // The panels' own handlers stand in for the clicks: with other windows on the same display a
        // window may lose the focus, and with it the input it was given (the headless scenarios
        // play these steps through the input).
        Play("wait-until active NORICEPANEL within 5\nwait 0.6\n");
        notice_ = Shot("notice");
        auto* notice = dynamic_cast<game::NoticePanel*>(Panel(UIManager::NORICEPANEL));
        ASSERT_NE(notice, nullptr);
        notice->onAcceptClick();
        Play("wait-until active GUIDEPANEL within 15\nwait 0.6\n");
        auto* guide = dynamic_cast<game::GuidePanel*>(Panel(UIManager::GUIDEPANEL));
        ASSERT_NE(guide, nullptr);
        for (int page = 0; page < 3; ++page) {
            guide->OnNextBtn();
            Play("wait 0.6\n");
        }
        auto* home = dynamic_cast<game::MainPanel*>(Panel(UIManager::MAINPANEL));
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(home->IsHandShowing());
        home->CloseHandNode();
        Play("wait 0.6\n");
    }
    void TearDown() override {
        app_.Shutdown();
        engine::Application::ClearQuitRequest();
        EngineTest::TearDown();
        game::PlayerLocalData::ResetForTests();
        engine::PlayerPrefs::Close();
        engine::Application::SetPersistentDataPath("");
    }

    void Play(const std::string& steps) {
        game::Script script;
        std::string error;
        ASSERT_TRUE(game::ParseScript(steps, "steps", &script, &error)) << error;
        std::ostringstream out;
        ASSERT_EQ(game::RunScript(script, out,
                                  [this] {
                                      app_.Frame(1.0f / 60);
                                      return true;
                                  }),
                  0)
            << out.str();
    }
    /// The frame last drawn; kept as DIR/<name>.png when CADENZO_PANEL_SHOTS names a folder.
    std::shared_ptr<engine::Texture2D> Shot(const std::string& name) {
        if (const char* dir = std::getenv("CADENZO_PANEL_SHOTS"))
            app_.Screenshot(std::string(dir) + "/" + name + ".png");
        return app_.CaptureFrame();
    }
    /// A pixel by screen position from the top left (the capture's rows run bottom-up).
    static Color At(const engine::Texture2D& t, int x, int y) { return t.GetPixel(x, t.height() - 1 - y); }
    /// How many of the pixels of a box lie within `tolerance` of `colour`.
    static int Count(const engine::Texture2D& t, int x0, int y0, int x1, int y1, Color colour, float tolerance) {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2)
                if (Distance(At(t, x, y), colour) < tolerance) ++n;
        return n;
    }
    static game::UIBase* Panel(UIManager::UIType type) {
        const auto& panels = UIManager::Instance()->PanelDict();
        auto it = panels.find(type);
        return it == panels.end() ? nullptr : it->second.get();
    }
    static void Show(UIManager::UIType type) { ASSERT_NE(UIManager::Instance()->ShowPanel(type, true), nullptr); }

    testing_support::TempDir data_;
    platform::SdlApp app_;
    std::shared_ptr<engine::Texture2D> notice_;
    // The kit's palette (content/ui/palette.json).
    const Color primary{1.0f, 0x8A / 255.0f, 0x5C / 255.0f};
    const Color paper{1.0f, 0xFB / 255.0f, 0xF3 / 255.0f};
    const Color gold{1.0f, 0xC9 / 255.0f, 0x3C / 255.0f};
};

TEST_F(SdlPanelScreenshotTest, TheNoticeAndThenTheHomeScreenWithItsTitleAndStartButton) {
    ASSERT_TRUE(notice_);
    EXPECT_GT(Count(*notice_, 100, 250, 305, 450, paper, 0.04f), 200) << "the notice's card";
    EXPECT_GT(Count(*notice_, 110, 490, 300, 550, primary, 0.08f), 100) << "its accept button";
    auto shot = Shot("home");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 405);
    // The start button's face below the middle, the title plate's gold near the top.
    EXPECT_GT(Count(*shot, 110, 480, 300, 560, primary, 0.08f), 100);
    EXPECT_GT(Count(*shot, 80, 90, 320, 150, gold, 0.08f), 100);
}

TEST_F(SdlPanelScreenshotTest, TheReviveOfferCountsDownAroundItsRingAndTheResultPanelShowsTheWin) {
    auto* gm = game::GameManager::Instance();
    Show(UIManager::REVIVEPANEL);
    Play("wait 1.6\n");  // the ring about two thirds full, the label at 3
    auto revive = Shot("revive");
    const int ring = Count(*revive, 100, 200, 305, 380, gold, 0.1f);
    EXPECT_GT(ring, 150) << "the countdown's ring";
    Play("wait 2\n");
    auto later = Shot("revive-later");
    EXPECT_LT(Count(*later, 100, 200, 305, 380, gold, 0.1f), ring) << "the ring empties as the seconds go";
    UIManager::Instance()->HidePanel(UIManager::REVIVEPANEL, false);

    gm->gamePercent = 1.0f;
    gm->crownCount = 3;
    gm->diaCount = 5;
    Show(UIManager::SUCCEDPANEL);
    Play("wait 1.6\n");
    auto done = Shot("level-complete");
    EXPECT_GT(Count(*done, 40, 150, 365, 650, paper, 0.04f), 1000) << "the result card";
    EXPECT_GT(Count(*done, 40, 150, 365, 650, gold, 0.1f), 50) << "the crowns and the reward rows";
}

TEST_F(SdlPanelScreenshotTest, EachDialogStandsOnItsCardOverADimmedScreen) {
    auto before = Shot("before-dialogs");
    const Color corner = At(*before, 12, 700);
    for (UIManager::UIType type : {UIManager::SETPANEL, UIManager::RATEPANEL, UIManager::EXITPANEL,
                                   UIManager::CHECKNETPANEL, UIManager::POWERPANEL, UIManager::DIAMONDPANEL}) {
        SCOPED_TRACE(UIManager::Instance()->UInames[type]);
        Show(type);
        Play("wait 0.7\n");
        auto shot = Shot(UIManager::Instance()->UInames[type]);
        EXPECT_GT(Count(*shot, 100, 250, 305, 450, paper, 0.04f), 200) << "the card in the middle";
        EXPECT_LT(Brightness(At(*shot, 12, 700)), Brightness(corner) - 0.05f) << "the dim around it";
        UIManager::Instance()->HidePanel(type, false);
        Play("wait 0.1\n");
    }
}

TEST_F(SdlPanelScreenshotTest, TheAchievementsShowTheirProgressAndWhichCanBeClaimed) {
    // Claimable: 25 crowns, 10 revives, the first win; not yet: 3 videos, no level unlocked.
    game::PlayerLocalData::ModifCollectCrown(25);
    game::PlayerLocalData::ModifReviveCount(10);
    game::PlayerLocalData::ModifWatchVideoCount(3 - game::PlayerLocalData::ModifWatchVideoCount(0));
    game::PlayerLocalData::ModifFirstSuccedCount(1);
    auto* home = dynamic_cast<game::MainPanel*>(Panel(UIManager::MAINPANEL));
    ASSERT_NE(home, nullptr);
    home->onAchieveBtnCiick();
    Play("wait 0.7\n");
    ASSERT_TRUE(UIManager::Instance()->IsActive(UIManager::ACHIECEPANEL));
    auto shot = Shot("AchievePanel");
    const Color disabled{0xD4 / 255.0f, 0xD0 / 255.0f, 0xDF / 255.0f};
    const bool claimable[] = {true, true, false, true, false};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE("achieve" + std::to_string(row + 1));
        const int y = 198 + row * 92;  // the rows' claim buttons, one under the other on the right
        const int face = Count(*shot, 280, y - 18, 336, y + 18, primary, 0.08f);
        const int pale = Count(*shot, 280, y - 18, 336, y + 18, disabled, 0.06f);
        EXPECT_GT(claimable[row] ? face : pale, 60) << "face " << face << ", pale " << pale;
        EXPECT_LT(claimable[row] ? pale : face, 20);
    }

    // A claim: the diamonds on their way to the counter, the close button held until they land.
    const Color danger{1.0f, 0x5C / 255.0f, 0x6C / 255.0f};
    const int closeBefore = Count(*shot, 358, 91, 398, 131, danger, 0.08f);
    auto* achievements = dynamic_cast<game::AchievePanel*>(Panel(UIManager::ACHIECEPANEL));
    ASSERT_NE(achievements, nullptr);
    achievements->onGetBtnClick(1);
    Play("wait 0.5\n");
    auto claim = Shot("AchievePanel_claim");
    EXPECT_GT(closeBefore, 60) << "the close button's face";
    EXPECT_LT(Count(*claim, 358, 91, 398, 131, danger, 0.08f), closeBefore / 2) << "the close button waits";
}

TEST_F(SdlPanelScreenshotTest, TheSignInShowsTheWeekWithTodayInGoldAndThenTheBonusSkin) {
    using game::PlayerLocalData;
    PlayerLocalData::ModifIsProtocol(true);
    const int64_t yesterday = game::TimeUtil::GetCurrentTime() - 24LL * 3600 * 1000;
    for (int day = 0; day < 2; ++day) PlayerLocalData::ModifSignRate(yesterday - 1000 * day);
    auto before = Shot("before-sign-in");
    Show(UIManager::SIGNPANEL);
    Play("wait 0.7\n");
    auto shot = Shot("SignPanel");
    EXPECT_GT(Count(*shot, 40, 250, 365, 480, paper, 0.04f), 300) << "the days still to claim";
    // The third day, today's, in the first row's right half.
    EXPECT_GT(Count(*shot, 205, 250, 275, 340, gold, 0.08f), 100) << "today's gold cell";
    EXPECT_GT(Count(*shot, 110, 510, 300, 560, primary, 0.08f), 100) << "the claim button";
    EXPECT_LT(Brightness(At(*shot, 12, 700)), Brightness(At(*before, 12, 700)) - 0.05f) << "the dim around it";

    // The last day of the first week: the skin's view stays over the calendar.
    UIManager::Instance()->HidePanel(UIManager::SIGNPANEL, false);
    for (int day = 2; day < 6; ++day) PlayerLocalData::ModifSignRate(yesterday);
    Show(UIManager::SIGNPANEL);
    Play("wait 0.7\n");
    auto* sign = dynamic_cast<game::SignPanel*>(Panel(UIManager::SIGNPANEL));
    ASSERT_NE(sign, nullptr);
    sign->OnClaimBtnClick();
    Play("wait 2\n");
    auto bonus = Shot("SignPanel_bonus");
    EXPECT_TRUE(sign->ExtraDraw->activeSelf());
    EXPECT_GT(Count(*bonus, 110, 470, 300, 520, primary, 0.08f), 100) << "the use button";
}

TEST_F(SdlPanelScreenshotTest, TheWheelShowsItsSlotsAndItsLightRunsRoundThemDuringASpin) {
    Show(UIManager::DIALPANEL);
    Play("wait 0.7\n");
    auto wheel = Shot("DialPanel");
    const Color secondary{0x5A / 255.0f, 0xB4 / 255.0f, 0xF0 / 255.0f};
    EXPECT_GT(Count(*wheel, 90, 150, 315, 390, primary, 0.06f), 300) << "the wheel's orange slices";
    EXPECT_GT(Count(*wheel, 90, 150, 315, 390, secondary, 0.06f), 300) << "its blue slices";
    EXPECT_GT(Count(*wheel, 110, 510, 300, 570, primary, 0.08f), 100) << "the spin button";

    auto* dial = dynamic_cast<game::DialPanel*>(Panel(UIManager::DIALPANEL));
    ASSERT_NE(dial, nullptr);
    dial->onSpinBtnClic();
    Play("wait 0.5\n");
    auto spinning = Shot("DialPanel_spin");
    int changed = 0;
    for (int y = 150; y < 390; y += 2)
        for (int x = 90; x < 315; x += 2)
            if (Distance(At(*wheel, x, y), At(*spinning, x, y)) > 0.05f) ++changed;
    EXPECT_GT(changed, 300) << "a slot's light shows on the wheel";
    Play("wait 4.5\n");  // the light stops and the prize is credited
    dial->_mapDraw->SetActive(true);
    Play("wait 0.2\n");
    auto map = Shot("DialPanel_map");
    EXPECT_FALSE(game::GameManager::Instance()->IsDialing);
    EXPECT_GT(Count(*map, 60, 440, 345, 520, paper, 0.04f), 200) << "the map prize's card below its picture";
}

TEST_F(SdlPanelScreenshotTest, TheSkinsListShowsEachSkinRunningOnItsRoadWithItsOffer) {
    game::PlayerLocalData::ModifOwnSkins(3);
    // As a player opens it: the home screen's skins button (the panel grows in from nothing).
    Play("click MainPanel/MainNode/root/SkinBtn\nwait 1.4\n");  // the first item's line half way along
    auto shot = Shot("SkinPanel");
    EXPECT_GT(Count(*shot, 40, 150, 365, 650, paper, 0.04f), 1000) << "the items' plates";
    EXPECT_GT(Count(*shot, 250, 150, 365, 650, primary, 0.08f), 200) << "the use and unlock buttons";
    // The plain line's body and trail in Minuet's cube colour, in the first item's preview.
    const Color cube{1.0f, 0xB0 / 255.0f, 0x31 / 255.0f};
    EXPECT_GT(Count(*shot, 40, 180, 200, 260, cube, 0.08f), 20) << "the running line";
    // The end of the list: the last skins and their offers.
    auto* list = Panel(UIManager::SKINPANEL)->transform()->Find("root/list")->GetComponent<engine::ScrollRect>();
    ASSERT_NE(list, nullptr);
    list->set_normalizedPosition({0, 0});
    Play("wait 0.5\n");
    auto end = Shot("SkinPanel_end");
    EXPECT_GT(Count(*end, 250, 150, 365, 650, primary, 0.08f), 200) << "the last items' buttons";
    UIManager::Instance()->HidePanel(UIManager::SKINPANEL, false);
}

// --- the simulated networks' full-screen ad ---

TEST_F(SdlPanelScreenshotTest, ASimulatedAdCoversTheScreenUntilItsCountdownEndsOrItIsClosed) {
    auto clock = std::make_shared<services::AdSimulationClock>(true);
    services::SimulatedAdSettings s;
    s.draw = true;
    s.drawnSeconds = 2;
    const Color poster{0.93f, 0.55f, 0.18f};
    for (bool closeEarly : {false, true}) {
        SCOPED_TRACE(closeEarly ? "closed early" : "to the end");
        int ended = 0;
        bool watched = false;
        services::PresentSimulatedAd(clock, s, "Simulated rewarded ad", [&](bool toEnd) {
            ++ended;
            watched = toEnd;
        });
        Play("wait 0.5\n");
        auto shot = Shot(closeEarly ? "simulated-ad-2" : "simulated-ad");
        EXPECT_GT(Count(*shot, 100, 250, 305, 450, poster, 0.08f), 500) << "the ad's poster";
        EXPECT_LT(Count(*shot, 110, 480, 300, 560, primary, 0.08f), 20) << "the home screen's start button is covered";
        EXPECT_EQ(ended, 0);
        if (closeEarly) {
            engine::GameObject* ad = engine::GameObject::Find("SimulatedAd");
            ASSERT_NE(ad, nullptr);
            auto* close = ad->GetComponentInChildren<engine::Button>();
            ASSERT_NE(close, nullptr);
            close->onClick.Emit();
            Play("wait 0.1\n");
        } else {
            Play("wait 1.6\n");
        }
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(watched, !closeEarly);
        auto after = Shot(closeEarly ? "after-simulated-ad-2" : "after-simulated-ad");
        EXPECT_LT(Count(*after, 100, 250, 305, 450, poster, 0.08f), 50) << "the ad has gone";
    }
}

// The promotion list and its artwork cached in the data folder before start-up, as a launch after one
// with the network finds them (copied from the development server's files).
class SdlPromotionScreenshotTest : public SdlPanelScreenshotTest {
protected:
    void SetUp() override {
        const std::string tree = std::string(CADENZO_BUILD_DIR) + "/content-tree/promotion/V2/";
        const std::string cache = data_.str() + "/Promotion/savePath/";
        std::filesystem::create_directories(cache);
        std::error_code ec;
        std::filesystem::copy_file(tree + "GameAndroid.xml", cache + "Game.xml", ec);
        for (const char* app : {"pebblehop", "lanternmaze", "tidegarden"})
            for (const char* file : {"icon.png", "gif.gif", "banner.png"}) {
                const std::string kind = std::string(file).substr(0, std::string(file).find('.'));
                std::filesystem::copy_file(tree + "art/" + app + "_" + file,
                                           cache + "com.brindle." + app + "_" + kind + "_.bytes", ec);
            }
        if (ec) GTEST_SKIP() << "the promotion files have not been built (target cadenzo_resources)";
        SdlPanelScreenshotTest::SetUp();
    }
};

TEST_F(SdlPromotionScreenshotTest, TheMoreGamesPageShowsOneIconPerPromotedGame) {
    Show(UIManager::SETPANEL);
    Play("wait 0.7\n");
    auto* settings = dynamic_cast<game::SetPanel*>(Panel(UIManager::SETPANEL));
    ASSERT_NE(settings, nullptr);
    settings->onMoreBtnClick();
    Play("wait 1.3\n");  // the icons loaded and faded out over their animated pictures
    auto shot = Shot("SetPanel_more");
    engine::Transform* slots = settings->moreNode->transform()->GetChild(1);
    std::set<std::string> shown;
    for (int i = 0; i < slots->childCount(); ++i) {
        auto* icon = slots->GetChild(i)->GetComponent<game::AppIcon>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->gameObject()->activeSelf(), i < 3) << "slot " << i;
        if (i < 3 && icon->GetCurApp()) shown.insert(icon->GetCurApp()->packageName);
    }
    EXPECT_EQ(shown.size(), 3u) << "each of the three games in a slot of its own";
    // Colours only the animated pictures have (content/promotion/art): Pebble Hop's yellow, Tide
    // Garden's green.
    for (Color c : {Color{1.0f, 0xD1 / 255.0f, 0x66 / 255.0f}, Color{0x3B / 255.0f, 0xB5 / 255.0f, 0x8E / 255.0f}})
        EXPECT_GT(Count(*shot, 20, 200, 385, 530, c, 0.12f), 30) << c.r << " " << c.g << " " << c.b;
    UIManager::Instance()->HidePanel(UIManager::SETPANEL, false);

    game::PlayerLocalData::ModifIsRate(true);  // a player who has rated: the banners instead of the stars
    Show(UIManager::EXITPANEL);
    Play("wait 1.2\n");
    Shot("ExitPanel_promotion");
    auto* exit = dynamic_cast<game::ExitPanel*>(Panel(UIManager::EXITPANEL));
    ASSERT_NE(exit, nullptr);
    for (const auto& banner : exit->banners) {
        auto* icon = banner->GetComponent<game::AppIcon>();
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(banner->activeSelf());
        EXPECT_NE(icon->GetCurApp(), nullptr);
    }
}

TEST_F(SdlPanelScreenshotTest, TheHouseAdPlaysItsPicturesAndOffersTheSkipAfterFiveSeconds) {
    std::optional<bool> rewarded;
    game::OurAdsManager::Instance()->ShowRewardedAd([&](bool ok) { rewarded = ok; });
    Play("wait 2\n");
    auto playing = Shot("AdsPanel");
    const Color pond{0x4F / 255.0f, 0xA3 / 255.0f, 0xE0 / 255.0f};
    EXPECT_GT(Count(*playing, 40, 300, 365, 560, pond, 0.08f), 500) << "the video's pond";
    Play("wait 4\n");
    Shot("AdsPanel_skip");
    auto* ads = game::OurAdsManager::Instance()->panel->GetComponent<game::AdsPanel>();
    ads->SkipBtn();
    Play("wait 0.6\n");
    auto tip = Shot("AdsPanel_tip");
    EXPECT_GT(Count(*tip, 100, 300, 305, 420, paper, 0.04f), 200) << "the give-up card";
    ads->ContinueBtn();
    Play("wait 10\n");
    Shot("AdsPanel_end");
    ads->CloseBtn();
    EXPECT_EQ(rewarded, true);
}

}  // namespace
