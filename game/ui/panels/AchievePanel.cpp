/*
 * Lists five achievements with their progress and pays out their rewards. A claim changes the
 * stored counter at once, sends icons flying and starts a delayed payment for each currency, then
 * redraws the rows. pendingCredits_ counts payments still on their way; while it is above zero the
 * panel stays active and its close button stays disabled. The currency counters follow the data
 * refresh event, while the rows are redrawn on enabling and after a claim.
 */
#include "game/ui/panels/AchievePanel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
using panel_parts::FindChild;
using panel_parts::PlaySound;

namespace {

// What each claim pays (by type, 1 to 5).
struct Reward {
    int32_t diamonds;
    int32_t energy;
};
// Entry 0 is a filler, so a type indexes the table directly: type 3 pays 30 diamonds and 5 energy.
constexpr Reward kRewards[] = {{0, 0}, {20, 0}, {20, 0}, {30, 5}, {30, 0}, {20, 5}};

// AddCoin's kinds of payment.
constexpr int kDiamonds = 1, kEnergy = 2;

// Progress past the target counts too; a claim subtracts one target and leaves the rest for the
// next.
bool repeatReady(int32_t progress) { return progress >= AchievePanel::kRepeatTarget; }
// 1 after the first completed level; -1 once claimed, for good.
bool firstWinReady(int32_t state) { return state > 0; }
// Each claim adds one to the claimed count, so every unlocked song beyond the first pays once.
bool unlockReady(int32_t claimed) { return claimed < AchievePanel::StoredUnlocksBeyondFirst(); }

std::string outOf(int32_t count, int32_t target) { return std::to_string(count) + "/" + std::to_string(target); }

}  // namespace

// Counts the unlocked songs and leaves one out: four unlocked give 3. With none unlocked the
// result is -1, which is below a claimed count of 0 and so never claimable.
int32_t AchievePanel::StoredUnlocksBeyondFirst() {
    int32_t unlocked = 0;
    for (const SongData& row : PlayerLocalData::songDatas)
        if (row.IsUnlock()) ++unlocked;
    return unlocked - 1;
}

bool AchievePanel::CanClaim(int type) {
    switch (type) {
    // The Modif calls take a change to the counter; passing 0 serves as a plain read here and
    // throughout the panel.
    case 1: return repeatReady(PlayerLocalData::ModifCollectCrown(0));
    case 2: return repeatReady(PlayerLocalData::ModifReviveCount(0));
    case 3: return repeatReady(PlayerLocalData::ModifWatchVideoCount(0));
    case 4: return firstWinReady(PlayerLocalData::ModifFirstSuccedCount(0));
    case 5: return unlockReady(PlayerLocalData::ModifUnlockLevelCount(0));
    default: return false;
    }
}

void AchievePanel::Awake() {
    // Both counters are looked up by name and may be missing, hence the null checks wherever they
    // are used.
    power = FindChild(transform(), "power");
    diamond = FindChild(transform(), "diamond");
    WriteCounts();
    // The callback captures this panel, so OnDestroy has to remove it.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    // The type is captured by value, giving each button its own row number; rows missing from the
    // template are skipped.
    for (int type = 1; type <= 5; ++type)
        if (engine::Transform* row = FindChild(Content.get(), "achieve" + std::to_string(type)))
            panel_parts::OnClickChild(row, "getBtn", this, [this, type] { onGetBtnClick(type); });
    panel_parts::OnClick(closeBtn.get(), this, [this] { HidePanel(); });
    if (engine::Transform* p = power.get())
        panel_parts::OnClick(p->GetComponent<engine::Button>(), this, [this] { onPowerBtnCiick(); });
    if (engine::Transform* d = diamond.get())
        panel_parts::OnClick(d->GetComponent<engine::Button>(), this, [this] { onDiamondBtnCiick(); });
}

void AchievePanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void AchievePanel::OnEnable() {
    // Below the shops its counters open (they take place 14) and the energy bar (15), however many
    // panels the manager has made before this one.
    transform()->SetSiblingIndex(kSiblingIndex);
    // Turned off while the panel is open; OnHide turns it on again.
    engine::Input::set_multiTouchEnabled(false);
    darwNum = 0;
    WriteCounts();
    RefreshView();
}

// Replaces the base version without calling it, so the sound and the deactivation are done here.
void AchievePanel::OnHide(bool) {
    PlaySound("popOut");
    // A pending payment runs on this panel: it stays open until the reward has landed.
    if (pendingCredits_ == 0) gameObject()->SetActive(false);
    engine::Input::set_multiTouchEnabled(true);
}

void AchievePanel::WriteCounts() {
    // The energy counter lies under the energy bar, but shows whenever the bar does not.
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
}

// --- the rows ---

void AchievePanel::RefreshView() {
    refreshCollectCrown(PlayerLocalData::ModifCollectCrown(0));
    refreshReviveCount(PlayerLocalData::ModifReviveCount(0));
    refreshWatchVideoCount(PlayerLocalData::ModifWatchVideoCount(0));
    refreshFirstSuccedCount(PlayerLocalData::ModifFirstSuccedCount(0));
    refreshUnlockLevelCount(PlayerLocalData::ModifUnlockLevelCount(0));
}

// Fills in whichever parts of the row exist. The button's interactable state is what keeps an
// unearned reward from being clicked, as onGetBtnClick does not test the progress itself.
void AchievePanel::ShowRow(int type, const std::string& progress, bool claimable) {
    engine::Transform* row = FindChild(Content.get(), "achieve" + std::to_string(type));
    if (!row) return;
    if (engine::Transform* term = FindChild(row, "termText")) panel_parts::SetText(term, progress);
    if (engine::Transform* get = FindChild(row, "getBtn"))
        if (auto* button = get->GetComponent<engine::Button>()) button->set_interactable(claimable);
}

void AchievePanel::refreshCollectCrown(int32_t CollectCrown) {
    ShowRow(1, outOf(CollectCrown, kRepeatTarget), repeatReady(CollectCrown));
}

void AchievePanel::refreshReviveCount(int32_t ReviveCount) {
    ShowRow(2, outOf(ReviveCount, kRepeatTarget), repeatReady(ReviveCount));
}

void AchievePanel::refreshWatchVideoCount(int32_t WatchVideoCount) {
    ShowRow(3, outOf(WatchVideoCount, kRepeatTarget), repeatReady(WatchVideoCount));
}

void AchievePanel::refreshFirstSuccedCount(int32_t FirstSuccedCount) {
    // A claimed achievement is stored as -1 and shown as 1/1 with the button off; 0 shows 0/1, and
    // 1 shows 1/1 with the button on.
    ShowRow(4, outOf(FirstSuccedCount == -1 ? 1 : FirstSuccedCount, 1), firstWinReady(FirstSuccedCount));
}

void AchievePanel::refreshUnlockLevelCount(int32_t UnlockLevelCount) {
    // The target is the next unlock to be paid. With 3 unlocks beyond the first and 2 claimed, the
    // row reads 3/3 and can be claimed; after that claim it reads 3/4 and cannot.
    ShowRow(5, outOf(StoredUnlocksBeyondFirst(), UnlockLevelCount + 1), unlockReady(UnlockLevelCount));
}

// --- claims ---

void AchievePanel::onGetBtnClick(int type) {
    // Also keeps the index into kRewards within the table.
    if (type < 1 || type > 5) {
        RefreshView();
        return;
    }
    // Closed to input until AddCoin has landed the last payment and enables it again.
    if (engine::Button* close = closeBtn.get()) close->set_interactable(false);
    PlaySound("reward");
    // The counter is charged now, not when the reward lands, so the redraw below already shows the
    // new state and the same progress cannot be claimed again during the delay.
    switch (type) {
    case 1: PlayerLocalData::ModifCollectCrown(-kRepeatTarget); break;
    case 2: PlayerLocalData::ModifReviveCount(-kRepeatTarget); break;
    case 3: PlayerLocalData::ModifWatchVideoCount(-kRepeatTarget); break;
    case 4: PlayerLocalData::ModifFirstSuccedCount(-1); break;
    case 5: PlayerLocalData::ModifUnlockLevelCount(1); break;
    }
    const Reward& reward = kRewards[type];
    CollectCoin(kDiamonds);
    // Each type from 1 to 5 pays diamonds, so only the energy needs a test.
    Pay(kDiamonds, reward.diamonds);
    if (reward.energy > 0) {
        CollectCoin(kEnergy);
        Pay(kEnergy, reward.energy);
    }
    RefreshView();
}

void AchievePanel::Pay(int type, int num) {
    // Counted before the routine starts, because AddCoin takes the payment off again when it ends;
    // a routine that fails to start is taken off here.
    ++pendingCredits_;
    if (!StartCoroutine(AddCoin(type, num))) --pendingCredits_;
}

engine::Routine AchievePanel::AddCoin(int type, int num) {
    // A claim of type 3 has two of these waiting: the first to land brings the count from 2 to 1,
    // the second brings it to 0 and enables the close button.
    co_await engine::WaitForSeconds(kCreditDelay);
    if (type == kEnergy) PlayerLocalData::ModifPower(num);
    else if (type == kDiamonds) PlayerLocalData::ModifDiamond(num);
    // Another claim's payment may still be on its way; the panel must stay open for it.
    if (--pendingCredits_ == 0)
        if (engine::Button* close = closeBtn.get()) close->set_interactable(true);
}

void AchievePanel::CollectCoin(int type) {
    if (type == 0) return;
    // Any type other than 0 or diamonds flies to the energy counter.
    panel_parts::FlyIcons(transform(), type == kDiamonds ? diamond.get() : power.get());
}

// --- other panels ---

void AchievePanel::HidePanel() {
    // Sent before the hide, unlike the back key's path, where it follows.
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::ACHIECEPANEL, true);
    // LastPanelType is what the three-argument ShowPanel recorded, or the main panel by default.
    ui->ShowPanel(LastPanelType, true);
}

void AchievePanel::onPowerBtnCiick() {
    PlaySound("tap");
    // Passing this panel's type lets the shop know where to return.
    UIManager::Instance()->ShowPanel(UIManager::POWERPANEL, false, UIManager::ACHIECEPANEL);
}

void AchievePanel::onDiamondBtnCiick() {
    PlaySound("tap");
    UIManager* ui = UIManager::Instance();
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, UIManager::ACHIECEPANEL);
}

CADENZO_COMPONENT(AchievePanel, "AchievePanel") {
    // The power and diamond counters are not listed, since Awake finds them by name.
    DescribeUIBaseFields(field);
    field("closeBtn", &AchievePanel::closeBtn);
    field("Content", &AchievePanel::Content);
}

}  // namespace game
