// The revive offer and the level-complete panel: countdown, prices, grants, rewards and the way on.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanelsTest.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/RevivePanel.h"
#include "game/ui/panels/SuccedPanel.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using game::GameManager;

using game::PlayerLocalData;
using game::UIManager;

// Drives the revive offer and the level-complete panel through whole showings and checks their
// labels, buttons, grants and stored counts. A test builds its panel from parts, registers it with
// the UI manager, calls OnShow directly and steps frames between checks, because buttons, rewards
// and closing can lag behind the call that causes them. For the level-complete panel, the outcome
// of the run must be in GameManager before OnShow reads it. Button handlers are called as methods,
// so they run even when their button is hidden. The record, GameManager and the ad source are
// shared through static access, and the base fixture resets the record for each test.
class RunEndPanelsTest : public panels_test::PanelsTest {
protected:
    // The base SetUp goes first: it opens the store and resets the record that the panels read.
    void SetUp() override {
        PanelsTest::SetUp();
        // This clock is a constant and does not advance with Frames, so a time set ahead of it
        // stays ahead for the whole test. The countdown still moves, since it follows frame time.
        SetClock([] { return int64_t{1767268800000}; });
        WatchVideos();
    }

    /// Pretends a panel of `type` is on screen (as a shop covering the offer would be).
    static engine::GameObject* Cover(UIManager::UIType type) {
        auto* go = engine::GameObject::Create("Cover");
        // A bare UIBase is enough to count as a shown panel. The entry stays in panelDict, so a
        // caller uncovers the offer by deactivating the returned object.
        UIManager::Instance()->panelDict[type] = go->AddComponent<game::UIBase>();
        return go;
    }

    // Builds the offer inactive and fills its fields before the first OnShow, which makes it
    // visible.
    game::RevivePanel* MakeRevive() {
        auto* go = engine::GameObject::Create("RevivePanel");
        go->SetActive(false);
        auto* panel = go->AddComponent<game::RevivePanel>();
        UIManager::Instance()->panelDict[UIManager::REVIVEPANEL] = panel;
        engine::Transform* t = go->transform();
        panel->TimeLab = Label("time", t);
        auto* mask = engine::GameObject::Create("mask", t);
        mask->AddComponent<engine::RectTransform>();
        panel->CirMask = mask->AddComponent<engine::Image>();
        panel->RestartBtn = ButtonAt("restart", t);
        // The price must stay the button's first child, because the price check reads it with
        // GetChild(0).
        Label("price", panel->RestartBtn->transform());
        panel->CloseBtn = ButtonAt("close", t);
        panel->HeartBtn = ButtonAt("heart revive", t);
        panel->WatchBtn = ButtonAt("watch", t);
        // The counters are not assigned to fields here, yet a test reads panel->heart, so the
        // panel finds them itself. Keep their names and their place directly under the panel.
        Counter("power", t);
        Counter("diamond", t);
        Counter("heart", t);
        return panel;
    }

    // Builds the level-complete panel, inactive until OnShow, with the same split: fields are
    // assigned here, while the counters are only added as children.
    game::SuccedPanel* MakeSucced() {
        auto* go = engine::GameObject::Create("SuccedPanel");
        go->SetActive(false);
        auto* panel = go->AddComponent<game::SuccedPanel>();
        UIManager::Instance()->panelDict[UIManager::SUCCEDPANEL] = panel;
        engine::Transform* t = go->transform();
        panel->LevelName = Label("name", t);
        panel->percent = Label("percent", t);
        panel->tips = Label("tips", t);
        panel->scrollbar = engine::GameObject::Create("bar", t)->transform();
        panel->crowns = engine::GameObject::Create("crowns", t)->AddComponent<engine::Animator>();
        // The tests read the playing state back by name, so crown0 to crown3 must keep these
        // names.
        panel->crowns->set_stateList({"idle:1", "crown0:1", "crown1:1", "crown2:1", "crown3:1"});
        panel->CrownCount = Label("crownCount", t);
        panel->DiamondCount = Label("diamondCount", t);
        panel->CrownDraw = Label("crownDraw", t);
        panel->DiamondDraw = Label("diamondDraw", t);
        panel->DiamondPercent = Label("diamondPercent", t);
        panel->Draw1 = engine::GameObject::Create("row1", t)->transform();
        panel->Draw2 = engine::GameObject::Create("row2", t)->transform();
        // These fields hold the button's game object, not the Button itself, so tests ask them for
        // activeSelf directly.
        panel->HomeBtn = ButtonAt("home", t)->gameObject();
        panel->NextBtn = ButtonAt("next", t)->gameObject();
        panel->ClaimBtn = ButtonAt("claim", t)->gameObject();
        panel->RetryBtn = ButtonAt("retry", t)->gameObject();
        panel->CloseBtn = ButtonAt("close", t)->gameObject();
        Counter("power", t);
        Counter("diamond", t);
        return panel;
    }
    /// A finished run: progress, crowns and banked diamonds of level position `level`.
    static void Run(int32_t level, float percent, int32_t crowns, int32_t diamonds) {
        // Must run before OnShow. `level` counts from 0 (position 0 is shown as "1.Minuet") and
        // `percent` is a fraction, so 1.0 is a completed level.
        GameManager* gm = GameManager::Instance();
        gm->curLevelID = level;
        gm->gamePercent = percent;
        gm->crownCount = crowns;
        gm->diaCount = diamonds;
    }
};

TEST_F(RunEndPanelsTest, TheOfferCountsDownFiveSecondsAndStaysOpen) {
    auto* panel = MakeRevive();
    panel->OnShow(false);
    std::vector<std::string> labels;
    std::vector<bool> closeShown;
    // Each pass samples first and then runs one second, so entry s is the state s seconds after
    // showing. The label reads "4" at once and "0" from the fourth second, and the last two
    // samples prove it does not go below zero. The close button is still hidden at 1 s and visible
    // at 2 s.
    for (int s = 0; s < 7; ++s) {
        labels.push_back(panel->TimeLab->text());
        closeShown.push_back(panel->CloseBtn->gameObject()->activeSelf());
        Frames(60, 1.0f / 60);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"4", "3", "2", "1", "0", "0", "0"}));
    EXPECT_EQ(closeShown, (std::vector<bool>{false, false, true, true, true, true, true}));
    EXPECT_FLOAT_EQ(panel->CirMask->fillAmount(), 0.0f);
    EXPECT_TRUE(panel->gameObject()->activeSelf());  // nothing happens by itself

    // Shown again, it starts over.
    panel->OnShow(false);
    EXPECT_EQ(panel->TimeLab->text(), "4");
    EXPECT_FALSE(panel->CloseBtn->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(panel->CirMask->fillAmount(), 1.0f);
}

TEST_F(RunEndPanelsTest, AShopOverTheOfferHoldsTheCountdownAndTheFill) {
    auto* panel = MakeRevive();
    panel->OnShow(false);
    Frames(90, 1.0f / 60);  // 1.5 s: label 3
    engine::GameObject* shop = Cover(UIManager::DIAMONDPANEL);
    // One frame passes under the cover before the fill is noted, so the value compared later is
    // one the panel had already stopped at.
    Frames(1);
    const float held = panel->CirMask->fillAmount();
    // Without the hold, these three seconds would bring the countdown to 4.5 s and the label to
    // "0".
    Frames(180, 1.0f / 60);
    EXPECT_EQ(panel->TimeLab->text(), "3");
    EXPECT_FLOAT_EQ(panel->CirMask->fillAmount(), held);
    shop->SetActive(false);
    // Counting resumes from 1.5 s rather than catching up: one more second makes 2.5 s, which is
    // label "2".
    Frames(60, 1.0f / 60);
    EXPECT_LT(panel->CirMask->fillAmount(), held);
    EXPECT_EQ(panel->TimeLab->text(), "2");
}

TEST_F(RunEndPanelsTest, HeartsOrAVideoAndDiamondRevivesThatCostMoreEachTime) {
    GameManager* gm = GameManager::Instance();
    auto* panel = MakeRevive();
    panel->OnShow(false);
    EXPECT_FALSE(panel->HeartBtn->gameObject()->activeSelf());  // no heart: the video instead
    EXPECT_TRUE(panel->WatchBtn->gameObject()->activeSelf());
    // The button is hidden, but calling its handler shows that the handler itself refuses when
    // there is no heart.
    panel->onHeartBtnCiick();
    EXPECT_FALSE(gm->IsRevive);
    EXPECT_EQ(Toast(), "Lack of energys");
    Frames(120, 1.0f / 60);  // the toast goes

    // The argument is added to the stored amount and the result returned, so a call with 0 is a
    // plain read.
    PlayerLocalData::ModifHeart(1);
    panel->gameObject()->SetActive(true);
    panel->OnShow(false);
    EXPECT_TRUE(panel->HeartBtn->gameObject()->activeSelf());
    EXPECT_FALSE(panel->WatchBtn->gameObject()->activeSelf());
    EXPECT_EQ(Count(panel->heart), "1");
    panel->onHeartBtnCiick();
    EXPECT_TRUE(gm->IsRevive);
    EXPECT_EQ(gm->RevivedCount, 1);
    EXPECT_EQ(PlayerLocalData::ModifHeart(0), 0);
    EXPECT_EQ(PlayerLocalData::ModifReviveCount(0), 1);
    EXPECT_FALSE(panel->gameObject()->activeSelf());

    PlayerLocalData::ModifDiamond(59);  // 15 + 20 + 25 = 60: one short for the third
    // The first price is 15 although a heart revive was already taken: only diamond revives raise
    // it. From 59 diamonds, 15 leaves 44 and 20 leaves 24, so the price of 25 is refused.
    for (int price : {15, 20, 25}) {
        SCOPED_TRACE(price);
        // The previous revive left this flag true, which would hide a refusal.
        gm->IsRevive = false;
        panel->gameObject()->SetActive(true);
        panel->OnShow(false);
        EXPECT_EQ(panel->RestartBtn->transform()->GetChild(0)->GetComponent<engine::Text>()->text(),
                  "X" + std::to_string(price));
        const int32_t before = PlayerLocalData::ModifDiamond(0);
        panel->onRestartBtnCiick();
        if (before >= price) {
            EXPECT_TRUE(gm->IsRevive);
            EXPECT_EQ(PlayerLocalData::ModifDiamond(0), before - price);
        } else {
            EXPECT_FALSE(gm->IsRevive);
            EXPECT_EQ(PlayerLocalData::ModifDiamond(0), before);
            EXPECT_TRUE(panel->gameObject()->activeSelf());
            EXPECT_EQ(Toast(), "Lack of gem");
        }
    }
    EXPECT_EQ(gm->DiamondRevivedCount, 2);
    // One heart revive and two paid ones make three.
    EXPECT_EQ(PlayerLocalData::ModifReviveCount(0), 3) << "every revive taken counts, a refused one not";
}

TEST_F(RunEndPanelsTest, AVideoReviveGrantsOnlyWhenWatched) {
    GameManager* gm = GameManager::Instance();
    auto* panel = MakeRevive();
    panel->OnShow(false);
    // The ad source reads this member at the time of the request, so changing it between clicks
    // changes the answer.
    watched = false;
    panel->onWatchBtnCiick();
    Frames(2);
    EXPECT_EQ(videos, 1);
    EXPECT_FALSE(gm->IsRevive);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_EQ(PlayerLocalData::ModifReviveCount(0), 0);

    watched = true;
    panel->onWatchBtnCiick();
    Frames(2);
    EXPECT_TRUE(gm->IsRevive);
    EXPECT_EQ(gm->RevivedCount, 1);
    // Two videos were requested by now, but only the one watched to its end is counted.
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 1);
    EXPECT_EQ(PlayerLocalData::ModifReviveCount(0), 1);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
}

TEST_F(RunEndPanelsTest, AWonRunEarnsItsCrownsAndDiamondsAndOffersTheNextLevel) {
    auto* panel = MakeSucced();
    Run(0, 1.0f, 3, 5);
    panel->OnShow(false);
    EXPECT_EQ(panel->percent->text(), "100%");
    EXPECT_EQ(panel->CrownDraw->text(), "+10");
    EXPECT_EQ(panel->DiamondDraw->text(), "+10");
    EXPECT_EQ(panel->DiamondPercent->text(), "5/5");
    EXPECT_EQ(panel->LevelName->text(), "1.Minuet");
    EXPECT_TRUE(panel->tips->gameObject()->activeSelf());  // a new best
    EXPECT_EQ(panel->crowns->GetCurrentAnimatorStateInfo(0).name, "crown3");
    EXPECT_TRUE(PlayerLocalData::songDatas[1].IsUnlock());
    EXPECT_EQ(PlayerLocalData::ModifFirstSuccedCount(0), 1) << "the first completed level";
    EXPECT_EQ(PlayerLocalData::ModifCollectCrown(0), 3);
    EXPECT_TRUE(Logged("event SucceedLevel Level00"));
    EXPECT_FALSE(panel->NextBtn->activeSelf());
    Frames(100, 1.0f / 60);  // the rows have slid in
    EXPECT_TRUE(panel->NextBtn->activeSelf());
    EXPECT_FALSE(panel->HomeBtn->activeSelf());
    EXPECT_TRUE(panel->ClaimBtn->activeSelf());
    EXPECT_FALSE(panel->RetryBtn->activeSelf());

    // Read before the click, so the check measures only this reward: 10 for the crowns plus 10 for
    // the diamonds. The level moves on within the click, while the diamonds and the closing are
    // checked 80 frames later.
    const int32_t before = PlayerLocalData::ModifDiamond(0);
    panel->onNextBtnClick();
    EXPECT_EQ(GameManager::Instance()->curLevelID, 1);
    EXPECT_EQ(PlayerLocalData::ModifCurrentLevel(0), 1);
    Frames(80, 1.0f / 60);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), before + 20);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_EQ(GameManager::Instance()->crownCount, 0);
}

TEST_F(RunEndPanelsTest, TheVideoTriplesTheRewardAndMovesOn) {
    auto* panel = MakeSucced();
    Run(4, 1.0f, 3, 5);
    panel->OnShow(false);
    Frames(100, 1.0f / 60);
    panel->onClaimBtnClick();
    Frames(80, 1.0f / 60);
    // The same result as the won run above, 10 + 10, times three. The fresh record holds no
    // diamonds, so the total is the reward alone.
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 60);
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 1);
    EXPECT_EQ(GameManager::Instance()->curLevelID, 5);  // moving on from position 4 saves 5
    EXPECT_EQ(PlayerLocalData::ModifCurrentLevel(0), 5);
}

TEST_F(RunEndPanelsTest, ALostRunShowsItsProgressAndOffersARetry) {
    auto* panel = MakeSucced();
    // A stored best of 60 lies above this run's 42, so the showing must neither replace it nor
    // display the new-best tip.
    PlayerLocalData::songDatas[2].SetLevelScore(60);
    Run(2, 0.429f, 1, 2);
    panel->OnShow(false);
    // The percentage is cut, not rounded: 42.9 shows as 42.
    EXPECT_EQ(panel->percent->text(), "42%");
    EXPECT_FALSE(panel->tips->gameObject()->activeSelf());
    EXPECT_EQ(PlayerLocalData::songDatas[2].LevelScore(), 60);  // the best only rises
    // A lost run plays crown0 even though one crown was picked up; that crown still goes into the
    // collected count checked below.
    EXPECT_EQ(panel->crowns->GetCurrentAnimatorStateInfo(0).name, "crown0");
    EXPECT_EQ(panel->DiamondPercent->text(), "2/5");
    // The bar is 546 wide and slides in from the left: 0.429 of it is 234.234, which puts x at
    // about -311.766. A full run would give 0.
    EXPECT_NEAR(panel->scrollbar->localPosition().x, -(546.0f - 0.429f * 546.0f), 1e-3f);
    EXPECT_TRUE(Logged("event FailLevel Level02"));
    Frames(100, 1.0f / 60);
    EXPECT_TRUE(panel->RetryBtn->activeSelf());
    EXPECT_FALSE(panel->NextBtn->activeSelf());
    EXPECT_EQ(PlayerLocalData::ModifCollectCrown(0), 1);
    EXPECT_EQ(PlayerLocalData::ModifFirstSuccedCount(0), 0) << "a lost run completes nothing";
}

TEST_F(RunEndPanelsTest, TheDiamondRowCountsOutOfTheLevelsOwnDiamonds) {
    auto* panel = MakeSucced();
    struct Case {
        int order;
        const char* shown;
    } cases[] = {{0, "3/5"}, {6, "3/4"}, {9, "3/5"}};  // Minuet, Mountains (four diamonds), Dragon Quest
    // One panel is shown for several levels in a row, so the total after the slash has to be
    // worked out afresh at each showing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Run(c.order, 0.5f, 1, 3);
        panel->OnShow(false);
        EXPECT_EQ(panel->DiamondPercent->text(), c.shown);
    }
}

TEST_F(RunEndPanelsTest, TheLastLevelHasNoNextAndANothingRewardClosesAtOnce) {
    auto* panel = MakeSucced();
    // Position 9 is the tenth and last level. With no crowns and no diamonds there is nothing to
    // pay out, so going home needs no frames to pass before the panel is closed.
    Run(9, 1.0f, 0, 0);
    panel->OnShow(false);
    Frames(100, 1.0f / 60);
    EXPECT_FALSE(panel->NextBtn->activeSelf());
    EXPECT_TRUE(panel->ClaimBtn->activeSelf());
    EXPECT_EQ(panel->LevelName->text(), "10." + PlayerLocalData::songDatas[9].SongName());
    panel->onHomeBtnClick();
    EXPECT_FALSE(panel->gameObject()->activeSelf());  // closed on the same call
}

TEST_F(RunEndPanelsTest, ARetrySpendsOneEnergyOrNoneWithUnlimitedEnergy) {
    GameManager* gm = GameManager::Instance();
    auto* panel = MakeSucced();
    // ModifPower adds its argument, so passing the difference brings the energy to exactly 3
    // whatever the record started with.
    PlayerLocalData::ModifPower(3 - PlayerLocalData::ModifPower(0));
    // Energy was spent just now: an energy bar shown on the way has nothing to catch up.
    PlayerLocalData::ResetReducePowerTime(game::TimeUtil::GetCurrentTime());
    Run(1, 0.5f, 0, 1);
    panel->OnShow(false);
    panel->onRestartBtnClick();
    EXPECT_TRUE(gm->IsRestart);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 2);
    EXPECT_TRUE(Logged("event StartLevel Level01"));

    // The period ends 60000 ms after a clock that stands still, so it is still running at the
    // retry and the energy stays at 2.
    PlayerLocalData::ModifInfinitePowerTime(game::TimeUtil::GetCurrentTime() + 60000);
    panel->gameObject()->SetActive(true);
    panel->OnShow(false);
    panel->onRestartBtnClick();
    EXPECT_TRUE(gm->IsRestart);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 2);

    // An end time of 1 lies far before the test clock, which ends the unlimited period. Taking the
    // last 2 energy then leaves nothing to pay for a retry.
    PlayerLocalData::ModifInfinitePowerTime(1);
    PlayerLocalData::ModifPower(-2);
    panel->gameObject()->SetActive(true);
    panel->OnShow(false);
    panel->onRestartBtnClick();
    // The test does not clear this flag after the earlier retries, so the false must come from the
    // code under test.
    EXPECT_FALSE(gm->IsRestart);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 0);
    EXPECT_EQ(Toast(), "Lack of cube");
}

}  // namespace
