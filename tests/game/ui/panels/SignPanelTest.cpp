// The daily sign-in: the day shown next, the two tables and their credit 1.2 s after a claim, the
// doubling video, the ends of the first and of later weeks, one claim per showing, and the way the
// start-up screen and the home screen offer it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../FixturePanels.h"
#include "PanelsTest.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/Loading.h"
#include "game/ui/panels/SignPanel.h"

namespace {

using game::PlayerLocalData;
using game::SignPanel;
using game::UIManager;

// 2026-01-01 12:00 UTC, 20:00 at UTC+8: the game day ends four hours later.
constexpr int64_t kStart = 1767268800000;
constexpr int64_t kMinute = 60000;
constexpr int64_t kDay = 24 * 60 * kMinute;

class SignPanelTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // The device clock runs with game time from kStart, plus any jump a test makes.
        SetClock([this] { return kStart + jump + static_cast<int64_t>(engine::Time::time() * 1000.0); });
        PlayerLocalData::ModifIsProtocol(true);  // a first run has ended
        ui_fixture::AddFixturePanels({UIManager::MAINPANEL, UIManager::USERDATAPANEL});
        // Videos are answered when the test says so.
        engine::GameObject::Create("Root")->AddComponent<game::AdController>()->Init();
        game::AdController::SetRewardedVideoSource([this](std::function<void(bool)> done) {
            ++videos;
            pending = std::move(done);
        });
    }
    static int64_t Now() { return game::TimeUtil::GetCurrentTime(); }

    /// The panel as its template lays it out, made under the manager like a panel from its template
    /// (inactive until shown).
    SignPanel* Make() {
        UIManager* ui = UIManager::Instance();
        auto* go = engine::GameObject::Create("SignPanel", ui->canvas()->transform());
        go->SetActive(false);
        auto* p = go->AddComponent<SignPanel>();
        ui->panelDict[UIManager::SIGNPANEL] = p;
        engine::Transform* t = go->transform();
        p->root = Part("root", t)->transform();
        for (auto* items : {&p->Items1, &p->Items2}) {
            *items = Part(items == &p->Items1 ? "Items1" : "Items2", p->root.get());
            for (int day = 0; day < 7; ++day) {
                engine::Transform* cell = Part("day" + std::to_string(day + 1), (*items)->transform())->transform();
                Part("today", Part("face", cell)->transform());
                for (const char* part : {"day", "icon", "count", "done"}) Part(part, cell);
            }
            Label("text", Part("progress", (*items)->transform())->transform());
        }
        p->ClaimBtn = ButtonAt("ClaimBtn", p->root.get());
        p->DoubleBtn = ButtonAt("DoubleBtn", p->root.get());
        ButtonAt("CloseBtn", p->root.get());
        Counter("power", p->root.get());
        Counter("heart", t);
        Counter("diamond", t);
        p->ExtraDraw = Part("ExtraDraw", t);
        ButtonAt("UseBtn", p->ExtraDraw->transform());
        return p;
    }
    static SignPanel* Show() {
        return dynamic_cast<SignPanel*>(UIManager::Instance()->ShowPanel(UIManager::SIGNPANEL, true));
    }
    static bool Shown(UIManager::UIType type) { return UIManager::Instance()->IsActive(type); }
    static engine::Transform* Day(const engine::Ref<engine::GameObject>& items, int day) {
        return items->transform()->GetChild(day);
    }
    static bool Claimed(const engine::Ref<engine::GameObject>& items, int day) {
        return Day(items, day)->GetChild(4)->gameObject()->activeSelf();
    }
    static bool Today(const engine::Ref<engine::GameObject>& items, int day) {
        engine::Transform* face = Day(items, day)->GetChild(0);
        return face->gameObject()->activeSelf() && face->GetChild(0)->gameObject()->activeSelf();
    }
    static std::string Progress(const engine::Ref<engine::GameObject>& items) {
        return items->transform()->GetChild(7)->GetChild(0)->GetComponent<engine::Text>()->text();
    }
    static bool Closable(SignPanel* p) {
        return p->root->Find("CloseBtn")->GetComponent<engine::Button>()->interactable();
    }
    /// Claims made on earlier days, one a day.
    static void SignedBefore(int days, bool firstWeek = true) {
        PlayerLocalData::ResetSignRate();
        for (int i = days; i > 0; --i) PlayerLocalData::ModifSignRate(kStart - i * kDay);
        if (!firstWeek) PlayerLocalData::ModifFirstWeekSign(false);
    }
    void Answer(bool watched) {
        auto done = std::move(pending);
        pending = nullptr;
        done(watched);
        Frames(2);
    }

    int64_t jump = 0;
    std::function<void(bool)> pending;
};

TEST_F(SignPanelTest, EachShowingMarksTheClaimedDaysAndHighlightsTheNextInItsWeeksLayout) {
    SignPanel* p = Make();
    struct Case {
        int claimed;
        bool firstWeek;
    };
    for (const Case c : {Case{0, true}, Case{3, true}, Case{6, false}}) {
        SCOPED_TRACE(std::to_string(c.claimed) + (c.firstWeek ? " in the first week" : " in a later week"));
        SignedBefore(c.claimed, c.firstWeek);
        ASSERT_EQ(Show(), p);
        const auto& shown = c.firstWeek ? p->Items1 : p->Items2;
        const auto& other = c.firstWeek ? p->Items2 : p->Items1;
        EXPECT_TRUE(shown->activeSelf());
        EXPECT_FALSE(other->activeSelf());
        EXPECT_EQ(p->useItem.get(), shown.get());
        for (int day = 0; day < 7; ++day) {
            EXPECT_EQ(Claimed(shown, day), day < c.claimed) << "day " << day + 1;
            EXPECT_EQ(Day(shown, day)->GetChild(0)->gameObject()->activeSelf(), day >= c.claimed) << "day " << day + 1;
            EXPECT_EQ(Today(shown, day), day == c.claimed) << "day " << day + 1;
        }
        EXPECT_EQ(Progress(shown), std::to_string(c.claimed) + "/7");
        EXPECT_FALSE(p->ExtraDraw->activeSelf());
        EXPECT_TRUE(p->ClaimBtn->interactable());
        EXPECT_TRUE(p->DoubleBtn->interactable());
        UIManager::Instance()->HidePanel(UIManager::SIGNPANEL, false);
    }
}

TEST_F(SignPanelTest, AClaimCreditsTheDaysRewardFromItsTable1Point2SecondsLaterAndEndsTheWeekOnTheSeventh) {
    struct Case {
        const char* what;
        int claimed;
        bool firstWeek;
        bool doubled;
        int32_t energy, diamonds, hearts;
        int64_t unlimitedMinutes;  // from the moment of the credit; 0: none
        bool skin;                 // the Panda, its view, and the panel stays open
        bool closes;               // 0.3 s after the credit
    };
    const Case cases[] = {
        {"first week, day 1", 0, true, false, 0, 0, 0, 5, false, true},
        {"first week, day 1 doubled", 0, true, true, 0, 0, 0, 10, false, true},
        {"first week, day 3", 2, true, false, 0, 0, 1, 0, false, true},
        {"first week, day 4 doubled", 3, true, true, 20, 0, 0, 0, false, true},
        {"first week, day 7", 6, true, false, 0, 50, 0, 0, true, false},
        {"first week, day 7 doubled: the skin is not", 6, true, true, 0, 100, 0, 0, true, false},
        {"later week, day 1", 0, false, false, 10, 0, 0, 0, false, true},
        {"later week, day 4 doubled", 3, false, true, 0, 0, 0, 10, false, true},
        {"later week, day 6", 5, false, false, 0, 0, 2, 0, false, true},
        {"later week, day 7", 6, false, false, 10, 100, 0, 0, false, true},
        {"later week, day 7 doubled: the bonus is not", 6, false, true, 20, 100, 0, 0, false, true},
    };
    SignPanel* p = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::PlayerPrefs::DeleteAll();  // a fresh record for each case
        PlayerLocalData::ResetForTests();
        PlayerLocalData::PullData();
        PlayerLocalData::ModifIsProtocol(true);
        SignedBefore(c.claimed, c.firstWeek);
        const int32_t energy = PlayerLocalData::ModifPower(0);
        ASSERT_EQ(Show(), p);
        if (c.doubled) {
            p->OnDoubleBtnClick();
            Answer(true);
            EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 1);
        } else {
            p->OnClaimBtnClick();
        }
        EXPECT_TRUE(Claimed(p->useItem, c.claimed));
        EXPECT_EQ(Progress(p->useItem), std::to_string(c.claimed + 1) + "/7");
        EXPECT_FALSE(p->ClaimBtn->interactable());
        EXPECT_FALSE(p->DoubleBtn->interactable());
        EXPECT_FALSE(Closable(p)) << "closing waits for the credit";
        Frames(c.doubled ? 64 : 66);  // 1.1 s after the claim began: nothing credited or recorded yet
        EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), static_cast<size_t>(c.claimed));
        EXPECT_EQ(PlayerLocalData::ModifPower(0), energy);
        Frames(8);
        const int64_t credited = Now();
        ASSERT_EQ(PlayerLocalData::ModifSignRate(0).size(), static_cast<size_t>(c.claimed + 1));
        EXPECT_NEAR(static_cast<double>(PlayerLocalData::ModifSignRate(0).back()), static_cast<double>(credited), 100);
        EXPECT_EQ(PlayerLocalData::ModifPower(0), energy + c.energy);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), c.diamonds);
        EXPECT_EQ(PlayerLocalData::ModifHeart(0), c.hearts);
        EXPECT_NEAR(static_cast<double>(PlayerLocalData::ModifInfinitePowerTime(0)),
                    c.unlimitedMinutes ? static_cast<double>(credited + c.unlimitedMinutes * kMinute) : 0.0, 100);
        const std::vector<int32_t>& skins = PlayerLocalData::ModifOwnSkins(-1);
        EXPECT_EQ(std::count(skins.begin(), skins.end(), SignPanel::kBonusSkin), c.skin ? 1 : 0);
        EXPECT_EQ(p->ExtraDraw->activeSelf(), c.skin);
        EXPECT_EQ(PlayerLocalData::ModifFirstWeekSign(true), c.firstWeek && c.claimed < 6);
        Frames(15);  // 0.25 s
        EXPECT_TRUE(Shown(UIManager::SIGNPANEL));
        Frames(5);
        EXPECT_EQ(Shown(UIManager::SIGNPANEL), !c.closes);
        EXPECT_EQ(Shown(UIManager::MAINPANEL), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(Closable(p));
            EXPECT_FALSE(p->ClaimBtn->interactable()) << "the week is full";
            p->OnUseSkinBtnClick();
            EXPECT_EQ(PlayerLocalData::ModifUseSkin(-1), SignPanel::kBonusSkin);
            EXPECT_FALSE(Shown(UIManager::SIGNPANEL));
            EXPECT_TRUE(Shown(UIManager::MAINPANEL));
        }
        UIManager::Instance()->HidePanel(UIManager::MAINPANEL, false);
    }
}

TEST_F(SignPanelTest, OneShowingCreditsOneClaimWhateverTheVideoDoes) {
    SignPanel* p = Make();
    Show();
    // A cancelled video: both buttons come back, nothing changes.
    p->OnDoubleBtnClick();
    EXPECT_FALSE(p->ClaimBtn->interactable());
    Answer(false);
    EXPECT_TRUE(p->ClaimBtn->interactable());
    EXPECT_TRUE(p->DoubleBtn->interactable());
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 0);

    // A video still playing after two seconds frees the buttons; a plain claim then, and the video
    // ending after it, credit the day once.
    p->OnDoubleBtnClick();
    Frames(125);
    EXPECT_TRUE(p->ClaimBtn->interactable());
    p->OnClaimBtnClick();
    Answer(true);
    p->OnClaimBtnClick();
    p->OnDoubleBtnClick();
    EXPECT_EQ(videos, 2) << "no video is asked for once the day is being claimed";
    Frames(120);
    EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), 1u);
    EXPECT_EQ(PlayerLocalData::ModifInfinitePowerTime(0) - PlayerLocalData::ModifSignRate(0).back(), 5 * kMinute);

    // A video watched to its end credits the double; the buttons freed two seconds after the request
    // stay unusable once the claim runs.
    PlayerLocalData::ResetSignRate();
    Show();
    p->OnDoubleBtnClick();
    Frames(60);
    Answer(true);
    Frames(60);  // past the two seconds
    EXPECT_FALSE(p->ClaimBtn->interactable());
    EXPECT_FALSE(p->DoubleBtn->interactable());
    Frames(30);
    EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), 1u);
}

TEST_F(SignPanelTest, UnlimitedEnergyCountsFromTheCreditAndNeverCutsALongerPeriodShort) {
    struct Case {
        int64_t runningMinutes;  // left of a period already running when the claim is made
        bool kept;               // that period outlasts the reward's five minutes
    };
    SignPanel* p = Make();
    for (const Case c : {Case{0, false}, Case{2, false}, Case{30, true}}) {
        SCOPED_TRACE(std::to_string(c.runningMinutes) + " minutes running");
        PlayerLocalData::ResetSignRate();
        const int64_t running = c.runningMinutes ? Now() + c.runningMinutes * kMinute : 1;
        PlayerLocalData::ModifInfinitePowerTime(running);
        Show();
        p->OnClaimBtnClick();
        Frames(75);
        ASSERT_EQ(PlayerLocalData::ModifSignRate(0).size(), 1u);
        const int64_t credited = PlayerLocalData::ModifSignRate(0).back();
        EXPECT_EQ(PlayerLocalData::ModifInfinitePowerTime(0), c.kept ? running : credited + 5 * kMinute);
        Frames(30);
    }
}

TEST_F(SignPanelTest, ClosingWithoutAClaimGoesHomeAndLeavesTheWeekAsItWas) {
    SignPanel* p = Make();
    SignedBefore(2);
    Show();
    p->HidePanel();
    EXPECT_FALSE(Shown(UIManager::SIGNPANEL));
    EXPECT_TRUE(Shown(UIManager::MAINPANEL));
    EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), 2u);
    EXPECT_TRUE(PlayerLocalData::ModifFirstWeekSign(true));
}

// The start-up screen hands over to the sign-in when a day is due: after a claim, a second start the
// same game day goes home; three days away do not break the week.
TEST_F(SignPanelTest, TheStartUpScreenOffersTheNextDayOnceAGameDay) {
    SignPanel* p = Make();
    auto startUp = [] {
        for (UIManager::UIType type : {UIManager::MAINPANEL, UIManager::SIGNPANEL})
            UIManager::Instance()->HidePanel(type, false);
        engine::GameObject::Create("Loading")->AddComponent<game::Loading>()->LoadScene();
    };
    struct Step {
        const char* what;
        int64_t jumpTo;  // the device clock's jump from kStart before the start-up
        bool signIn;     // the start-up lands on the sign-in (and its day is claimed)
        int day;         // the day it offers
    };
    const Step steps[] = {
        {"a first start after the first run", 0, true, 0},         {"again that evening", 2 * 60 * kMinute, false, 0},
        {"after midnight at UTC+8", 5 * 60 * kMinute, true, 1},    {"three days later", 3 * kDay, true, 2},
        {"the same day again", 3 * kDay + 60 * kMinute, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        jump = s.jumpTo;
        startUp();
        ASSERT_EQ(Shown(UIManager::SIGNPANEL), s.signIn);
        EXPECT_EQ(Shown(UIManager::MAINPANEL), !s.signIn);
        if (!s.signIn) continue;
        EXPECT_TRUE(Today(p->Items1, s.day));
        p->OnClaimBtnClick();
        Frames(100);
        EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), static_cast<size_t>(s.day + 1));
        EXPECT_TRUE(Shown(UIManager::MAINPANEL));
    }
}

TEST_F(SignPanelTest, AFullWeekIsEmptiedAtTheFirstStartUpOfALaterDayAndTheSecondTableFollows) {
    SignPanel* p = Make();
    SignedBefore(6);
    Show();
    p->OnClaimBtnClick();
    Frames(100);  // the seventh claim: the skin's view stays
    p->HidePanel();
    EXPECT_EQ(PlayerLocalData::ModifSignRate(0).size(), 7u);

    engine::GameObject::Create("Loading")->AddComponent<game::Loading>()->LoadScene();
    EXPECT_FALSE(Shown(UIManager::SIGNPANEL)) << "the same day";
    jump = kDay;
    UIManager::Instance()->HidePanel(UIManager::MAINPANEL, false);
    engine::GameObject::Create("Loading")->AddComponent<game::Loading>()->LoadScene();
    ASSERT_TRUE(Shown(UIManager::SIGNPANEL));
    EXPECT_TRUE(PlayerLocalData::ModifSignRate(0).empty());
    EXPECT_TRUE(p->Items2->activeSelf());
    EXPECT_TRUE(Today(p->Items2, 0));
    p->OnClaimBtnClick();
    Frames(100);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 20) << "a later week's first day: 10 energy";
}

}  // namespace
