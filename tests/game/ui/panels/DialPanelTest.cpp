// The lucky wheel: the weighted pick, the free spin once a game day, the video spins up to the day's
// cap, the light that stops on the won slot, the prize credited once after it, the map prize, and
// the back key while the wheel turns.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "PanelsTest.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputInjector.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/DialPanel.h"

namespace {

using game::DialPanel;
using game::GameManager;
using game::PlayerLocalData;
using game::SpineRandomObject;
using game::UIManager;

// 2026-01-01 12:00:00 UTC, 20:00 at UTC+8: the game day ends four hours later.
constexpr int64_t kNow = 1767268800000;
constexpr int64_t kHour = 3600000;
constexpr int64_t kMidnight = kNow + 4 * kHour;

// Counts Weight + 1 for each entry. The six default weights 20, 20, 15, 10, 10 and 5 make 80, and
// one more for each of the 6 entries gives 86.
int TotalChance(const std::vector<SpineRandomObject>& entries) {
    return std::accumulate(entries.begin(), entries.end(), 0,
                           [](int sum, const SpineRandomObject& e) { return sum + e.Weight + 1; });
}

// The clock, the random seed and the videos are all under the test's control here. The callbacks
// read now and seed from the fixture at each call, so a case moves time or picks the prize by
// assigning to them, even after the panel is built. Frames alone don't advance now.
class DialPanelTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        SetClock([this] { return now; });
        WatchVideos();
        DialPanel::SetRandomSeedForTests([this] { return seed; });
        // IsDialing lives in the GameManager singleton and holds off the back key, so a value left
        // set by an earlier case would block this one.
        GameManager::Instance()->IsDialing = false;
    }
    void TearDown() override {
        // The seed callback captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        DialPanel::SetRandomSeedForTests(nullptr);
        GameManager::Instance()->IsDialing = false;
        PanelsTest::TearDown();
    }

    /// The wheel as its template lays it out, shown, past its first frame.
    DialPanel* Make() {
        auto* go = engine::GameObject::Create("DialPanel", UIManager::Instance()->transform());
        go->SetActive(false);
        auto* p = go->AddComponent<DialPanel>();
        UIManager::Instance()->panelDict[UIManager::DIALPANEL] = p;
        engine::Transform* t = go->transform();
        engine::GameObject* wheel = Part("Wheel", t);
        auto* spine = wheel->AddComponent<engine::SkeletonAnimation>();
        spine->set_animationList({"animation1:2", "animation2:2.6"});
        p->skeletonSpine = spine;
        // The index in sequins is the slot number, and a prize's type is the slot where the light
        // stops.
        for (int i = 0; i < 6; ++i) p->sequins.emplace_back(Part("light" + std::to_string(i), wheel->transform()));
        p->tipsTxt = Label("tipsTxt", t);
        p->spinBtn = ButtonAt("spinBtn", t);
        // FreeFace, VideoFace and VideosLeft look these parts up by position: free is child 0,
        // video is child 2, and the count is child 1 of video. A part added in between would shift
        // them.
        Part("free", p->spinBtn->transform());
        Part("icon", p->spinBtn->transform());
        engine::GameObject* video = Part("video", p->spinBtn->transform());
        Part("badge", video->transform());
        Label("count", video->transform());
        p->closeBtn = ButtonAt("closeBtn", t);
        p->_mapDraw = Part("MapDraw", t);
        ButtonAt("PlayBtn", p->_mapDraw->transform());
        ButtonAt("BackBtn", p->_mapDraw->transform());
        p->_mapDraw->SetActive(false);
        for (const char* counter : {"power", "diamond", "heart"}) Counter(counter, t);
        go->SetActive(true);
        Frames(1);
        return p;
    }

    /// Makes the next pick land on `type`: a seed whose draw puts that entry first.
    void Rig(const DialPanel* p, int type) {
        // The loop variable is the member that the seed callback returns, so the search draws with
        // each seed in turn and leaves the matching one in place for onSpinBtnClic. The same seed
        // and the same entries give the same pick, so call this once SpineRandom has its final
        // contents and don't touch seed before the spin.
        for (seed = 0; seed < 100000; ++seed)
            if (DialPanel::GetRandomList(p->SpineRandom, 1)[0].Type == type) return;
        FAIL() << "no seed picks type " << type;
    }

    /// The lit lights, -1 for none, -2 for more than one.
    static int Lit(const DialPanel* p) {
        int lit = -1;
        // A second lit light turns the result into -2, and it stays there for a third, because -2
        // isn't -1 either.
        for (size_t i = 0; i < p->sequins.size(); ++i)
            if (p->sequins[i]->activeSelf()) lit = lit == -1 ? static_cast<int>(i) : -2;
        return lit;
    }
    static bool FreeFace(const DialPanel* p) {
        return p->spinBtn->transform()->GetChild(0)->gameObject()->activeSelf();
    }
    static bool VideoFace(const DialPanel* p) {
        return p->spinBtn->transform()->GetChild(2)->gameObject()->activeSelf();
    }
    static std::string VideosLeft(const DialPanel* p) {
        return p->spinBtn->transform()->GetChild(2)->GetChild(1)->GetComponent<engine::Text>()->text();
    }

    /// Runs frames of 1/60 s until the wheel stops turning (at most `seconds`), recording each
    /// change of the lit light.
    std::vector<int> RunSpin(const DialPanel* p, float seconds = 6.0f) {
        // The light is sampled before each frame and stored when it differs from the last one
        // stored; moments with no light or several are left out. IsDialing drops when the prize is
        // credited, so that is where this returns. On a wheel at rest it returns an empty list at
        // once.
        std::vector<int> lights;
        for (int frame = 0; frame < static_cast<int>(seconds * 60) && GameManager::Instance()->IsDialing; ++frame) {
            const int lit = Lit(p);
            if (lit >= 0 && (lights.empty() || lights.back() != lit)) lights.push_back(lit);
            Frames(1, 1.0f / 60);
        }
        return lights;
    }

    /// The back key, through the input.
    void Back() {
        engine::InputInjector::TapKey(engine::KeyCode::Escape);
        Frames(2, 1.0f / 60);
    }

    int64_t now = kNow;
    int32_t seed = 0;
};

TEST_F(DialPanelTest, HeavierEntriesWinMoreOftenAndEveryEntryCanWin) {
    const std::vector<SpineRandomObject> entries = DialPanel::DefaultEntries(false);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(TotalChance(entries), 86);
    std::map<int, int> wins;
    constexpr int kPicks = 20000;
    // Drawing once with each seed from 0 to 19999 makes the counts the same on each run, so the
    // bounds below can't fail by chance.
    for (seed = 0; seed < kPicks; ++seed) ++wins[DialPanel::GetRandomList(entries, 1)[0].Type];
    for (int type = 0; type < 6; ++type) EXPECT_GT(wins[type], kPicks / 100) << "type " << type;
    // Weights 20 (types 4, 5) > 15 (type 2) > 10 (types 0, 1) > 5 (the map).
    EXPECT_GT(std::min(wins[4], wins[5]), wins[2]);
    EXPECT_GT(wins[2], std::max(wins[0], wins[1]));
    EXPECT_GT(std::min(wins[0], wins[1]), wins[3]);
    // About 24 % against 12 %: twice the weight, about twice the wins.
    EXPECT_GT(wins[4] + wins[5], 1.7 * (wins[0] + wins[1]));
    // Counting Weight + 1, the two pairs have 2 * 21 = 42 and 2 * 11 = 22, a ratio of 1.91, which
    // lies between the bounds of 1.7 and 2.4.
    EXPECT_LT(wins[4] + wins[5], 2.4 * (wins[0] + wins[1]));

    // The same seed, the same pick; two picks are two different entries; out-of-range counts
    // return the list as it is.
    seed = 12345;
    EXPECT_EQ(DialPanel::GetRandomList(entries, 1)[0].Type, DialPanel::GetRandomList(entries, 1)[0].Type);
    const auto two = DialPanel::GetRandomList(entries, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NE(two[0].Type, two[1].Type);
    // 6 is the size of the list, so asking for all the entries counts as out of range too and
    // returns them in their own order, not drawn.
    for (int count : {0, -1, 6, 7}) {
        const auto same = DialPanel::GetRandomList(entries, count);
        ASSERT_EQ(same.size(), entries.size()) << count;
        for (size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].Type, entries[i].Type);
    }
    EXPECT_TRUE(DialPanel::GetRandomList(std::vector<SpineRandomObject>{}, 1).empty());

    const auto withoutMap = DialPanel::DefaultEntries(true);
    EXPECT_EQ(withoutMap.size(), 5u);
    EXPECT_EQ(TotalChance(withoutMap), 80);
}

// One wheel is spun for five types, each on a new day so that the spin is free. Type 3, the map,
// isn't in the table because it opens a view and is credited without the 1.2 s wait.
TEST_F(DialPanelTest, TheLightRunsRoundTheSlotsAndStopsOnTheWonOneBeforeThePrizeIsCredited) {
    struct Case {
        int type;
        int32_t hearts, diamonds, energy;
    };
    const Case cases[] = {{0, 1, 0, 0}, {1, 0, 40, 0}, {2, 0, 0, 15}, {4, 0, 0, 10}, {5, 0, 30, 0}};
    DialPanel* p = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        now += 24 * kHour;  // a new game day: the free spin again
        p->gameObject()->SetActive(false);
        p->gameObject()->SetActive(true);
        ASSERT_FALSE(p->IsVideoSpin);
        const int32_t hearts = PlayerLocalData::ModifHeart(0), diamonds = PlayerLocalData::ModifDiamond(0),
                      energy = PlayerLocalData::ModifPower(0);
        Rig(p, c.type);
        p->onSpinBtnClic();
        EXPECT_TRUE(GameManager::Instance()->IsDialing);
        EXPECT_EQ(p->skeletonSpine->animationState().GetCurrent(0)->animationName(), "animation2");

        // The light takes type + 19 steps from slot 0, one slot on each time, and stops on the prize
        // after about 2.6 s; the prize is credited 1.2 s after that, once.
        std::vector<int> lights;
        int frame = 0;
        // Ends at the first frame where any of the three balances has changed, so frame holds the
        // time of the credit. The limit of 600 frames, 10 s, stops the loop if no prize comes.
        for (; frame < 600 && PlayerLocalData::ModifHeart(0) == hearts &&
               PlayerLocalData::ModifDiamond(0) == diamonds && PlayerLocalData::ModifPower(0) == energy;
             ++frame) {
            const int lit = Lit(p);
            ASSERT_NE(lit, -2) << "one light at a time";
            if (lit >= 0 && (lights.empty() || lights.back() != lit)) lights.push_back(lit);
            Frames(1, 1.0f / 60);
        }
        // The start on slot 0 counts as the first light. For type 4 that makes 23 lights with
        // indexes 0 to 22, and 22 % 6 = 4 is the won slot.
        ASSERT_EQ(lights.size(), static_cast<size_t>(c.type + 19));
        for (size_t i = 0; i < lights.size(); ++i) ASSERT_EQ(lights[i], static_cast<int>(i % 6)) << "step " << i;
        EXPECT_EQ(Lit(p), -1) << "the credit redraws the wheel";
        const float seconds = frame / 60.0f;
        // For type 4 this gives 2.5 * 23 / 22 = 2.61 s of light plus 1.2 s of waiting, 3.81 s in
        // all.
        const float expected = 2.5f * (c.type + 19) / (c.type + 18) + 1.2f;
        EXPECT_NEAR(seconds, expected, 0.25f);  // each step ends on a frame
        EXPECT_EQ(PlayerLocalData::ModifHeart(0), hearts + c.hearts);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), diamonds + c.diamonds);
        EXPECT_EQ(PlayerLocalData::ModifPower(0), energy + c.energy);
        EXPECT_FALSE(GameManager::Instance()->IsDialing);
        EXPECT_EQ(Count(p->diamond), std::to_string(PlayerLocalData::ModifDiamond(0)));
        Frames(180, 1.0f / 60);
        EXPECT_EQ(PlayerLocalData::ModifHeart(0), hearts + c.hearts) << "credited once";
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), diamonds + c.diamonds);
        EXPECT_EQ(PlayerLocalData::ModifPower(0), energy + c.energy);
        EXPECT_EQ(p->skeletonSpine->animationState().GetCurrent(0)->animationName(), "animation1");
    }
}

TEST_F(DialPanelTest, OneFreeSpinAGameDayThenFiveVideoSpins) {
    DialPanel* p = Make();
    // A new install: the free spin.
    EXPECT_EQ(p->tipsTxt->text(), "Free spin once a day!");
    EXPECT_TRUE(FreeFace(p));
    EXPECT_FALSE(VideoFace(p));
    EXPECT_TRUE(p->spinBtn->interactable());
    EXPECT_FALSE(p->IsVideoSpin);

    Rig(p, 5);
    p->onSpinBtnClic();
    EXPECT_EQ(PlayerLocalData::ModifFreeDialTime(0), kNow);
    EXPECT_FALSE(p->spinBtn->interactable());
    EXPECT_FALSE(p->closeBtn->interactable());
    EXPECT_EQ(videos, 0) << "the free spin needs no video";
    RunSpin(p);
    EXPECT_EQ(Lit(p), -1);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 30);
    // Then videos: five of them until the next midnight at UTC+8.
    EXPECT_TRUE(p->IsVideoSpin);
    EXPECT_FALSE(FreeFace(p));
    EXPECT_TRUE(VideoFace(p));
    EXPECT_EQ(VideosLeft(p), "5");
    EXPECT_EQ(p->tipsTxt->text(), "Next free time:\n04:00:00");

    watched = false;  // a video not watched: no spin, the buttons back after two seconds
    p->onSpinBtnClic();
    EXPECT_EQ(videos, 1);
    // Two frames let the video's answer arrive. The 120 frames further down make up the two
    // seconds that the buttons stay held.
    Frames(2);
    EXPECT_FALSE(GameManager::Instance()->IsDialing);
    EXPECT_FALSE(p->spinBtn->interactable());
    Frames(120, 1.0f / 60);
    EXPECT_TRUE(p->spinBtn->interactable());
    EXPECT_TRUE(p->closeBtn->interactable());
    EXPECT_EQ(PlayerLocalData::ModifVideoSpinCount(0), 0);
    EXPECT_EQ(VideosLeft(p), "5");

    watched = true;
    for (int spin = 1; spin <= 5; ++spin) {
        SCOPED_TRACE("video spin " + std::to_string(spin));
        ASSERT_TRUE(p->spinBtn->interactable());
        Rig(p, 1);
        p->onSpinBtnClic();
        Frames(1);
        EXPECT_TRUE(GameManager::Instance()->IsDialing);
        RunSpin(p);
        EXPECT_EQ(PlayerLocalData::ModifVideoSpinCount(0), spin);
        EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), spin);
        EXPECT_EQ(PlayerLocalData::ModifFreeDialTime(0), kNow) << "a video spin leaves the free-spin time";
    }
    // One free prize of type 5 at 30 and five of type 1 at 40 make 230.
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 30 + 5 * 40);
    EXPECT_FALSE(p->spinBtn->interactable()) << "the day's spins are used";
    EXPECT_FALSE(p->IsVideoSpin);
    // With nothing left the button goes back to the free face but stays disabled, so the face
    // alone doesn't tell whether a spin is available.
    EXPECT_TRUE(FreeFace(p));
    EXPECT_FALSE(VideoFace(p));
    EXPECT_EQ(VideosLeft(p), "0");

    // Closed before midnight, opened after it: the free spin and five videos again.
    p->HidePanel();
    // A second before midnight, reopening changes nothing; a second after it, both the free-spin
    // time and the video count are back to 0.
    now = kMidnight - 1000;
    UIManager::Instance()->ShowPanel(UIManager::DIALPANEL, false);
    EXPECT_FALSE(p->spinBtn->interactable());
    p->HidePanel();
    now = kMidnight + 1000;
    UIManager::Instance()->ShowPanel(UIManager::DIALPANEL, false);
    EXPECT_TRUE(p->spinBtn->interactable());
    EXPECT_TRUE(FreeFace(p));
    EXPECT_FALSE(p->IsVideoSpin);
    EXPECT_EQ(PlayerLocalData::ModifFreeDialTime(0), 0);
    EXPECT_EQ(PlayerLocalData::ModifVideoSpinCount(0), 0);
    EXPECT_EQ(p->tipsTxt->text(), "Free spin once a day!");
}

TEST_F(DialPanelTest, MidnightPassingWhileTheWheelIsOpenOffersTheNewDaysFreeSpin) {
    DialPanel* p = Make();
    Rig(p, 4);
    p->onSpinBtnClic();
    RunSpin(p);
    now = kMidnight - 2000;
    Frames(1);
    EXPECT_EQ(p->tipsTxt->text(), "Next free time:\n00:00:02");
    // The panel stays open across the end of the day here, so its own update has to notice the
    // change; in the case above, reopening did it.
    now = kMidnight + 1;
    Frames(1);
    EXPECT_FALSE(p->IsVideoSpin);
    EXPECT_TRUE(FreeFace(p));
    EXPECT_EQ(p->tipsTxt->text(), "Free spin once a day!") << "not a countdown to the following midnight";
}

TEST_F(DialPanelTest, AVideoSpinKeepsItsButtonsUntilItsPrizeIsCredited) {
    // This is 19:00 at UTC+8 on the same game day, so the free spin counts as used and the wheel
    // starts with a video spin.
    PlayerLocalData::ModifFreeDialTime(kNow - kHour);  // the free spin of today is used
    DialPanel* p = Make();
    ASSERT_TRUE(p->IsVideoSpin);
    Rig(p, 5);  // the longest run: 2.61 s of light
    p->onSpinBtnClic();
    Frames(1);
    ASSERT_TRUE(GameManager::Instance()->IsDialing);
    // An unwatched video gives the buttons back after two seconds. These 130 frames, about 2.17 s,
    // go past that moment while the light, 2.61 s for type 5, still runs, so a release by that
    // timer would show here.
    Frames(130, 1.0f / 60);  // past the two seconds after the press, the light still running
    ASSERT_TRUE(GameManager::Instance()->IsDialing);
    EXPECT_FALSE(p->spinBtn->interactable()) << "no second spin while the wheel turns";
    EXPECT_FALSE(p->closeBtn->interactable());
    p->watchSpine();  // a late second grant does not start a second run
    RunSpin(p);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 30) << "one prize for one spin";
    EXPECT_EQ(PlayerLocalData::ModifVideoSpinCount(0), 1);
    EXPECT_TRUE(p->spinBtn->interactable());
    EXPECT_TRUE(p->closeBtn->interactable());
}

TEST_F(DialPanelTest, AVideoWatchedAfterTheWheelWasClosedSpinsWhenItOpensAgain) {
    std::function<void(bool)> answer;  // the network answers when the test says
    // Replaces the source set by WatchVideos with one that keeps the callback instead of calling
    // it, so the answer can come after the wheel is closed.
    game::AdController::SetRewardedVideoSource([&answer](std::function<void(bool)> done) { answer = std::move(done); });
    PlayerLocalData::ModifFreeDialTime(kNow - kHour);
    DialPanel* p = Make();
    Rig(p, 1);
    p->onSpinBtnClic();
    Frames(130, 1.0f / 60);  // the buttons are back while the video still plays
    ASSERT_TRUE(p->closeBtn->interactable());
    p->HidePanel();
    // Calling an empty std::function throws, so check first that the click asked for a video.
    ASSERT_TRUE(answer);
    answer(true);
    Frames(2);
    EXPECT_FALSE(GameManager::Instance()->IsDialing) << "nothing turns on a closed wheel";
    EXPECT_EQ(PlayerLocalData::ModifVideoSpinCount(0), 0);

    // The grant was kept while the wheel was closed, and showing the panel starts the spin without
    // another click. The video count goes up with this spin, not with the answer.
    UIManager::Instance()->ShowPanel(UIManager::DIALPANEL, false);
    EXPECT_TRUE(GameManager::Instance()->IsDialing);
    RunSpin(p);
    EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 40);
    EXPECT_EQ(PlayerLocalData::ModifVideoSpinCount(0), 1);
    EXPECT_FALSE(GameManager::Instance()->IsDialing);
    Back();
    EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::DIALPANEL)) << "and the back key closes the wheel again";
}

TEST_F(DialPanelTest, TheBackKeyWaitsForTheSpinThenClosesTheMapViewAndThenTheWheel) {
    DialPanel* p = Make();
    int reminders = 0;
    game::EventManager<game::MainSceneEvent, bool>::AddListener(game::MainSceneEvent::achieveHide, p,
                                                                [&](engine::Component*, bool) { ++reminders; });
    Rig(p, 3);
    p->onSpinBtnClic();
    Frames(30, 1.0f / 60);
    Back();
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::DIALPANEL)) << "the wheel turns: the back key waits";
    EXPECT_EQ(reminders, 0);
    RunSpin(p);
    ASSERT_TRUE(p->_mapDraw->activeSelf());
    // With the map view open the back key closes just that view; the next press closes the wheel.
    // Each of the two sends achieveHide, while the press during the spin sent none, hence 2.
    Back();
    EXPECT_FALSE(p->_mapDraw->activeSelf());
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::DIALPANEL));
    Back();
    EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::DIALPANEL));
    EXPECT_EQ(reminders, 2) << "each close asks the main panel to look at the wheel's mark again";
}

TEST_F(DialPanelTest, WinningTheMapUnlocksCityForGoodAndTakesTheSlotOffTheWheel) {
    // The home screen under the wheel.
    auto* home = engine::GameObject::Create("Home")->AddComponent<game::UIBase>();
    UIManager::Instance()->panelDict[UIManager::MAINPANEL] = home;
    DialPanel* p = Make();
    // City is looked up by name because its index is what curLevelID and ModifCurrentLevel are
    // compared with below. The loop needs the name to be in songDatas.
    size_t city = 0;
    while (PlayerLocalData::songDatas[city].SongName() != "City") ++city;
    ASSERT_FALSE(PlayerLocalData::songDatas[city].IsUnlock());

    Rig(p, 3);
    p->onSpinBtnClic();
    RunSpin(p);
    EXPECT_FALSE(GameManager::Instance()->IsDialing) << "the map prize is credited when the light stops";
    EXPECT_TRUE(p->_mapDraw->activeSelf());
    EXPECT_TRUE(PlayerLocalData::songDatas[city].IsUnlock());
    // Reads the stored key directly, since IsUnlock alone could be answered from memory.
    EXPECT_GT(
        engine::PlayerPrefs::GetInt(game::SongData::KeyOf(PlayerLocalData::songDatas[city].LevelID(), "IsUnlock")), 0)
        << "stored";
    EXPECT_TRUE(PlayerLocalData::ModifDialUnlockMap(false));
    // The list of the open wheel shrinks right after the win, without a reopening, so the map
    // can't be drawn a second time.
    EXPECT_EQ(p->SpineRandom.size(), 5u);
    EXPECT_EQ(TotalChance(p->SpineRandom), 80);
    for (const SpineRandomObject& e : p->SpineRandom) EXPECT_NE(e.Type, 3);
    EXPECT_TRUE(p->closeBtn->interactable());

    // Play: the home screen comes back on City.
    p->onPlayBtnClick(0);
    EXPECT_FALSE(p->_mapDraw->activeSelf());
    EXPECT_FALSE(UIManager::Instance()->IsActive(UIManager::DIALPANEL));
    EXPECT_EQ(GameManager::Instance()->curLevelID, static_cast<int32_t>(city));
    EXPECT_EQ(PlayerLocalData::ModifCurrentLevel(0), static_cast<int32_t>(city));
    EXPECT_TRUE(UIManager::Instance()->IsActive(UIManager::MAINPANEL));
    EXPECT_EQ(home->LastPanelType, UIManager::DIALPANEL);
}

}  // namespace
