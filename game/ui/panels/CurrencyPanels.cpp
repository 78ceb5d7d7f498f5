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
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/TipsEff.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/CollectCoinsEff.h"
#include "game/ui/panels/PanelBaseFields.h"

namespace game {
namespace {

/// A child by name: a direct child first, else the first match further down.
engine::Transform* findChild(engine::Transform* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->GetChild(i)->name() == name) return parent->GetChild(i);
    for (int i = 0; i < parent->childCount(); ++i)
        if (engine::Transform* found = findChild(parent->GetChild(i), name)) return found;
    return nullptr;
}

/// The count written on child 1 of a counter ("power", "diamond").
void writeCount(engine::Transform* counter, int32_t value) {
    if (!counter || counter->childCount() < 2) return;
    if (auto* text = counter->GetChild(1)->GetComponent<engine::Text>()) text->set_text(std::to_string(value));
}

void playSound(const char* name) { AudioManager::Instance()->PlaySound(name, true, false); }

/// Flies ten copies of `counter`'s child "icon" from the panel's centre to that icon.
void flyIcons(engine::Transform* panel, engine::Transform* counter) {
    engine::Transform* icon = findChild(counter, "icon");
    if (!icon) return;
    CollectCoinsEff::CollectCoin(panel, engine::Vector3::zero(), panel->InverseTransformPoint(icon->position()),
                                 icon->gameObject(), icon, nullptr);
}

}  // namespace

// --- the energy panel ---

void PowerPanel::Awake() {
    power = findChild(transform(), "power");
    diamond = findChild(transform(), "diamond");
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
}

void PowerPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void PowerPanel::OnEnable() {
    transform()->SetSiblingIndex(14);
    darwNum = 0;
    WriteCounts();
}

void PowerPanel::WriteCounts() { writeCount(diamond.get(), PlayerLocalData::ModifDiamond(0)); }

void PowerPanel::onExchangeBtnClick(int type) {
    const int32_t price = type == 1 ? kSmallPrice : kLargePrice;
    const int32_t gain = type == 1 ? kSmallGain : kLargeGain;
    if (PlayerLocalData::ModifDiamond(0) < price) {
        playSound("tap");
        TipsEff::Instance()->ShowTipsPanel("Lack of gem");
        return;
    }
    PlayerLocalData::ModifDiamond(-price);
    darwNum = gain;
    playSound("reward");
    flyIcons(transform(), power.get());
    Invoke(&PowerPanel::CollectCoin, 1.2f);
}

void PowerPanel::CollectCoin() { PlayerLocalData::ModifPower(darwNum); }

void PowerPanel::onDiamondBtnCiick() {
    UIManager* ui = UIManager::Instance();
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, LastPanelType);
}

void PowerPanel::HidePanel() {
    playSound("tap");
    UIManager::Instance()->HidePanel(UIManager::POWERPANEL, true);
}

// --- the diamond panel ---

void DiamondPanel::Awake() {
    power = findChild(transform(), "power");
    diamond = findChild(transform(), "diamond");
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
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
        PlayerLocalData::ModifLastDailyGemsTime(now);
        PlayerLocalData::ResetDailyGemsCount();
    }
    ShowClaimsLeft();
}

void DiamondPanel::WriteCounts() {
    writeCount(power.get(), PlayerLocalData::ModifPower(0));
    writeCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
}

void DiamondPanel::ShowClaimsLeft() {
    DailyGemsCount = PlayerLocalData::ModifDailyGemsCount(0);
    if (engine::Text* left = WatchCount.get()) left->set_text(std::to_string(kVideosPerDay - DailyGemsCount));
    if (engine::Button* button = WatchBtn.get()) button->set_interactable(DailyGemsCount < kVideosPerDay);
}

void DiamondPanel::onAdBtnClick() {
    if (!PlayerLocalData::ModifIsProtocol(false)) return;  // no free diamonds before a first run has ended
    // The button waits for the answer, so one tap asks for one video.
    if (engine::Button* button = WatchBtn.get()) button->set_interactable(false);
    const engine::Ref<DiamondPanel> self(this);
    AdController::RequestRewardAd(
        [self](bool success, AdType) {
            // The answer may come from the ad network's thread: the work runs on the main thread.
            Loom::QueueOnMainThread([self, success] {
                DiamondPanel* panel = self.get();
                if (!panel) return;
                if (!success) {
                    if (engine::Button* button = panel->WatchBtn.get()) button->set_interactable(true);
                    return;
                }
                PlayerLocalData::ModifWatchVideoCount(1);
                playSound("reward");
                flyIcons(panel->transform(), panel->diamond.get());
                panel->darwNum = kVideoGems;
                PlayerLocalData::ModifDailyGemsCount(1);
                panel->ShowClaimsLeft();
                panel->Invoke(&DiamondPanel::CollectCoin, 1.2f);
            });
        },
        "video_get_diamond_gemsPanel");
}

void DiamondPanel::CollectCoin() { PlayerLocalData::ModifDiamond(darwNum); }

void DiamondPanel::onPowerBtnCiick() {
    UIManager* ui = UIManager::Instance();
    ui->ShowPanel(UIManager::POWERPANEL, false, LastPanelType);
    ui->HidePanel(UIManager::DIAMONDPANEL, true);
}

void DiamondPanel::HidePanel() {
    playSound("tap");
    UIManager::Instance()->HidePanel(UIManager::DIAMONDPANEL, true);
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
}

CADENZO_COMPONENT(PowerPanel, "PowerPanel") { DescribePanelBase(field); }

CADENZO_COMPONENT(DiamondPanel, "DiamondPanel") {
    DescribePanelBase(field);
    field("WatchCount", &DiamondPanel::WatchCount);
    field("WatchBtn", &DiamondPanel::WatchBtn);
}

}  // namespace game
