// The achievements: each row's progress and claim button, what a claim consumes and pays (once, after
// the flying icons), the close button held while a payment is on its way, and the main panel's mark
// asking the same conditions.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanelsTest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/AchievePanel.h"
#include "game/ui/panels/MainPanel.h"

namespace {

using game::AchievePanel;
using game::PlayerLocalData;
using game::UIManager;

// Builds an AchievePanel by hand, writes the record through PlayerLocalData and drives the panel
// by clicks, HidePanel and simulated frames. An achievement type runs from 1 to 5 and is also the
// position of its row under Content.
class AchievePanelTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // ModifPower adds its argument and returns the total, so ModifPower(0) reads the energy
        // and the difference brings it to exactly 10: a record holding 3 gets 7 added. The energy
        // totals checked below count from this 10.
        PlayerLocalData::ModifPower(10 - PlayerLocalData::ModifPower(0));
        game::AudioManager::Instance()->turnSound = true;
        // The panel it was opened from.
        auto* home = engine::GameObject::Create("MainPanel");
        home->SetActive(false);
        UIManager::Instance()->panelDict[UIManager::MAINPANEL] = home->AddComponent<game::UIBase>();
    }
    void TearDown() override {
        engine::Input::set_multiTouchEnabled(true);
        game::GameManager::Instance()->UnlockLevels.clear();
        // A listener added by a case captures a local of that case by reference, and the local is
        // gone once the body returns. Dropping the listeners before the base teardown keeps a late
        // event from reaching it.
        game::EventManager<game::MainSceneEvent, bool>::SetListeners({});
        PanelsTest::TearDown();
    }

    /// A new engine and a new record for the next case.
    void Fresh() {
        // gtest calls SetUp and TearDown once per TEST_F, not once per table row, so the loops
        // call this between rows. The record is wiped between the two, and ending on SetUp leaves
        // the pair balanced for gtest's own TearDown.
        TearDown();
        ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
        engine::PlayerPrefs::DeleteAll();
        engine::PlayerPrefs::Close();
        SetUp();
    }

    /// The panel as its template lays it out: five rows under Content, a close button, the two
    /// counters. Made inactive, wired, then shown through the manager (as the main panel opens it).
    AchievePanel* Make() {
        auto* go = engine::GameObject::Create("AchievePanel");
        go->SetActive(false);
        auto* panel = go->AddComponent<AchievePanel>();
        UIManager::Instance()->panelDict[UIManager::ACHIECEPANEL] = panel;
        engine::Transform* t = go->transform();
        panel->closeBtn = ButtonAt("CloseBtn", t);
        panel->Content = Part("Content", t)->transform();
        for (int type = 1; type <= 5; ++type) {
            // The order of the parts matters: row N is child N - 1 of Content, with the text as
            // child 0 and the button as child 1, which is how Row, Progress and Claimable reach
            // them.
            engine::Transform* row = Part("achieve" + std::to_string(type), panel->Content.get())->transform();
            Label("termText", row);
            ButtonAt("getBtn", row);
        }
        Counter("power", t);
        Counter("diamond", t);
        UIManager::Instance()->ShowPanel(UIManager::ACHIECEPANEL, false, UIManager::MAINPANEL);
        return panel;
    }
    static engine::Transform* Row(AchievePanel* p, int type) { return p->Content->GetChild(type - 1); }
    static std::string Progress(AchievePanel* p, int type) {
        return Row(p, type)->GetChild(0)->GetComponent<engine::Text>()->text();
    }
    static bool Claimable(AchievePanel* p, int type) {
        return Row(p, type)->GetChild(1)->GetComponent<engine::Button>()->interactable();
    }
    /// Marks the first `n` levels in play order unlocked in the record.
    static void UnlockStored(int n) {
        for (int i = 0; i < n; ++i) PlayerLocalData::songDatas[static_cast<size_t>(i)].SetIsUnlock(1);
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so a product a hair under a whole
    // number doesn't lose one: 0.15 s is 9 frames and 1.1 s is 66.
    static void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f), 1.0f / 60); }
};

// The record is judged in three ways, by the row's button, by CanClaim and by the main panel's
// isAchieve, and all three must give the same answer for each record.
TEST_F(AchievePanelTest, EachRowShowsItsProgressAndCanBeClaimedExactlyAtItsTarget) {
    struct Case {
        const char* what;
        std::function<void()> record;
        int type;
        const char* progress;
        bool claimable;
    };
    // Counts may pass the target without being clipped, as in 25/10. In row 4 a count of -1 stands
    // for a claimed win: it still reads 1/1 but can't be claimed.
    const std::vector<Case> cases{
        {"a fresh record", [] {}, 1, "0/10", false},
        {"nine crowns", [] { PlayerLocalData::ModifCollectCrown(9); }, 1, "9/10", false},
        {"ten crowns", [] { PlayerLocalData::ModifCollectCrown(10); }, 1, "10/10", true},
        {"25 crowns", [] { PlayerLocalData::ModifCollectCrown(25); }, 1, "25/10", true},
        {"nine revives", [] { PlayerLocalData::ModifReviveCount(9); }, 2, "9/10", false},
        {"ten revives", [] { PlayerLocalData::ModifReviveCount(10); }, 2, "10/10", true},
        {"nine videos", [] { PlayerLocalData::ModifWatchVideoCount(9); }, 3, "9/10", false},
        {"twelve videos", [] { PlayerLocalData::ModifWatchVideoCount(12); }, 3, "12/10", true},
        {"no level completed", [] {}, 4, "0/1", false},
        {"a completed level", [] { PlayerLocalData::ModifFirstSuccedCount(1); }, 4, "1/1", true},
        {"the first win claimed", [] { PlayerLocalData::ModifFirstSuccedCount(-1); }, 4, "1/1", false},
        {"only the first level", [] {}, 5, "0/1", false},
        {"four levels stored", [] { UnlockStored(4); }, 5, "3/1", true},
        {"four levels, three claimed",
         [] {
             // Four stored levels are three beyond the first, and three claims raise the target to
             // 3 + 1 = 4, so the row waits for a fifth level.
             UnlockStored(4);
             PlayerLocalData::ModifUnlockLevelCount(3);
         },
         5, "3/4", false},
        {"levels opened for this run only",
         [] {
             game::GameManager::Instance()->UnlockLevels = {1, 2, 3};
         },
         5, "0/1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // Runs after Fresh, which would wipe it, and before Make, so the first drawing already
        // sees it.
        c.record();
        AchievePanel* panel = Make();
        EXPECT_EQ(Progress(panel, c.type), c.progress);
        EXPECT_EQ(Claimable(panel, c.type), c.claimable);
        EXPECT_EQ(AchievePanel::CanClaim(c.type), c.claimable);
        // The home screen's reminder mark: every other row stays below its target in these records.
        EXPECT_EQ(game::MainPanel::isAchieve(), c.claimable);
    }
    EXPECT_FALSE(AchievePanel::CanClaim(0));
    EXPECT_FALSE(AchievePanel::CanClaim(6));
}

// The ten are taken at the click, while the payment waits for the icons, so the two are checked at
// different moments. Starting from 25 gives two claims in a row, 25 to 15 to 5, and the second
// leaves the row below its target.
TEST_F(AchievePanelTest, ARepeatableClaimConsumesTenAndPaysOnceAfterTheIcons) {
    struct Case {
        int type;
        std::function<int32_t(int32_t)> counter;
        int32_t diamonds, energy;
    };
    const std::vector<Case> cases{
        {1, PlayerLocalData::ModifCollectCrown, 20, 0},
        {2, PlayerLocalData::ModifReviveCount, 20, 0},
        {3, PlayerLocalData::ModifWatchVideoCount, 30, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Fresh();
        c.counter(25);
        AchievePanel* panel = Make();
        const int32_t gems = PlayerLocalData::ModifDiamond(0), power = PlayerLocalData::ModifPower(0);

        panel->onGetBtnClick(c.type);
        EXPECT_EQ(c.counter(0), 15);
        EXPECT_EQ(Progress(panel, c.type), "15/10");
        EXPECT_TRUE(Claimable(panel, c.type));
        EXPECT_FALSE(panel->closeBtn->interactable());
        EXPECT_TRUE(game::AudioManager::Instance()->audioDict.count("reward"));
        // 1.1 s is 66 frames and still unpaid; the 9 frames that follow bring it to 1.25 s, by
        // which time the payment has been made.
        Seconds(1.1f);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), gems) << "nothing before the icons land";
        Seconds(0.15f);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), gems + c.diamonds);
        EXPECT_EQ(PlayerLocalData::ModifPower(0), power + c.energy);
        EXPECT_EQ(Count(panel->diamond), std::to_string(gems + c.diamonds));
        EXPECT_EQ(Count(panel->power), std::to_string(power + c.energy));
        EXPECT_TRUE(panel->closeBtn->interactable());

        panel->onGetBtnClick(c.type);
        EXPECT_EQ(Progress(panel, c.type), "5/10");
        EXPECT_FALSE(Claimable(panel, c.type));
        Seconds(5);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), gems + 2 * c.diamonds) << "each claim pays once";
        EXPECT_EQ(PlayerLocalData::ModifPower(0), power + 2 * c.energy);
    }
}

// Row 4 isn't consumed like the rows of ten: a claim marks the win as claimed, and completing
// another level doesn't open it again. The panel is hidden and shown after the record changes
// because showing it redraws the rows.
TEST_F(AchievePanelTest, TheFirstWinPaysOnceForGood) {
    AchievePanel* panel = Make();
    EXPECT_FALSE(Claimable(panel, 4));
    PlayerLocalData::ModifFirstSuccedCount(1);  // a level completed
    UIManager::Instance()->HidePanel(UIManager::ACHIECEPANEL, false);
    UIManager::Instance()->ShowPanel(UIManager::ACHIECEPANEL, false, UIManager::MAINPANEL);
    EXPECT_EQ(Progress(panel, 4), "1/1");
    ASSERT_TRUE(Claimable(panel, 4));

    panel->onGetBtnClick(4);
    EXPECT_EQ(Progress(panel, 4), "1/1");
    EXPECT_FALSE(Claimable(panel, 4));
    Seconds(1.3f);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 30);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 10);

    PlayerLocalData::ModifFirstSuccedCount(1);  // later wins change nothing
    UIManager::Instance()->HidePanel(UIManager::ACHIECEPANEL, false);
    UIManager::Instance()->ShowPanel(UIManager::ACHIECEPANEL, false, UIManager::MAINPANEL);
    EXPECT_EQ(Progress(panel, 4), "1/1");
    EXPECT_FALSE(Claimable(panel, 4));
    EXPECT_FALSE(game::MainPanel::isAchieve());
}

TEST_F(AchievePanelTest, EachStoredUnlockBeyondTheFirstLevelPaysOnce) {
    UnlockStored(4);
    AchievePanel* panel = Make();
    EXPECT_EQ(Progress(panel, 5), "3/1");
    // Each claim leaves the three unlocked levels in place and raises the target by one, until 4
    // exceeds 3.
    for (const char* after : {"3/2", "3/3", "3/4"}) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(Claimable(panel, 5));
        panel->onGetBtnClick(5);
        EXPECT_EQ(Progress(panel, 5), after);
        Seconds(1.3f);
    }
    EXPECT_FALSE(Claimable(panel, 5));
    EXPECT_EQ(PlayerLocalData::ModifUnlockLevelCount(0), 3);
    // Three claims of 20 diamonds and 5 energy each: 3 * 20 = 60, and 10 + 3 * 5 = 25.
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 60);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 25);
}

// The claims overlap: the first is made at 0 s and paid by 1.3 s, the second is made at 0.6 s and
// paid by 1.9 s. The close button must stay held until the last payment has landed, not just the
// first.
TEST_F(AchievePanelTest, ClosingWhileAPaymentIsOnItsWayLeavesThePanelOpen) {
    PlayerLocalData::ModifCollectCrown(10);
    PlayerLocalData::ModifReviveCount(10);
    AchievePanel* panel = Make();
    EXPECT_FALSE(engine::Input::multiTouchEnabled());
    int hides = 0;
    auto* listener = engine::GameObject::Create("listener");
    game::EventManager<game::MainSceneEvent, bool>::AddListener(
        game::MainSceneEvent::achieveHide, listener->transform(), [&hides](engine::Component*, bool) { ++hides; });

    panel->onGetBtnClick(1);
    Seconds(0.6f);
    panel->onGetBtnClick(2);  // a second claim before the first has paid
    Seconds(0.7f);            // the first has paid; the second is still on its way
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 20);
    EXPECT_FALSE(panel->closeBtn->interactable());
    // Emptied so that popOut can only come from the HidePanel call below, which is made directly
    // because the button is disabled.
    game::AudioManager::Instance()->audioDict.clear();
    panel->HidePanel();
    EXPECT_TRUE(game::AudioManager::Instance()->audioDict.count("popOut"));
    EXPECT_TRUE(panel->gameObject()->activeSelf()) << "the panel stays open for the second reward";
    // achieveHide is sent even though the panel stays open, so the full close below brings the
    // count to 2.
    EXPECT_EQ(hides, 1);

    Seconds(0.6f);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 40);
    EXPECT_TRUE(panel->closeBtn->interactable());
    panel->HidePanel();
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_TRUE(engine::Input::multiTouchEnabled());
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::MAINPANEL)) << "back where it was opened from";
    EXPECT_EQ(hides, 2);
    Seconds(3);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 40);
}

TEST_F(AchievePanelTest, AClaimOfNoAchievementOnlyRedraws) {
    AchievePanel* panel = Make();
    PlayerLocalData::ModifCollectCrown(12);  // not yet drawn
    // These lie on both sides of the valid range of 1 to 5. The new 12/10 proves that the click
    // redrew the rows, since Make had drawn them before the crowns were added.
    for (int type : {0, 6, -1}) {
        SCOPED_TRACE(type);
        panel->onGetBtnClick(type);
        EXPECT_EQ(Progress(panel, 1), "12/10");
        EXPECT_TRUE(panel->closeBtn->interactable()) << "the panel can still be closed";
    }
    Seconds(2);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 0);
    EXPECT_EQ(PlayerLocalData::ModifCollectCrown(0), 12);
    panel->HidePanel();
    EXPECT_FALSE(panel->gameObject()->activeSelf());
}

}  // namespace
