/*
 * Shows the result of a run, won or lost, and pays out its diamonds. Present reads the run from
 * GameManager, saves score and crowns at once, fills in the texts and slides in the reward rows,
 * after which the choices appear. The diamonds are credited only when the player leaves: a button
 * first settles which level comes next and whether it restarts, then the reward is added, and
 * ClosePanel opens the next panel. The run's counters stay in GameManager until ClosePanel clears
 * them, so nothing may reset them earlier.
 */
#include "game/ui/panels/SuccedPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
namespace {

using panel_parts::SetActive;
using panel_parts::SetText;

void setLocalX(engine::Transform* t, float x) {
    if (!t) return;
    engine::Vector3 p = t->localPosition();
    p.x = x;
    t->set_localPosition(p);
}

// Empty when there is no row for the current level.
std::string currentSongName() {
    if (SongData* song = panel_parts::CurrentRow()) return song->SongName();
    return {};
}

}  // namespace

// The reward grows by 3 for the first and second crown and by 4 for the third. A count outside 1
// to 3 earns nothing.
int32_t SuccedPanel::CrownReward(int32_t crowns) {
    switch (crowns) {
    case 1: return 3;
    case 2: return 6;
    case 3: return 10;
    default: return 0;
    }
}

void SuccedPanel::Awake() {
    power = panel_parts::FindChild(transform(), "power");
    diamond = panel_parts::FindChild(transform(), "diamond");
    WriteCounts();
    // The callback holds a bare pointer to the panel, so OnDestroy has to remove the listener.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    // A button that is not set in the layout is skipped.
    auto bind = [this](engine::GameObject* button, std::function<void()> action) {
        if (button) panel_parts::OnClick(button->GetComponent<engine::Button>(), this, std::move(action));
    };
    bind(NextBtn.get(), [this] { onNextBtnClick(); });
    bind(RetryBtn.get(), [this] { onRestartBtnClick(); });
    bind(HomeBtn.get(), [this] { onHomeBtnClick(); });
    bind(ClaimBtn.get(), [this] { onClaimBtnClick(); });
    bind(CloseBtn.get(), [this] { onHomeBtnClick(); });  // closing is going home
}

void SuccedPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void SuccedPanel::WriteCounts() {
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
}

void SuccedPanel::OnShow(bool animation) {
    UIBase::OnShow(animation);
    Present();
}

// Runs at each showing and so has to undo whatever the last one left behind: the rewards, the
// hidden or disabled buttons, the bar and a pending close-button call.
void SuccedPanel::Present() {
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    // The outcome of the ad is ignored, and the rest of the panel is set up without waiting for
    // it.
    if (PlayerLocalData::ModifIsProtocolNew(false))
        if (AdController* ads = AdController::GetInstance()) ads->_ShowInterstitialAd([](bool, AdType) {});
    gm->RevivedCount = 0;
    gm->DiamondRevivedCount = 0;
    ui->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::REVIVEPANEL);

    // Kept as a member because ClosePanel needs it later to decide on the rating panel.
    // gamePercent is a fraction, with 1 for a finished level.
    won_ = gm->gamePercent >= 1.0f;
    if (won_) {
        panel_parts::PlaySound("complete");
        PlayerLocalData::ModifFirstSuccedCount(1);
        // Winning one of the first two levels opens the next.
        if ((gm->curLevelID == 0 || gm->curLevelID == 1) &&
            PlayerLocalData::songDatas.size() > static_cast<size_t>(gm->curLevelID + 1))
            PlayerLocalData::songDatas[static_cast<size_t>(gm->curLevelID + 1)].SetIsUnlock(1);
        OurGameAnalysis::Event("SucceedLevel", panel_parts::LevelLabel(gm->curLevelID));
    } else {
        panel_parts::PlaySound("fail");
        OurGameAnalysis::Event("FailLevel", panel_parts::LevelLabel(gm->curLevelID));
    }
    const int32_t k = gm->crownCount;
    const int32_t d = gm->diaCount;
    // Crowns are recorded for a lost run too.
    if (k > 0) PlayerLocalData::ModifCollectCrown(k);

    CrownDrawNum = DiamondDrawNum = 0;
    for (engine::GameObject* button : {HomeBtn.get(), NextBtn.get(), ClaimBtn.get(), RetryBtn.get()})
        SetActive(button, false);
    // Needed because a run without a reward closes the panel straight from Collect, which leaves
    // the buttons disabled.
    SetButtonsUsable(true);

    // Rounded down, so 0.996 shows 99% and a level just short of its end is never shown as
    // finished.
    const int32_t p = static_cast<int32_t>(std::floor(gm->gamePercent * 100.0f));
    SetText(percent.get(), std::to_string(p) + "%");
    // Only a score above the stored one is saved and brings up the tips; equalling the best
    // changes nothing.
    if (SongData* song = panel_parts::CurrentRow(); song && song->LevelScore() < p) {
        song->SetLevelScore(p);
        SetActive(tips ? tips->gameObject() : nullptr, true);
    } else {
        SetActive(tips ? tips->gameObject() : nullptr, false);
    }
    if (engine::Transform* bar = scrollbar.get()) {
        setLocalX(bar, -kBarWidth);
        // The bar is shifted left by the part still missing: at 0.25 it stands at three quarters
        // of -kBarWidth, at 1 it stands at 0. The absolute value keeps it from moving past 0 to
        // the right.
        setLocalX(bar, -std::abs(kBarWidth - gm->gamePercent * kBarWidth));
    }

    // Levels count from 0 inside the game and from 1 on screen.
    SetText(LevelName.get(), std::to_string(gm->curLevelID + 1) + "." + currentSongName());
    SetText(CrownCount.get(), "x" + std::to_string(k));
    CrownDrawNum = CrownReward(k);
    SetText(CrownDraw.get(), "+" + std::to_string(CrownDrawNum));
    // Out of the level's own diamonds: the first level carries five here, not three.
    const int levelId = GameConfig::LevelIdOfOrder(gm->curLevelID);
    // Falls back to 5 when the level's place in the order has no id.
    const int total = levelId >= 0 ? GameConfig::Diamonds[static_cast<size_t>(levelId)] : 5;
    SetText(DiamondPercent.get(), std::to_string(d) + "/" + std::to_string(total));
    SetText(DiamondCount.get(), "x" + std::to_string(d));
    // Each diamond picked up in the run pays two: 3 of them give 6.
    DiamondDrawNum = 2 * d;
    SetText(DiamondDraw.get(), "+" + std::to_string(DiamondDrawNum));
    // A lost run plays "crown0" whatever was collected, although its crowns still count towards
    // the reward.
    if (engine::Animator* animator = crowns.get()) animator->Play(won_ ? "crown" + std::to_string(k) : "crown0");

    // The reward rows slide in one after the other, then the choices appear.
    setLocalX(Draw1.get(), kRowsOut);
    setLocalX(Draw2.get(), kRowsOut);
    auto rows = engine::Tweens::Sequence();
    rows->SetTarget(this);
    // With both rows present the choices come after 0.5 + 0.5 + 0.5 = 1.5 seconds, halfway to the
    // close button's 3 seconds.
    rows->AppendInterval(0.5f);
    if (engine::Transform* row = Draw1.get()) rows->Append(engine::DOLocalMoveX(row, 0.0f, 0.5f));
    if (engine::Transform* row = Draw2.get()) rows->Append(engine::DOLocalMoveX(row, 0.0f, 0.5f));
    // The sequence may finish after the panel is gone, so the callback goes through a reference
    // and checks it instead of using the bare pointer.
    const engine::Ref<SuccedPanel> self(this);
    rows->OnComplete([self] {
        if (SuccedPanel* panel = self.get()) panel->ShowChoices();
    });

    SetActive(CloseBtn.get(), false);
    // Drops a call still waiting from an earlier showing, which would bring up the close button
    // too soon.
    CancelInvoke(&SuccedPanel::ShowCloseBtn);
    Invoke(&SuccedPanel::ShowCloseBtn, 3.0f);
}

// Uses the same rounding as the percentage on screen, so the choice always matches the number
// shown. Below 100 the level can be retried; at 100 the next one is offered, unless this was the
// last.
void SuccedPanel::ShowChoices() {
    GameManager* gm = GameManager::Instance();
    const int32_t p = static_cast<int32_t>(std::floor(gm->gamePercent * 100.0f));
    if (p < 100) {
        SetActive(NextBtn.get(), false);
        SetActive(RetryBtn.get(), true);
    } else {
        const bool lastLevel = gm->curLevelID == static_cast<int32_t>(GameConfig::LevelNames.size()) - 1;
        if (!lastLevel) {
            SetActive(NextBtn.get(), true);
            SetActive(HomeBtn.get(), false);
        }
    }
    SetActive(ClaimBtn.get(), true);
}

void SuccedPanel::ShowCloseBtn() { SetActive(CloseBtn.get(), true); }

// Changes only whether the buttons react, not whether they are visible.
void SuccedPanel::SetButtonsUsable(bool usable) {
    for (engine::GameObject* go : {HomeBtn.get(), NextBtn.get(), ClaimBtn.get(), RetryBtn.get()})
        if (go)
            if (auto* button = go->GetComponent<engine::Button>()) button->set_interactable(usable);
}

// With nothing to pay the panel closes within this call; otherwise the icons fly first and the
// credit follows 1.2 seconds later. Callers therefore have to set the level and the restart flag
// beforehand.
void SuccedPanel::Collect() {
    panel_parts::PlaySound("reward");
    if (BaseReward() == 0) {
        ClosePanel();
    } else {
        panel_parts::FlyIcons(transform(), diamond.get());
        Invoke(&SuccedPanel::CollectCoin, 1.2f);
    }
    panel_parts::PlaySound("tap");
}

void SuccedPanel::CollectCoin() {
    SetButtonsUsable(true);
    PlayerLocalData::ModifDiamond(BaseReward());
    ClosePanel();
}

// The payout after a watched video: a base reward of 16 credits 48.
void SuccedPanel::CollectCoin3() {
    SetButtonsUsable(true);
    PlayerLocalData::ModifDiamond(3 * BaseReward());
    ClosePanel();
}

// On the last level the number stays where it is. The unlock list is searched first so that a
// level is not entered twice. Both flags are cleared, so the next run counts neither as a revival
// nor as a restart.
void SuccedPanel::MoveOn() {
    GameManager* gm = GameManager::Instance();
    const int32_t last = static_cast<int32_t>(GameConfig::LevelNames.size()) - 1;
    if (gm->curLevelID < last) gm->curLevelID += 1;
    if (std::find(gm->UnlockLevels.begin(), gm->UnlockLevels.end(), gm->curLevelID) == gm->UnlockLevels.end())
        gm->UnlockLevels.push_back(gm->curLevelID);
    PlayerLocalData::SetCurrentLevel(gm->curLevelID);
    gm->IsRevive = false;
    gm->IsRestart = false;
}

// The buttons go dead first, so a second tap during the 1.2 seconds of the payout does not move on
// by another level.
void SuccedPanel::onNextBtnClick() {
    SetButtonsUsable(false);
    GameManager::Instance()->OpenGuide = false;
    // The next level is chosen before collecting: with nothing to collect the main panel shows at once.
    MoveOn();
    Collect();
}

// A restart is free while unlimited energy runs or when ads are removed; otherwise it costs one
// energy and the time of spending is stored. With no energy left only the restart is refused: the
// reward is still collected and the panel closes. IsRestart survives the closing, since ClosePanel
// clears only IsRevive.
void SuccedPanel::onRestartBtnClick() {
    SetButtonsUsable(false);
    GameManager* gm = GameManager::Instance();
    gm->PreloadLoadingScene(currentSongName());
    const int64_t now = TimeUtil::GetCurrentTime();
    if (now < PlayerLocalData::ModifInfinitePowerTime(0) || PlayerLocalData::IsRemoveAd()) {
        gm->IsRestart = true;
        OurGameAnalysis::Event("StartLevel", panel_parts::LevelLabel(gm->curLevelID));
    } else if (PlayerLocalData::ModifPower(0) <= 0) {
        panel_parts::Toast("Lack of cube");
        gm->IsRestart = false;
    } else {
        OurGameAnalysis::Event("StartLevel", panel_parts::LevelLabel(gm->curLevelID));
        PlayerLocalData::ModifPower(-1);
        PlayerLocalData::ModifReducePowerTime(now);
        gm->IsRestart = true;
    }
    Collect();
}

// The level number is left alone, so the level just played stays the current one. The close button
// comes through here too, which means that closing also collects the reward.
void SuccedPanel::onHomeBtnClick() {
    SetButtonsUsable(false);
    GameManager* gm = GameManager::Instance();
    gm->OpenGuide = false;
    gm->PreloadLoadingScene(currentSongName());
    Collect();
}

void SuccedPanel::onClaimBtnClick() {
    // Nothing is granted for a video that did not play; the panel stays as it was.
    panel_parts::RequestVideo(this, "video_get_triple_succeedPanel", [this] {
        GameManager::Instance()->OpenGuide = false;
        panel_parts::PlaySound("reward");
        PlayerLocalData::ModifWatchVideoCount(1);
        panel_parts::FlyIcons(transform(), diamond.get());
        // Schedules the triple credit itself, because going through Collect would pay the single
        // reward.
        Invoke(&SuccedPanel::CollectCoin3, 1.2f);
        MoveOn();
    });
}

// Puts the bar and the reward rows back where their movement starts, so the next showing does not
// open with them already in place.
void SuccedPanel::hidePanel() {
    setLocalX(scrollbar.get(), -kBarWidth);
    setLocalX(Draw1.get(), kRowsOut);
    setLocalX(Draw2.get(), kRowsOut);
    for (engine::GameObject* button : {HomeBtn.get(), NextBtn.get(), ClaimBtn.get()}) SetActive(button, false);
    UIManager::Instance()->HidePanel(UIManager::USERDATAPANEL, true);
}

void SuccedPanel::ClosePanel() {
    UIManager* ui = UIManager::Instance();
    GameManager* gm = GameManager::Instance();
    ui->HidePanel(UIManager::USERDATAPANEL, true);
    hidePanel();
    gm->IsRevive = false;
    ui->HidePanel(UIManager::SUCCEDPANEL, true);
    const int64_t lastRate = PlayerLocalData::ModifLastRateTime(0);
    // The rating panel takes the main panel's place only after a win, if the player has not rated
    // yet and was either never asked (a stored time of 0 or less) or last asked at least
    // kRateAgainMs ago.
    const bool rateDue = won_ && !PlayerLocalData::ModifIsRate(false) &&
                         (lastRate <= 0 || TimeUtil::GetCurrentTime() - lastRate >= kRateAgainMs);
    ui->ShowPanel(rateDue ? UIManager::RATEPANEL : UIManager::MAINPANEL, true, UIManager::MAINPANEL);
    // Cleared only now, because Present reads the crown and diamond counts when the panel opens.
    gm->crownCount = 0;
    gm->diaCount = 0;
    gm->tempDiaCount = 0;
}

// The two counters are not listed, because Awake finds them by name.
CADENZO_COMPONENT(SuccedPanel, "SuccedPanel") {
    DescribeUIBaseFields(field);
    field("LevelName", &SuccedPanel::LevelName);
    field("percent", &SuccedPanel::percent);
    field("tips", &SuccedPanel::tips);
    field("scrollbar", &SuccedPanel::scrollbar);
    field("crowns", &SuccedPanel::crowns);
    field("CrownCount", &SuccedPanel::CrownCount);
    field("DiamondCount", &SuccedPanel::DiamondCount);
    field("CrownDraw", &SuccedPanel::CrownDraw);
    field("DiamondDraw", &SuccedPanel::DiamondDraw);
    field("DiamondPercent", &SuccedPanel::DiamondPercent);
    field("Draw1", &SuccedPanel::Draw1);
    field("Draw2", &SuccedPanel::Draw2);
    field("HomeBtn", &SuccedPanel::HomeBtn);
    field("NextBtn", &SuccedPanel::NextBtn);
    field("ClaimBtn", &SuccedPanel::ClaimBtn);
    field("RetryBtn", &SuccedPanel::RetryBtn);
    field("CloseBtn", &SuccedPanel::CloseBtn);
}

}  // namespace game
