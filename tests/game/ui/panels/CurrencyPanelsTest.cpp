// The energy bar's refill and countdowns, the two shops and the flying icons, on a clock that moves
// with game time.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PanelsTest.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "game/ui/panels/CollectCoinsEff.h"
#include "game/ui/panels/CurrencyPanels.h"
#include "game/ui/panels/UserDataPanel.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace {

using game::PlayerLocalData;

// 2026-01-01 12:00:00 UTC, 20:00 at UTC+8: the day ends four hours later.
constexpr int64_t kStart = 1767268800000;
constexpr int64_t kMinute = 60000;

class CurrencyPanelsTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        PlayerLocalData::ModifPower(10 - PlayerLocalData::ModifPower(0));
        // The device clock runs with game time from kStart, plus any jump a test makes.
        SetClock([this] { return kStart + jump + static_cast<int64_t>(engine::Time::time() * 1000.0); });
    }
    /// An energy bar as its template lays it out: "power" text, a countdown box with its text, the
    /// unlimited mark and the removed-ads mark. Made inactive, wired, then shown.
    game::UserDataPanel* MakeBar() {
        auto* go = engine::GameObject::Create("UserDataPanel");
        go->SetActive(false);
        auto* bar = go->AddComponent<game::UserDataPanel>();
        bar->power = Label("power", go->transform())->transform();
        auto* box = engine::GameObject::Create("box", go->transform());
        bar->timeText = Label("time", box->transform())->transform();
        bar->infinite = engine::GameObject::Create("infinite", go->transform());
        bar->removeAd = engine::GameObject::Create("removeAd", go->transform());
        bar->removeAd->SetActive(false);
        go->SetActive(true);
        return bar;
    }
    static std::string Text(const engine::Ref<engine::Transform>& t) { return t->GetComponent<engine::Text>()->text(); }
    static bool BoxShown(game::UserDataPanel* bar) { return bar->timeText->parent()->gameObject()->activeSelf(); }

    /// Game seconds in quarter-second frames (a frame is capped at a third of a second).
    static void Seconds(int s) { Frames(s * 4, 0.25f); }

    int64_t jump = 0;
};

TEST_F(CurrencyPanelsTest, SpendingFromFullStartsAPeriodThatEndsFullAgain) {
    auto* bar = MakeBar();
    EXPECT_EQ(Text(bar->power), "10/10");
    EXPECT_FALSE(BoxShown(bar));
    EXPECT_EQ(PlayerLocalData::ModifReducePowerTime(0), 0);

    PlayerLocalData::ModifPower(-1);  // a run starts
    PlayerLocalData::ResetReducePowerTime(game::TimeUtil::GetCurrentTime());
    EXPECT_EQ(Text(bar->power), "9/10");
    EXPECT_TRUE(BoxShown(bar));
    EXPECT_EQ(Text(bar->timeText), "00:03:00");

    Seconds(60);
    EXPECT_EQ(Text(bar->timeText), "00:02:00");
    Seconds(121);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 10);
    EXPECT_EQ(Text(bar->power), "10/10");
    EXPECT_EQ(PlayerLocalData::ModifReducePowerTime(0), 0);
    EXPECT_FALSE(BoxShown(bar));
    Seconds(600);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 10);  // the cap holds
}

TEST_F(CurrencyPanelsTest, TimeAwayIsCaughtUpAndTheNextTickStartsANewPeriod) {
    PlayerLocalData::ModifPower(-5);
    PlayerLocalData::ResetReducePowerTime(kStart - 10 * kMinute);
    auto* bar = MakeBar();  // ten minutes away: points at 3, 6 and 9 minutes
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 8);
    EXPECT_EQ(PlayerLocalData::ModifReducePowerTime(0), kStart - 10 * kMinute);  // not moved by the catch-up

    Seconds(1);  // the twelfth minute has passed too
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 9);
    EXPECT_EQ(PlayerLocalData::ModifReducePowerTime(0), kStart + 1000);
    EXPECT_EQ(Text(bar->timeText), "00:03:00");
    EXPECT_EQ(Text(bar->power), "9/10");

    // A start far in the past fills up to the cap, never beyond.
    bar->gameObject()->SetActive(false);
    PlayerLocalData::ModifPower(-7);
    PlayerLocalData::ResetReducePowerTime(1);
    bar->gameObject()->SetActive(true);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 10);
}

TEST_F(CurrencyPanelsTest, UnlimitedEnergyShowsItsOwnCountdownWhileTheRefillGoesOn) {
    PlayerLocalData::ModifPower(-5);
    PlayerLocalData::ResetReducePowerTime(kStart);
    PlayerLocalData::ModifInfinitePowerTime(kStart + 10 * kMinute);
    auto* bar = MakeBar();
    EXPECT_TRUE(bar->infinite->activeSelf());
    EXPECT_EQ(Text(bar->timeText), "00:10:00");

    Seconds(181);
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 6);  // refilled behind the mark
    EXPECT_TRUE(bar->infinite->activeSelf());
    EXPECT_EQ(Text(bar->timeText), "00:06:59");

    Seconds(420);  // unlimited energy ends; the refill countdown takes the box back
    EXPECT_FALSE(bar->infinite->activeSelf());
    EXPECT_TRUE(BoxShown(bar));
    EXPECT_EQ(PlayerLocalData::ModifPower(0), 8);
}

TEST_F(CurrencyPanelsTest, ExchangesCostTheirPriceAndCreditAfterTheIconsFly) {
    auto* go = engine::GameObject::Create("PowerPanel");
    go->SetActive(false);
    engine::Transform* power = Counter("power", go->transform());
    engine::Transform* diamond = Counter("diamond", go->transform());
    auto* panel = go->AddComponent<game::PowerPanel>();
    go->SetActive(true);
    EXPECT_EQ(panel->power.get(), power);
    EXPECT_EQ(panel->diamond.get(), diamond);

    struct Case {
        int32_t diamonds;
        int type;
        int32_t diamondsAfter;
        int32_t energyGained;
        const char* toast;
    };
    const Case cases[] = {{50, 1, 0, 10, ""},
                          {49, 1, 49, 0, "Lack of gem"},
                          {300, 2, 50, 50, ""},
                          {300, 7, 50, 50, ""},
                          {249, 3, 249, 0, "Lack of gem"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.diamonds) + " diamonds, type " + std::to_string(c.type));
        PlayerLocalData::ModifDiamond(c.diamonds - PlayerLocalData::ModifDiamond(0));
        const int32_t energy = PlayerLocalData::ModifPower(0);
        panel->onExchangeBtnClick(c.type);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), c.diamondsAfter);
        EXPECT_EQ(Count(diamond), std::to_string(c.diamondsAfter));
        EXPECT_EQ(Toast(), c.toast);
        Frames(66, 1.0f / 60);  // the icons are still flying
        EXPECT_EQ(PlayerLocalData::ModifPower(0), energy);
        Frames(8, 1.0f / 60);
        EXPECT_EQ(PlayerLocalData::ModifPower(0), energy + c.energyGained);  // beyond 10: no cap here
        Frames(60, 1.0f / 60);
        EXPECT_EQ(go->transform()->childCount(), 2) << "the flying copies are gone";
    }
}

TEST_F(CurrencyPanelsTest, FiveVideosADayUntilMidnightAtUtcPlus8) {
    WatchVideos();

    auto* go = engine::GameObject::Create("DiamondPanel");
    go->SetActive(false);
    Counter("power", go->transform());
    engine::Transform* diamond = Counter("diamond", go->transform());
    auto* panel = go->AddComponent<game::DiamondPanel>();
    panel->WatchCount = Label("left", go->transform());
    auto* buttonObject = engine::GameObject::Create("watch", go->transform());
    buttonObject->AddComponent<engine::RectTransform>();
    panel->WatchBtn = buttonObject->AddComponent<engine::Button>();
    go->SetActive(true);
    EXPECT_EQ(panel->WatchCount->text(), "5");

    panel->onAdBtnClick();  // no free diamonds before a first run has ended
    Frames(2);
    EXPECT_EQ(videos, 0);
    PlayerLocalData::ModifIsProtocol(true);

    watched = false;  // a cancelled video credits nothing and frees the button
    panel->onAdBtnClick();
    Frames(2);
    EXPECT_EQ(videos, 1);
    EXPECT_TRUE(panel->WatchBtn->interactable());
    EXPECT_EQ(PlayerLocalData::ModifDailyGemsCount(0), 0);

    watched = true;
    for (int claim = 1; claim <= 5; ++claim) {
        panel->onAdBtnClick();
        Frames(80, 1.0f / 60);
        EXPECT_EQ(PlayerLocalData::ModifDiamond(0), 30 * claim);
    }
    EXPECT_EQ(panel->WatchCount->text(), "0");
    EXPECT_FALSE(panel->WatchBtn->interactable());
    EXPECT_EQ(Count(diamond), "150");
    EXPECT_EQ(PlayerLocalData::ModifWatchVideoCount(0), 5);

    go->SetActive(false);  // opened again the same day: still none left
    go->SetActive(true);
    EXPECT_EQ(panel->WatchCount->text(), "0");
    EXPECT_FALSE(panel->WatchBtn->interactable());

    go->SetActive(false);
    jump = 4 * 60 * kMinute;  // past midnight at UTC+8
    go->SetActive(true);
    EXPECT_EQ(panel->WatchCount->text(), "5");
    EXPECT_TRUE(panel->WatchBtn->interactable());
    EXPECT_EQ(PlayerLocalData::ModifDailyGemsCount(0), 0);
}

TEST_F(CurrencyPanelsTest, FlyingIconsLandOnTheCounterAndGo) {
    auto* parent = engine::GameObject::Create("Panel");
    auto* counter = engine::GameObject::Create("icon", parent->transform());
    counter->transform()->set_localPosition({200, 400, 0});
    game::CollectCoinsEff::CollectCoin(parent->transform(), {0, 0, 0}, {200, 400, 0}, counter, counter->transform(),
                                       nullptr);
    EXPECT_EQ(parent->transform()->childCount(), 1 + game::CollectCoinsEff::kCopies);
    for (int i = 1; i <= game::CollectCoinsEff::kCopies; ++i) {
        const engine::Vector3 p = parent->transform()->GetChild(i)->localPosition();
        EXPECT_GE(p.x, -100);
        EXPECT_LT(p.x, 100);
        EXPECT_GE(p.y, -40);
        EXPECT_LT(p.y, 40);
        EXPECT_EQ(parent->transform()->GetChild(i)->localScale().x, 0.0f);
    }
    Frames(45, 1.0f / 60);  // 0.75 s: all still flying (the first lands at 0.8 s)
    EXPECT_EQ(parent->transform()->childCount(), 1 + game::CollectCoinsEff::kCopies);
    Frames(27, 1.0f / 60);  // 1.2 s: the last landed at 1.16 s
    EXPECT_EQ(parent->transform()->childCount(), 1);
    Frames(15, 1.0f / 60);
    EXPECT_FLOAT_EQ(counter->transform()->localScale().x, 1.0f);
}

}  // namespace
