/*
 * Runs the revive offer: OnShow resets and starts the countdown, and each of the three revive
 * buttons settles its own cost before Granted flags the revive, closes the offer and shows the
 * main panel. The seconds and the radial fill are driven separately, by the DownTime coroutine and
 * by a tween, and Update holds both while a shop is on top. Running out of time only ends the
 * count; the panel then waits for a button.
 */
#include "game/ui/panels/RevivePanel.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {

// Heart and video revives raise RevivedCount but not DiamondRevivedCount, so they leave the price
// alone: after one diamond revive and two by heart it is 15 + 5 * 1 = 20.
int32_t RevivePanel::RevivePrice() { return 15 + 5 * GameManager::Instance()->DiamondRevivedCount; }

void RevivePanel::Awake() {
    power = panel_parts::FindChild(transform(), "power");
    diamond = panel_parts::FindChild(transform(), "diamond");
    heart = panel_parts::FindChild(transform(), "heart");
    WriteCounts();
    // The listener captures this panel, so OnDestroy has to remove it.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    panel_parts::OnClick(HeartBtn.get(), this, [this] { onHeartBtnCiick(); });
    panel_parts::OnClick(RestartBtn.get(), this, [this] { onRestartBtnCiick(); });
    panel_parts::OnClick(WatchBtn.get(), this, [this] { onWatchBtnCiick(); });
    panel_parts::OnClick(CloseBtn.get(), this, [this] { onCancelBtnCiick(); });
    if (engine::Transform* d = diamond.get()) {
        // The diamond counter opens the shop.
        panel_parts::OnClick(d->GetComponent<engine::Button>(), this, [this] { onDiamondBtnCiick(); });
    }
}

void RevivePanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void RevivePanel::WriteCounts() {
    // A change of 0 reads the present count.
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
    panel_parts::WriteCount(heart.get(), PlayerLocalData::ModifHeart(0));
}

void RevivePanel::OnShow(bool animation) {
    UIBase::OnShow(animation);
    StartOffer();
}

void RevivePanel::StartOffer() {
    IsPause = false;
    UIManager::Instance()->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::REVIVEPANEL);
    panel_parts::SetActive(CloseBtn.get(), false);
    TotalTime = kSeconds;
    if (engine::Text* label = TimeLab.get()) label->set_text(std::to_string(TotalTime));
    // A tween left from an earlier offer would go on moving the same fill. The reset leaves Update
    // nothing to drive when there is no fill image.
    if (CirMaskTween) CirMaskTween->Kill();
    CirMaskTween.reset();
    if (engine::Image* fill = CirMask.get()) {
        fill->set_fillAmount(1.0f);
        CirMaskTween = engine::DOFillAmount(fill, 0.0f, static_cast<float>(kSeconds))->SetEase(engine::Ease::Linear);
    }
    // An earlier countdown still running would take seconds off the same total.
    StopAllCoroutines();
    StartCoroutine(DownTime());
    if (engine::Button* restart = RestartBtn.get())
        if (restart->transform()->childCount() > 0)
            if (auto* price = restart->transform()->GetChild(0)->GetComponent<engine::Text>())
                price->set_text("X" + std::to_string(RevivePrice()));
    // Either the heart or the video button is offered, not both, and the choice is made only when
    // the offer starts.
    const bool hasHeart = PlayerLocalData::ModifHeart(0) > 0;
    panel_parts::SetActive(HeartBtn.get(), hasHeart);
    panel_parts::SetActive(WatchBtn.get(), !hasHeart);
}

// From 5, the first step writes 4 at once and the step at one second writes 3; the step at two
// seconds finds 3, shows the close button and writes 2. Zero is written at four seconds. The step
// at five finds 0, takes the total to -1, still writes 0 and ends. While paused the steps keep
// coming each second but take nothing off.
engine::Routine RevivePanel::DownTime() {
    for (int step = 0;; ++step) {
        bool last = false;
        if (step > 0) {
            if (TotalTime <= 0) last = true;  // this step still finishes; no further step comes
            else if (TotalTime <= 3) panel_parts::SetActive(CloseBtn.get(), true);
        }
        if (TotalTime < 0) co_return;
        if (!IsPause) --TotalTime;
        if (engine::Text* label = TimeLab.get()) label->set_text(std::to_string(std::max(TotalTime, 0)));
        if (last) co_return;
        co_await engine::WaitForSeconds(1.0f);
    }
}

void RevivePanel::Update() {
    UIManager* ui = UIManager::Instance();
    const bool covered = ui->IsActive(UIManager::POWERPANEL) || ui->IsActive(UIManager::DIAMONDPANEL);
    IsPause = covered;
    if (!CirMaskTween) return;
    if (covered && CirMaskTween->IsPlaying()) CirMaskTween->Pause();
    else if (!covered && !CirMaskTween->IsPlaying()) CirMaskTween->Play();
}

void RevivePanel::Granted() {
    // Set before the main panel is shown, so that the flag is already there when it opens.
    GameManager::Instance()->IsRevive = true;
    StopAllCoroutines();
    hidePanel();
    UIManager::Instance()->ShowPanel(UIManager::MAINPANEL, true);
    PlayerLocalData::ModifReviveCount(1);
}

void RevivePanel::onHeartBtnCiick() {
    panel_parts::PlaySound("tap");
    if (PlayerLocalData::ModifHeart(0) <= 0) {
        panel_parts::Toast("Lack of energys");
        return;
    }
    GameManager::Instance()->RevivedCount += 1;
    PlayerLocalData::ModifHeart(-1);
    Granted();
}

void RevivePanel::onRestartBtnCiick() {
    // Read before the counts go up: the price depends on DiamondRevivedCount, and reading it
    // afterwards would charge 5 more.
    const int32_t price = RevivePrice();
    if (PlayerLocalData::ModifDiamond(0) < price) {
        panel_parts::Toast("Lack of gem");
        return;
    }
    GameManager* manager = GameManager::Instance();
    manager->RevivedCount += 1;
    manager->DiamondRevivedCount += 1;
    PlayerLocalData::ModifDiamond(-price);
    Granted();
}

void RevivePanel::onWatchBtnCiick() {
    panel_parts::PlaySound("tap");
    // A video that did not play grants nothing: the offer stays open.
    panel_parts::RequestVideo(this, "video_get_revive_revivePanel", [this] {
        PlayerLocalData::ModifWatchVideoCount(1);
        GameManager::Instance()->RevivedCount += 1;
        Granted();
    });
}

void RevivePanel::onCancelBtnCiick() {
    panel_parts::PlaySound("tap");
    StopAllCoroutines();
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::REVIVEPANEL, true);
    ui->ShowPanel(UIManager::SUCCEDPANEL, true);
}

void RevivePanel::onDiamondBtnCiick() {
    panel_parts::PlaySound("tap");
    UIManager* ui = UIManager::Instance();
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, UIManager::REVIVEPANEL);
}

void RevivePanel::hidePanel() {
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::USERDATAPANEL, true);
    ui->HidePanel(UIManager::REVIVEPANEL, true);
}

// The three counters are left out of the table because Awake finds them by name.
CADENZO_COMPONENT(RevivePanel, "RevivePanel") {
    DescribeUIBaseFields(field);
    field("TimeLab", &RevivePanel::TimeLab);
    field("CirMask", &RevivePanel::CirMask);
    field("RestartBtn", &RevivePanel::RestartBtn);
    field("CloseBtn", &RevivePanel::CloseBtn);
    field("HeartBtn", &RevivePanel::HeartBtn);
    field("WatchBtn", &RevivePanel::WatchBtn);
}

}  // namespace game
