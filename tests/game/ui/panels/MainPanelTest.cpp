// The home screen: stepping through levels, locks and unlocks, energy at the start, the hand, the
// first-install start and the download button's percentage.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../FixturePanels.h"
#include "PanelsTest.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/download/DownloadManager.h"
#include "game/toolkit/network/NetworkTool.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/MainPanel.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using game::GameManager;
using game::PlayerLocalData;
using game::UIManager;

// 2026-01-01 12:00 UTC in milliseconds, which is 20:00 at UTC+8. The next midnight there is four
// hours away, and the wheel test relies on that distance.
constexpr int64_t kNow = 1767268800000;

/// The built-in levels as a scene source: each builds one empty object.
class BuiltIn : public engine::SceneSource {
public:
    // A level whose name is not in the set counts as not built in, which is how the tests get
    // levels that need a download.
    bool CanLoad(const std::string& name) const override { return names.count(name) > 0; }
    bool Build(const std::string& name, engine::Scene*, std::string*) override {
        built.push_back(name);
        engine::GameObject::Create("Level " + name);
        return true;
    }
    std::set<std::string> names{"Minuet", "Spring", "Love Story"};
    // Names in build order with repeats kept, so a second load of the same level shows up as a
    // second entry.
    std::vector<std::string> built;
};

// Builds the home screen by hand from plain parts, with a recording scene source in place of real
// levels. Make() has to mirror the child names and child order that the panel and the checks look
// up.
class MainPanelTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        engine::Application::SetPersistentDataPath(dir.str());
        // ModifPower adds its argument and returns the total, so passing 0 reads it. The
        // difference brings any stored amount to exactly 10: a stored 7 gets 3 added.
        PlayerLocalData::ModifPower(10 - PlayerLocalData::ModifPower(0));
        PlayerLocalData::ModifIsProtocol(true);  // not a first install unless a test says so
        SetClock([] { return kNow; });
        // The fixture shares ownership with the scene manager, so a test can read `built` while
        // the manager uses the same source.
        source = std::make_shared<BuiltIn>();
        engine::SceneManager::SetSceneSource(source);
        WatchVideos();
        game::NetworkTool::INTERNET_CONNECTION = true;
    }
    // Downloads, scene source, network flag and video unlocks live in statics or the singleton
    // manager. Left in place, they would change the starting state of the next test.
    void TearDown() override {
        game::DownloadManager::TaskMap().clear();
        engine::SceneManager::SetSceneSource(nullptr);
        PanelsTest::TearDown();
        engine::Application::SetPersistentDataPath("");
        game::NetworkTool::INTERNET_CONNECTION = true;
        GameManager::Instance()->UnlockLevels.clear();
    }

    /// The home screen as its template lays it out, shown at position `level`.
    game::MainPanel* Make(int32_t level) {
        // Set before the panel is activated and refreshed, because the refresh shows whatever
        // level this position names.
        GameManager::Instance()->curLevelID = level;
        // Panels live under the manager, which survives the level loads.
        auto* go = engine::GameObject::Create("MainPanel", UIManager::Instance()->transform());
        // The object stays inactive while its fields are filled and is switched on after the last
        // one, so the panel does not become active with parts still unset.
        go->SetActive(false);
        auto* p = go->AddComponent<game::MainPanel>();
        UIManager::Instance()->panelDict[UIManager::MAINPANEL] = p;
        engine::Transform* t = go->transform();
        p->MainNode = Part("MainNode", t);
        engine::Transform* menu = p->MainNode->transform();
        for (const char* counter : {"power", "diamond"}) {
            engine::Transform* c = ButtonAt(counter, menu)->transform();
            Part("icon", c);
            Label("count", c);
        }
        for (const char* button : {"LastBtn", "NextBtn", "AutoBtn", "SkinBtn", "SetBtn"}) ButtonAt(button, menu);
        p->HandNode = ButtonAt("HandNode", t)->gameObject();
        p->UnlockNode = Part("UnlockNode", t);
        Label("title", p->UnlockNode->transform());
        for (const char* button : {"CloseBtn", "GemBtn", "WatchBtn"}) ButtonAt(button, p->UnlockNode->transform());
        p->StartBtn = ButtonAt("StartBtn", menu)->gameObject();
        // "play" has to come before "lock", since LockShown() finds the lock as child 1.
        Part("play", p->StartBtn->transform());
        Part("lock", p->StartBtn->transform());
        p->DialBtn = ButtonAt("DialBtn", menu)->gameObject();
        Part("red", p->DialBtn->transform());
        p->AchieveBtn = ButtonAt("AchieveBtn", menu)->gameObject();
        Part("red", p->AchieveBtn->transform());
        p->BtnGroup = Part("BtnGroup", menu)->transform();
        // One dot for each level position from 0 to 9. The "on" mark is the dot's first child, and
        // the tests reach it as GetChild(i)->GetChild(0).
        for (int i = 0; i < 10; ++i) Part("on", ButtonAt("dot" + std::to_string(i), p->BtnGroup.get())->transform());
        p->GuideBtn = Part("GuideBtn", menu)->transform();
        Part("label", p->GuideBtn.get());
        ButtonAt("button", p->GuideBtn.get());
        p->LvProgress = Label("LvProgress", menu);
        p->SceneBg = Part("SceneBg", t)->AddComponent<engine::Image>();
        p->loadBtn = ButtonAt("loadBtn", menu)->transform();
        p->loadIcon = Part("loadIcon", p->loadBtn.get())->transform();
        p->loadText = Label("loadText", p->loadBtn.get());
        p->LevelName = Label("LevelName", menu);
        p->autoText = Label("autoText", menu);
        go->SetActive(true);
        // Refreshed directly, without a frame, so the labels and buttons already match `level`
        // when Make() returns.
        p->RefreshUI();
        return p;
    }
    // An unset reference counts as not active, so a missing part fails an EXPECT_TRUE and does not
    // crash the test.
    static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
    static bool Active(const engine::Ref<engine::Transform>& t) { return t && t->gameObject()->activeSelf(); }
    static bool LockShown(game::MainPanel* p) {
        return p->StartBtn->transform()->GetChild(1)->gameObject()->activeSelf();
    }
    std::shared_ptr<BuiltIn> source;
};

TEST_F(MainPanelTest, SteppingThroughLevelsShowsEachOneAndPreloadsThePlayableOnes) {
    // Two different scores, so that a progress label left over from the level before would be
    // noticed after the step from position 0 to 1.
    PlayerLocalData::songDatas[0].SetLevelScore(100);
    PlayerLocalData::songDatas[1].SetLevelScore(42);
    auto* p = Make(0);
    EXPECT_EQ(p->LvProgress->text(), "100%");
    EXPECT_EQ(p->LevelName->text(), "1.Minuet");
    EXPECT_EQ(p->autoText->text(), "开启自动模式");
    EXPECT_FALSE(LockShown(p));
    EXPECT_TRUE(Active(p->StartBtn));
    EXPECT_FALSE(Active(p->loadBtn));
    EXPECT_TRUE(p->BtnGroup->GetChild(0)->GetChild(0)->gameObject()->activeSelf());
    // The preload needs frames to finish, so what was built is checked after a few of them and not
    // right after Make().
    Frames(3);
    EXPECT_EQ(source->built, (std::vector<std::string>{"Minuet"}));

    p->onLastBtnCiick();  // nothing before the first
    EXPECT_EQ(GameManager::Instance()->curLevelID, 0);
    p->onNextBtnCiick();
    EXPECT_EQ(p->LevelName->text(), "2.Spring");
    // Passing 0 reads the saved position. The step has to change the saved value as well as the
    // manager's curLevelID, or the next start would open the old level.
    EXPECT_EQ(PlayerLocalData::ModifCurrentLevel(0), 1);
    EXPECT_EQ(p->LvProgress->text(), "42%") << "each level shows its own best score";
    EXPECT_TRUE(LockShown(p));
    EXPECT_FALSE(p->BtnGroup->GetChild(0)->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(p->BtnGroup->GetChild(1)->GetChild(0)->gameObject()->activeSelf());
    // The label shows the position plus one, so position 9 reads "10.".
    p->onSelectLevel(9);
    EXPECT_EQ(p->LevelName->text(), "10.Dragon Quest");
    EXPECT_EQ(PlayerLocalData::ModifCurrentLevel(0), 9);
    p->onNextBtnCiick();  // nothing after the last
    EXPECT_EQ(GameManager::Instance()->curLevelID, 9);
    // Spring is in the source's set and could have been built when it was selected. That it is
    // absent shows the lock itself held the preload back.
    Frames(3);
    EXPECT_EQ(source->built, (std::vector<std::string>{"Minuet"}));  // locked levels are not preloaded
}

// Taps start on locked levels and checks which answer comes: a toast naming the way to unlock, or
// the dialog that offers gems and a video. IsUnlockLeveling has to follow the dialog, true while
// it is open.
TEST_F(MainPanelTest, LockedLevelsSayHowTheyOpen) {
    struct Case {
        int32_t position;
        const char* toast;
        bool offer;
    };
    const Case cases[] = {
        {1, "Complete previous level to unlock", false},
        {2, "Complete previous level to unlock", false},
        {5, "", false},  // City: by the wheel
        {3, "", true},
    };
    auto* p = Make(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // Two seconds of frames, because Toast() would otherwise still find the text of the
        // previous row and could pass or fail on it.
        Frames(120, 1.0f / 60);  // any earlier toast has gone
        p->onSelectLevel(c.position);
        p->onStartBtnCiick();
        // The table leaves City's toast empty, and the expected text is chosen by the song's name.
        // Position 5 therefore expects "Unlock by turntable", whatever the table holds for it.
        const bool city = PlayerLocalData::songDatas[static_cast<size_t>(c.position)].SongName() == "City";
        EXPECT_EQ(Toast(), city ? "Unlock by turntable" : c.toast);
        EXPECT_EQ(Active(p->UnlockNode), c.offer);
        EXPECT_EQ(GameManager::Instance()->IsUnlockLeveling, c.offer);
        // Closes the dialog for the next row. The rows without an offer call it too, so closing
        // has to be harmless when nothing is open.
        p->onCloseUnlockNodeClick();
    }
    p->onSelectLevel(3);
    p->onStartBtnCiick();
    EXPECT_EQ(p->UnlockNode->transform()->Find("title")->GetComponent<engine::Text>()->text(), "The Christmas");
}

TEST_F(MainPanelTest, DiamondUnlocksAreStoredAndVideoUnlocksLastForTheProcess) {
    auto* p = Make(3);  // Christmas: locked, not built in, no bundle downloaded
    EXPECT_TRUE(LockShown(p));
    EXPECT_FALSE(Active(p->loadBtn));  // a locked level shows its lock, not the download button

    // One short of the price of 300. The first try must be refused and leave all 299. One more
    // diamond makes the second succeed and leaves 0.
    PlayerLocalData::ModifDiamond(299);
    p->onStartBtnCiick();
    p->onGemUnlockLevelClick();
    EXPECT_EQ(Toast(), "Lack of gem");
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 299);
    PlayerLocalData::ModifDiamond(1);
    p->onGemUnlockLevelClick();
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 0);
    EXPECT_TRUE(PlayerLocalData::songDatas[3].IsUnlock());
    EXPECT_FALSE(Active(p->UnlockNode));
    EXPECT_FALSE(LockShown(p));
    EXPECT_TRUE(Active(p->loadBtn));  // now it needs its download
    EXPECT_TRUE(Active(p->loadIcon));
    EXPECT_FALSE(Active(p->StartBtn));

    // Position 4 takes the other path: a video unlock goes into the manager's UnlockLevels and
    // leaves the stored flag of the song alone.
    p->onSelectLevel(4);  // Sky, by video
    p->onStartBtnCiick();
    // With `watched` false the video does not count as seen, so the level has to stay locked after
    // the tap.
    watched = false;
    p->onWatchUnlockLevelClick();
    Frames(2);
    EXPECT_TRUE(LockShown(p));
    watched = true;
    p->onWatchUnlockLevelClick();
    Frames(2);
    EXPECT_FALSE(LockShown(p));
    const auto& open = GameManager::Instance()->UnlockLevels;
    EXPECT_NE(std::find(open.begin(), open.end(), 4), open.end());
    EXPECT_FALSE(PlayerLocalData::songDatas[4].IsUnlock());  // gone after a restart
    // Two videos were asked for but one was watched to its reward, so the count is 1.
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 1);
}

TEST_F(MainPanelTest, StartingSpendsOneEnergyUnlessUnlimitedAndShowsTheHand) {
    // Leaves exactly one energy: from the 10 of SetUp this adds -9. The first start can then pay,
    // and the second finds nothing left.
    PlayerLocalData::ModifPower(1 - PlayerLocalData::ModifPower(0));
    // Energy was spent just now: an energy bar shown on the way has nothing to catch up.
    PlayerLocalData::ResetReducePowerTime(game::TimeUtil::GetCurrentTime());
    auto* p = Make(0);
    p->onStartBtnCiick();
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 0);
    EXPECT_EQ(PlayerLocalData::ModifReducePowerTime(0), kNow);
    EXPECT_TRUE(Active(p->HandNode));
    EXPECT_FALSE(Active(p->MainNode));
    EXPECT_TRUE(p->IsHandShowing());
    EXPECT_TRUE(GameManager::Instance()->OpenGuide);
    EXPECT_TRUE(Logged("event StartLevel Level00"));

    p->CloseHandNode();  // the back key: the energy stays spent
    EXPECT_FALSE(Active(p->HandNode));
    EXPECT_TRUE(Active(p->MainNode));
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 0);

    // With 0 energy the start is refused before the hand appears, so the panel stays on its menu.
    p->onStartBtnCiick();
    EXPECT_EQ(Toast(), "Lack of cube");
    EXPECT_FALSE(Active(p->HandNode));

    // Unlimited energy runs until one minute after the fixed clock. The same tap that was just
    // refused now goes through, and the energy stays at 0 instead of falling below it.
    PlayerLocalData::ModifInfinitePowerTime(kNow + 60000);
    p->onStartBtnCiick();
    EXPECT_TRUE(Active(p->HandNode));
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 0);
}

// With IsRevive set, a refresh opens the hand by itself, without a tap on start. The flag has to
// last until the hand is tapped, which is what clears it.
TEST_F(MainPanelTest, BackFromAReviveOrARetryGoesStraightToTheHand) {
    auto* p = Make(0);
    GameManager::Instance()->IsRevive = true;
    p->RefreshUI();
    EXPECT_TRUE(Active(p->HandNode));
    EXPECT_FALSE(Active(p->MainNode));
    auto* hand = p->HandNode->GetComponent<engine::Button>();
    EXPECT_FALSE(hand->interactable());
    // The hand's button begins disabled, so a tap made right as it appears is not taken. 40 frames
    // are about 0.67 s, by which time it must have opened.
    Frames(40, 1.0f / 60);
    EXPECT_TRUE(hand->interactable());
    p->onHandNodeBtnCiick();
    EXPECT_FALSE(GameManager::Instance()->IsRevive);
}

TEST_F(MainPanelTest, TheSignInIsOfferedWhileNoDayIsClaimedButNeverOverTheHand) {
    // Registered before Make(), because the refresh inside Make() is already expected to offer the
    // sign-in.
    game::UIBase* sign = ui_fixture::AddFixturePanel(UIManager::SIGNPANEL);
    auto* p = Make(0);
    EXPECT_TRUE(sign->gameObject()->activeSelf()) << "offered at the panel's first refresh";
    struct Case {
        const char* what;
        bool runEnded, claimed, revive, restart;
        bool offered;
    };
    // An offer needs an ended run, no claimed day and no pending revive or retry. The first row
    // meets all of these, and each later row breaks one of them, so a failure points to a single
    // condition.
    const Case cases[] = {
        {"no day claimed", true, false, false, false, true},
        {"a day claimed", true, true, false, false, false},
        {"the hand of a revived run", true, false, true, false, false},
        {"the hand of a retried run", true, false, false, true, false},
        {"no run ended yet", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hidden again for each row, or the panel opened by an earlier row would pass for a new
        // offer.
        sign->gameObject()->SetActive(false);
        PlayerLocalData::playerdata.IsProtocol = c.runEnded;
        PlayerLocalData::ResetSignRate();
        if (c.claimed) PlayerLocalData::ModifSignRate(kNow);
        GameManager::Instance()->IsRevive = c.revive;
        GameManager::Instance()->IsRestart = c.restart;
        p->RefreshUI();
        EXPECT_EQ(sign->gameObject()->activeSelf(), c.offered);
        if (c.revive || c.restart) {
            EXPECT_TRUE(Active(p->HandNode));
        }
    }
}

TEST_F(MainPanelTest, LeavingTheHandOfARevivedRunGivesTheRunUp) {
    auto* p = Make(0);
    // Lets the first preload finish, which gives the first "Minuet" in `built`. The second one can
    // then come only from the reload after the hand is closed.
    Frames(3);
    GameManager* gm = GameManager::Instance();
    // Progress as a revived run would leave it. Closing the hand gives the run up, so these
    // counters must return to zero along with the flag, or they would carry over into the next
    // run.
    gm->diaCount = 2;
    gm->crownCount = 1;
    gm->RevivedCount = 1;
    gm->IsRevive = true;
    p->RefreshUI();  // back from the revive offer: the hand
    ASSERT_TRUE(Active(p->HandNode));
    p->CloseHandNode();  // the back key
    EXPECT_FALSE(gm->IsRevive);
    EXPECT_EQ(gm->diaCount, 0);
    EXPECT_EQ(gm->crownCount, 0);
    EXPECT_EQ(gm->RevivedCount, 0);
    Frames(3);
    EXPECT_EQ(source->built, (std::vector<std::string>{"Minuet", "Minuet"})) << "the level is loaded afresh";

    // The hand of a plain start keeps the loaded level as it is.
    p->onStartBtnCiick();
    p->CloseHandNode();
    Frames(3);
    // Still two builds: closing the hand after a plain start loads nothing, unlike giving up a
    // revived run.
    EXPECT_EQ(source->built.size(), 2u);
}

// A tap under the cover is ignored, and the same tap goes through once the cover is hidden. The
// log line stands in for a started run, since the attempt fails here and says so.
TEST_F(MainPanelTest, TheHandTakesNoTapWhileTheLevelsCoverIsUp) {
    auto* p = Make(0);
    p->onStartBtnCiick();
    // The cover the start shows over the level's load, as its template would be.
    auto* cover = engine::GameObject::Create("WaitPanel", UIManager::Instance()->transform());
    // Added after the start tap, and its object is active from creation, so to the manager the
    // cover is up from here on.
    UIManager::Instance()->panelDict[UIManager::WAITPANEL] = cover->AddComponent<game::UIBase>();
    // No level is loaded here: a run that starts says so in the log.
    p->onHandNodeBtnCiick();
    EXPECT_FALSE(Logged("the run cannot start")) << "the tap started a run under the cover";
    cover->SetActive(false);
    p->onHandNodeBtnCiick();
    EXPECT_TRUE(Logged("the run cannot start"));
}

TEST_F(MainPanelTest, AFirstInstallStartsTheFirstLevelByItselfOnce) {
    // SetUp marks the install as having ended a run. The flag is written straight to the data
    // here, so SaveData() is needed to store it before the panel is made.
    PlayerLocalData::playerdata.IsProtocol = false;  // no run has ended on this install
    PlayerLocalData::SaveData();
    auto* p = Make(0);
    // The 10 energy from SetUp less one: the refresh inside Make() started the level without any
    // tap.
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 9);
    EXPECT_TRUE(Active(p->HandNode));
    p->CloseHandNode();
    // The first-install flag is still false here, so this refresh would spend another energy if
    // the automatic start were not limited to one.
    p->RefreshUI();
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 9);  // once
}

TEST_F(MainPanelTest, BundleAddressesCarryTheNameAsOnePathSegment) {
    const std::string root = game::GameConfig::scenelistURL() + GameManager::Instance()->resVersion + "/";
    EXPECT_EQ(game::MainPanel::BundleUrl("christmas"), root + "christmas");
    EXPECT_EQ(game::MainPanel::BundleUrl("dragon quest"), root + "dragon%20quest");
    // The slashes, question mark and hash are escaped while the dots stay as they are. Unescaped,
    // the slashes would split the name into several segments, and "?" and "#" would begin a query
    // and a fragment.
    EXPECT_EQ(game::MainPanel::BundleUrl("a/../b?c#d"), root + "a%2F..%2Fb%3Fc%23d");
}

TEST_F(MainPanelTest, ARunningDownloadShowsItsPercentage) {
    auto* p = Make(0);
    // Unlocked first, because a locked level shows its lock in place of the download button.
    PlayerLocalData::songDatas[3].SetIsUnlock(1);
    const std::string task = "christmas";
    // An entry under the bundle's name is how the panel knows that this level's download is
    // running, so the key must equal the name later passed to onDownProgress.
    game::DownloadManager::TaskMap()[task] = std::make_shared<game::Downloader>(
        task, "http://127.0.0.1:9/none", game::GameConfig::saveDataURL() + task, nullptr, nullptr, nullptr);
    std::filesystem::create_directories(game::GameConfig::saveDataURL());
    // The part saved so far: 420 bytes against the bundle length of 1000 set below, which gives
    // the 42% expected offline.
    std::ofstream(game::GameConfig::saveDataURL() + task + ".temp") << std::string(420, 'x');
    GameManager::Instance()->bundleLength = {{"christmas", 1000}};

    p->onSelectLevel(3);  // online: "0%" until the next report
    EXPECT_TRUE(Active(p->loadBtn));
    EXPECT_FALSE(Active(p->loadIcon));
    EXPECT_EQ(p->loadText->text(), "0%");
    EXPECT_FALSE(Active(p->StartBtn));
    p->onDownProgress(0.5f, 500, 1000, task);  // held for a tenth of a second
    EXPECT_EQ(p->loadText->text(), "0%");
    // 10 frames are about 0.17 s, past the tenth of a second between updates, so the identical
    // report now reaches the label.
    Frames(10, 1.0f / 60);
    p->onDownProgress(0.5f, 500, 1000, task);
    EXPECT_EQ(p->loadText->text(), "50%");
    p->onDownProgress(0.5f, 700, 1000, "sky");  // another level's report
    EXPECT_EQ(p->loadText->text(), "50%");

    game::NetworkTool::INTERNET_CONNECTION = false;  // offline: the saved share of the file
    // Goes to another level and back, so that the panel works out the button for position 3 again,
    // this time offline.
    p->onSelectLevel(0);
    p->onSelectLevel(3);
    EXPECT_EQ(p->loadText->text(), "42%");

    // A failed download is taken out of the task map, and the button goes back from percentage to
    // icon, so the level can be downloaded again.
    p->onDownError(game::ErrorCode::FileError, "disk full", task);
    EXPECT_TRUE(game::DownloadManager::TaskMap().empty());
    EXPECT_TRUE(Active(p->loadIcon));
    EXPECT_FALSE(p->loadText->gameObject()->activeSelf());
    EXPECT_TRUE(Logged("下载失败:disk full , christmas"));
}

TEST_F(MainPanelTest, TheWheelsMarkShowsWhileSpinsAreLeftAndComesBackWithTheNextGameDay) {
    auto* p = Make(0);
    engine::GameObject* red = p->DialBtn->transform()->Find("red")->gameObject();
    // Posts the event that the panel answers by working out the mark again, so each check below
    // follows a fresh decision and no frames are needed.
    const auto wheelClosed = [p] {
        game::EventManager<game::MainSceneEvent, bool>::PostNotification(game::MainSceneEvent::achieveHide, p, false);
    };
    EXPECT_TRUE(red->activeSelf()) << "a new install has its free spin";
    // Passing a time stores it as the last free spin, while passing 0 further down reads it. Both
    // kinds of spin must be used up, since either one alone keeps the mark on.
    PlayerLocalData::ModifFreeDialTime(kNow);  // the free spin and all five videos used today
    for (int i = 0; i < 5; ++i) PlayerLocalData::ModifVideoSpinCount(1);
    wheelClosed();
    EXPECT_FALSE(red->activeSelf());
    EXPECT_EQ(PlayerLocalData::ModifFreeDialTime(0), kNow);
    // 20:00 plus 14,400,001 ms is one millisecond past midnight, so less than a full day after the
    // last spin is already enough for a new game day.
    SetClock([] { return kNow + 4 * 3600000 + 1; });  // midnight at UTC+8 has passed
    wheelClosed();
    EXPECT_TRUE(red->activeSelf());
    EXPECT_EQ(PlayerLocalData::ModifFreeDialTime(0), 0) << "the free spin is due again";
}

}  // namespace
