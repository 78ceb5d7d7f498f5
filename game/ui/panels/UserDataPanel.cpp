/*
 * Shows the stored energy and the unlimited time as text and countdowns, and adds energy points as
 * refill periods pass. The stored values live in PlayerLocalData; the fields here are copies that
 * the drawing paths read again before use. Two one-second tickers, one for the refill and one for
 * unlimited energy, re-arm themselves through Invoke until their work is done. A save raises
 * DataEvent::Refresh, whose handler redraws the panel, so a call that changes the record can also
 * change these fields in the middle of a method.
 */
#include "game/ui/panels/UserDataPanel.h"

#include <string>

#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
namespace {

using panel_parts::SetActive;
using panel_parts::SetText;

}  // namespace

// The listener captures this panel and is registered under it, which is the key OnDestroy removes
// it by.
void UserDataPanel::Awake() {
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { OnRecordSaved(); });
    if (engine::Transform* box = power.get())  // the energy box opens the energy panel
        panel_parts::OnClick(box->GetComponent<engine::Button>(), this, [this] { onPowerBtnCiick(); });
}

void UserDataPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void UserDataPanel::OnEnable() {
    // Changing a stored value by 0 is how this code reads it.
    powerNum = PlayerLocalData::ModifPower(0);
    WritePowerText();
    // Catch-up for the time spent away: every whole period since the stored start that would have
    // brought a point below the cap. The stored start itself stays where it is.
    const int64_t start = PlayerLocalData::ModifReducePowerTime(0);
    const int64_t now = TimeUtil::GetCurrentTime();
    // Fixed before the loop, because powerNum moves while points are added. With 7 points and a
    // start 400,000 ms ago, the periods ending at 180,000 and 360,000 have passed and the one at
    // 540,000 has not, so two points are added.
    const int32_t missing = kMaxPower - powerNum;  // each point's save redraws powerNum
    for (int32_t i = 1; i <= missing; ++i)
        if (start + kRefillMs * i <= now) PlayerLocalData::ModifPower(1);
    RefreshUI();
}

void UserDataPanel::OnDisable() { StopTickers(); }

// Draws by precedence: removed ads replace everything and return early, then the refill state is
// drawn, then unlimited time is drawn over it.
void UserDataPanel::RefreshUI() {
    const int64_t now = TimeUtil::GetCurrentTime();
    InfinitePowerTime = PlayerLocalData::ModifInfinitePowerTime(0);
    if (PlayerLocalData::IsRemoveAd()) {
        ShowRemoveAd();
        return;
    }
    // Undoes hiding by scale, which leaves the panel active.
    transform()->set_localScale(engine::Vector3::one());
    powerNum = PlayerLocalData::ModifPower(0);
    if (powerNum < kMaxPower) {
        ReducePowerTime = PlayerLocalData::ModifReducePowerTime(0) + kRefillMs;
        SetActive(infinite.get(), false);
        ShowCountdown(ReducePowerTime - now);
        StartRefillTicker();
    } else {
        SetActive(infinite.get(), false);
        HideCountdownBox();
        StopTickers();
    }
    // Must come after the refill branch, so that this countdown replaces the refill text. Both
    // tickers then run together.
    if (now < InfinitePowerTime && powerNum <= kMaxPower - 1) {
        SetActive(infinite.get(), true);
        ShowCountdown(InfinitePowerTime - now);
        StartInfiniteTicker();
    }
}

void UserDataPanel::RecoverDownTime() {
    const int64_t now = TimeUtil::GetCurrentTime();
    // Every tick reads the stored start again: a refill moves it at once, so no point comes twice.
    ReducePowerTime = PlayerLocalData::ModifReducePowerTime(0) + kRefillMs;
    InfinitePowerTime = PlayerLocalData::ModifInfinitePowerTime(0);
    if (now >= ReducePowerTime) {
        PlayerLocalData::ModifPower(1);
        // At the cap the start is cleared and the ticker is not re-armed, so the refill ends here.
        if (PlayerLocalData::ModifPower(0) >= kMaxPower) {
            if (now > InfinitePowerTime) HideCountdownBox();
            PlayerLocalData::ResetReducePowerTime(0);
            PowerDownTimeing = false;
            return;
        }
        // The next period counts from this tick, not from the moment the point fell due: a tick
        // 400 ms late puts the next point 180,000 ms after the tick.
        PlayerLocalData::ResetReducePowerTime(now);  // its save redraws: ReducePowerTime is now + period
        if (now > InfinitePowerTime) ShowCountdown(ReducePowerTime - now);
        StartRefillTicker();
        return;
    }
    // The refill keeps running under unlimited energy, but the countdown text then belongs to
    // InfiniteDownTime.
    if (now < InfinitePowerTime) {
        StartRefillTicker();
        return;
    }
    ShowCountdown(ReducePowerTime - now);
    StartRefillTicker();
}

void UserDataPanel::InfiniteDownTime() {
    const int64_t now = TimeUtil::GetCurrentTime();
    InfinitePowerTime = PlayerLocalData::ModifInfinitePowerTime(0);
    if (now < InfinitePowerTime) {
        ShowCountdown(InfinitePowerTime - now);
        StartInfiniteTicker();
        return;
    }
    // If the refill ticker is still running, its next step opens the box again with the refill
    // countdown.
    HideCountdownBox();
    SetActive(infinite.get(), false);
    DownTimeing = false;
}

void UserDataPanel::OnRecordSaved() {
    transform()->SetSiblingIndex(15);
    // An inactive panel starts no tickers here; OnEnable reads and draws everything when it comes
    // back.
    if (!gameObject()->activeInHierarchy()) return;
    powerNum = PlayerLocalData::ModifPower(0);
    WritePowerText();
    InfinitePowerTime = PlayerLocalData::ModifInfinitePowerTime(0);
    const int64_t now = TimeUtil::GetCurrentTime();
    if (!PlayerLocalData::IsRemoveAd()) {
        ReducePowerTime = PlayerLocalData::ModifReducePowerTime(0) + kRefillMs;
        // The mark goes off first and comes back below if unlimited time is left, so a mark from
        // an earlier draw cannot linger.
        SetActive(infinite.get(), false);
        if (powerNum < kMaxPower) {
            ShowCountdown(ReducePowerTime - now);
            StartRefillTicker();
        } else {
            HideCountdownBox();
            StopTickers();
        }
        if (now < InfinitePowerTime) {
            SetActive(infinite.get(), true);
            ShowCountdown(InfinitePowerTime - now);
            StartInfiniteTicker();
        }
    } else {
        ShowRemoveAd();
    }
    // With full energy and no unlimited time there is nothing to count, so the text is emptied as
    // well as hidden.
    if (powerNum >= kMaxPower && !(now < InfinitePowerTime)) {
        SetActive(infinite.get(), false);
        HideCountdownBox();
        SetText(timeText.get(), "");
        StopTickers();
    }
}

void UserDataPanel::onPowerBtnCiick() {
    UIManager* ui = UIManager::Instance();
    for (UIManager::UIType offer : {UIManager::POWERPANEL, UIManager::REVIVEPANEL, UIManager::SUCCEDPANEL,
                                    UIManager::SIGNPANEL, UIManager::DIAMONDPANEL, UIManager::DIALPANEL})
        if (ui->IsActive(offer)) return;
    if (GameManager::Instance()->IsUnlockLeveling) return;
    ui->ShowPanel(UIManager::POWERPANEL, false, ui->curType);
}

void UserDataPanel::WritePowerText() {
    SetText(power.get(), std::to_string(powerNum) + "/" + std::to_string(kMaxPower));
}

// Opens the box as well as writing the text, since HideCountdownBox may have closed it.
void UserDataPanel::ShowCountdown(int64_t remainingMs) {
    if (engine::Transform* t = timeText.get()) {
        if (engine::Transform* box = t->parent()) box->gameObject()->SetActive(true);
        SetText(t, TimeUtil::FormatLongToTimeStr(remainingMs));
    }
}

void UserDataPanel::HideCountdownBox() {
    if (engine::Transform* t = timeText.get())
        if (engine::Transform* box = t->parent()) box->gameObject()->SetActive(false);
}

// A redraw restarts a ticker rather than adding another: one of each kind runs at a time.
void UserDataPanel::StartRefillTicker() {
    PowerDownTimeing = true;
    CancelInvoke(&UserDataPanel::RecoverDownTime);
    Invoke(&UserDataPanel::RecoverDownTime, 1.0f);
}

void UserDataPanel::StartInfiniteTicker() {
    DownTimeing = true;
    CancelInvoke(&UserDataPanel::InfiniteDownTime);
    Invoke(&UserDataPanel::InfiniteDownTime, 1.0f);
}

void UserDataPanel::StopTickers() {
    CancelInvoke(&UserDataPanel::RecoverDownTime);
    CancelInvoke(&UserDataPanel::InfiniteDownTime);
    DownTimeing = false;
    PowerDownTimeing = false;
}

void UserDataPanel::ShowRemoveAd() {
    SetActive(removeAd.get(), true);
    if (engine::Transform* p = power.get()) p->gameObject()->SetActive(false);
    SetActive(infinite.get(), false);
    HideCountdownBox();
    StopTickers();
}

CADENZO_COMPONENT(UserDataPanel, "UserDataPanel") {
    DescribeUIBaseFields(field);
    field("power", &UserDataPanel::power);
    field("timeText", &UserDataPanel::timeText);
    field("infinite", &UserDataPanel::infinite);
    field("removeAd", &UserDataPanel::removeAd);
}

}  // namespace game
