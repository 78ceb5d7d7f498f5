/*
 * Runs two shop panels that share one pattern: a button handler settles the cost, stores the gain
 * in darwNum, starts the flying icons and uses Invoke to have CollectCoin pay that gain 1.2 s
 * later. The energy panel takes diamonds at once, while the diamond panel waits for a video's
 * answer and counts it against the day's limit. Both redraw their counts when enabled and on
 * DataEvent::Refresh, which they listen to from Awake to OnDestroy.
 */
#include "game/ui/panels/CurrencyPanels.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/AudioManager.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/CollectCoinsEff.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
using panel_parts::FindChild;
using panel_parts::FlyIcons;
using panel_parts::PlaySound;
using panel_parts::WriteCount;

// --- the energy panel ---

void PowerPanel::Awake() {
    power = FindChild(transform(), "power");
    diamond = FindChild(transform(), "diamond");
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    panel_parts::OnClickChild(transform(), "SmallBtn", this, [this] { onExchangeBtnClick(1); });
    panel_parts::OnClickChild(transform(), "BigBtn", this, [this] { onExchangeBtnClick(2); });
    panel_parts::OnClickChild(transform(), "CloseBtn", this, [this] { HidePanel(); });
    panel_parts::OnClickChild(transform(), "diamond", this, [this] { onDiamondBtnCiick(); });
}

void PowerPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void PowerPanel::OnEnable() {
    // One place after the achievements panel's index 13, so the shop lies over it.
    transform()->SetSiblingIndex(14);
    darwNum = 0;
    WriteCounts();
}

// Only the diamond count is written here; `power` serves as the target of the flying icons.
void PowerPanel::WriteCounts() { WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0)); }

void PowerPanel::onExchangeBtnClick(int type) {
    const int32_t price = type == 1 ? kSmallPrice : kLargePrice;
    const int32_t gain = type == 1 ? kSmallGain : kLargeGain;
    // A balance equal to the price is enough: 50 diamonds buy the small exchange and leave 0,
    // while 49 get the toast and change nothing.
    if (PlayerLocalData::ModifDiamond(0) < price) {
        PlaySound("tap");
        panel_parts::Toast("Lack of gem");
        return;
    }
    // The price is taken now although the energy comes 1.2 s later, so a further tap is checked
    // against the reduced balance.
    PlayerLocalData::ModifDiamond(-price);
    darwNum = gain;
    PlaySound("reward");
    FlyIcons(transform(), power.get());
    Invoke(&PowerPanel::CollectCoin, 1.2f);
}

void PowerPanel::CollectCoin() { PlayerLocalData::ModifPower(darwNum); }

void PowerPanel::onDiamondBtnCiick() {
    UIManager* ui = UIManager::Instance();
    // Hands on the panel this one was opened from, not POWERPANEL, as the origin. The energy panel
    // itself stays open.
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, LastPanelType);
}

void PowerPanel::HidePanel() {
    PlaySound("tap");
    UIManager::Instance()->HidePanel(UIManager::POWERPANEL, true);
}

// --- the diamond panel ---

void DiamondPanel::Awake() {
    power = FindChild(transform(), "power");
    diamond = FindChild(transform(), "diamond");
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    panel_parts::OnClick(WatchBtn.get(), this, [this] { onAdBtnClick(); });
    panel_parts::OnClickChild(transform(), "CloseBtn", this, [this] { HidePanel(); });
    panel_parts::OnClickChild(transform(), "power", this, [this] { onPowerBtnCiick(); });
}

void DiamondPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void DiamondPanel::OnEnable() {
    transform()->SetSiblingIndex(14);
    darwNum = 0;
    WriteCounts();
    // A new day (midnight UTC+8 after the day's first claim) starts the count again.
    const int64_t now = TimeUtil::GetCurrentTime();
    if (now >= TimeUtil::GetTomorrowBegin(PlayerLocalData::ModifLastDailyGemsTime(0))) {
        if (engine::Button* button = WatchBtn.get()) button->set_interactable(true);
        // The moment passed on is that of this opening, not of a claim.
        PlayerLocalData::ModifLastDailyGemsTime(now);
        PlayerLocalData::ResetDailyGemsCount();
    }
    // Runs after the possible reset, so the text and the button show the new day's count.
    ShowClaimsLeft();
}

void DiamondPanel::WriteCounts() {
    WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
}

// Reads the stored count again and derives both displays from it: after 2 claims the text is 3 and
// the button is on, after 5 it is 0 and the button is off. It is also what turns the button back
// on after a successful video.
void DiamondPanel::ShowClaimsLeft() {
    DailyGemsCount = PlayerLocalData::ModifDailyGemsCount(0);
    if (engine::Text* left = WatchCount.get()) left->set_text(std::to_string(kVideosPerDay - DailyGemsCount));
    if (engine::Button* button = WatchBtn.get()) button->set_interactable(DailyGemsCount < kVideosPerDay);
}

void DiamondPanel::onAdBtnClick() {
    if (!PlayerLocalData::ModifIsProtocol(false)) return;  // no free diamonds before a first run has ended
    // The button waits for the answer, so one tap asks for one video.
    if (engine::Button* button = WatchBtn.get()) button->set_interactable(false);
    // The first callback pays and leaves the button to ShowClaimsLeft, which keeps it off after
    // the fifth video. The second only gives the button back, and no claim is counted.
    panel_parts::RequestVideo(
        this, "video_get_diamond_gemsPanel",
        [this] {
            PlayerLocalData::ModifWatchVideoCount(1);
            PlaySound("reward");
            FlyIcons(transform(), diamond.get());
            darwNum = kVideoGems;
            // Must come before ShowClaimsLeft, which would otherwise show one video too many.
            PlayerLocalData::ModifDailyGemsCount(1);
            ShowClaimsLeft();
            Invoke(&DiamondPanel::CollectCoin, 1.2f);
        },
        [this] {
            if (engine::Button* button = WatchBtn.get()) button->set_interactable(true);
        });
}

void DiamondPanel::CollectCoin() { PlayerLocalData::ModifDiamond(darwNum); }

// Unlike the opposite switch in PowerPanel, this one closes its own panel once the other is shown.
void DiamondPanel::onPowerBtnCiick() {
    UIManager* ui = UIManager::Instance();
    ui->ShowPanel(UIManager::POWERPANEL, false, LastPanelType);
    ui->HidePanel(UIManager::DIAMONDPANEL, true);
}

void DiamondPanel::HidePanel() {
    PlaySound("tap");
    UIManager::Instance()->HidePanel(UIManager::DIAMONDPANEL, true);
    // The energy panel's HidePanel posts no such event.
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
}

CADENZO_COMPONENT(PowerPanel, "PowerPanel") { DescribeUIBaseFields(field); }

CADENZO_COMPONENT(DiamondPanel, "DiamondPanel") {
    DescribeUIBaseFields(field);
    field("WatchCount", &DiamondPanel::WatchCount);
    field("WatchBtn", &DiamondPanel::WatchBtn);
}

}  // namespace game
