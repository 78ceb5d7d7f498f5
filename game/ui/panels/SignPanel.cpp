/*
 * Runs the seven-day sign-in panel: OnEnable picks the layout and reward table and draws the days
 * claimed so far, then the player claims the next day plainly or doubled through a video. Both
 * claims set claiming_, lock the buttons, play the effects and leave the payout to the SignFinsh
 * coroutine. SignRate is a snapshot taken in OnEnable, so NextDay keeps naming the same day until
 * the panel is enabled again, and claiming_ is what stops a second claim. Closing goes through
 * HidePanel, which brings the main panel back.
 */
#include "game/ui/panels/SignPanel.h"

#include <algorithm>
#include <string>

#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
namespace {

using panel_parts::FindChild;
using panel_parts::PlaySound;
using panel_parts::SetActive;

// True only during the ShowPanel call in HidePanel, so code run inside that call can tell that the
// main panel is shown by this one closing. Code that runs later reads false.
bool s_handingBack = false;

// Null for a null parent or an index out of range, so lookups can be nested and a NextDay of -1
// simply finds nothing.
engine::Transform* childAt(engine::Transform* parent, int index) {
    return parent && index >= 0 && index < parent->childCount() ? parent->GetChild(index) : nullptr;
}

}  // namespace

bool SignPanel::HandingBack() { return s_handingBack; }

void SignPanel::Awake() {
    UIManager::Instance()->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::SIGNPANEL);
    // Has to run before OnEnable, which copies one of the two tables.
    InitSignDrawInfo();
    power = FindChild(transform(), "power");
    diamond = FindChild(transform(), "diamond");
    heart = FindChild(transform(), "heart");
    WriteCounts();
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    panel_parts::OnClick(ClaimBtn.get(), this, [this] { OnClaimBtnClick(); });
    panel_parts::OnClick(DoubleBtn.get(), this, [this] { OnDoubleBtnClick(); });
    // The bonus view has a close button of the same name, bound separately below; SetClosable
    // locks only this one.
    if (engine::Transform* close = FindChild(root.get(), "CloseBtn")) closeBtn_ = close->GetComponent<engine::Button>();
    panel_parts::OnClick(closeBtn_.get(), this, [this] { HidePanel(); });
    if (engine::GameObject* extra = ExtraDraw.get()) {
        panel_parts::OnClickChild(extra->transform(), "UseBtn", this, [this] { OnUseSkinBtnClick(); });
        panel_parts::OnClickChild(extra->transform(), "CloseBtn", this, [this] { HidePanel(); });
    }
    panel_parts::OnClick(power ? power->GetComponent<engine::Button>() : nullptr, this, [this] { onPowerBtnCiick(); });
    panel_parts::OnClick(diamond ? diamond->GetComponent<engine::Button>() : nullptr, this,
                         [this] { onDiamondBtnCiick(); });
}

void SignPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

// Each entry is a type and a count, one per day. Type 0 is minutes of unlimited energy, 1
// diamonds, 2 power and 3 hearts, so {0, 5} is five minutes. The type of the seventh entry also
// selects the end-of-cycle bonus in SignFinsh, so changing it changes more than that day's reward.
void SignPanel::InitSignDrawInfo() {
    SignDrawArray1 = {{{0, 5}, {1, 50}, {3, 1}, {2, 10}, {1, 50}, {3, 2}, {1, 50}}};
    SignDrawArray2 = {{{2, 10}, {1, 50}, {3, 1}, {0, 5}, {1, 50}, {3, 2}, {2, 10}}};
}

void SignPanel::WriteCounts() {
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
    panel_parts::WriteCount(heart.get(), PlayerLocalData::ModifHeart(0));
}

void SignPanel::OnEnable() {
    claiming_ = false;
    SetClosable(true);
    SetActive(ExtraDraw.get(), false);
    SetActive(Items1.get(), false);
    SetActive(Items2.get(), false);

    SignRate = PlayerLocalData::ModifSignRate(0);
    const bool firstWeek = PlayerLocalData::ModifFirstWeekSign(true);
    useItem = firstWeek ? Items1 : Items2;
    UseSignDrawArray = firstWeek ? SignDrawArray1 : SignDrawArray2;
    SetActive(useItem.get(), true);
    // A full cycle has no day left to claim (it is emptied at the first start-up of a later day).
    SetButtons(NextDay() >= 0);

    engine::Transform* days = useItem ? useItem->transform() : nullptr;
    const size_t n = SignRate.size();
    // Under each day, child 0 is the unclaimed face, child 4 the claimed mark, and the face's own
    // child 0 the highlight of the day to claim. With two claims stored, days 0 and 1 show the
    // mark, days 2 to 6 the face, and day 2 is lit after the loop.
    for (int i = 0; i < kDays; ++i) {
        engine::Transform* face = childAt(childAt(days, i), 0);
        SetActive(face, static_cast<size_t>(i) >= n);
        SetActive(childAt(childAt(days, i), 4), static_cast<size_t>(i) < n);
        SetActive(childAt(face, 0), false);
    }
    SetActive(childAt(childAt(childAt(days, NextDay()), 0), 0), true);
    SetProgress(n);
}

// The index of the day to claim equals the number of claims held: two claims give 2, the third
// day. A full cycle gives -1. Only entries are counted; no dates are compared.
int SignPanel::NextDay() const { return SignRate.size() < kDays ? static_cast<int>(SignRate.size()) : -1; }

void SignPanel::SetProgress(size_t claimed) {
    engine::Transform* days = useItem ? useItem->transform() : nullptr;
    panel_parts::SetText(childAt(childAt(days, kDays), 0), std::to_string(claimed) + "/7");
}

void SignPanel::SetButtons(bool usable) {
    for (engine::Button* button : {ClaimBtn.get(), DoubleBtn.get()})
        if (button) button->set_interactable(usable);
}

void SignPanel::SetClosable(bool closable) {
    if (engine::Button* close = closeBtn_.get()) close->set_interactable(closable);
}

void SignPanel::resetbtn() {
    if (!claiming_) SetButtons(NextDay() >= 0);
}

// Runs before the claim is stored, so NextDay is still the day being claimed and the progress text
// needs the + 1.
void SignPanel::ShowClaimed(float seconds) {
    engine::Transform* day = childAt(useItem ? useItem->transform() : nullptr, NextDay());
    SetActive(childAt(day, 0), false);
    if (engine::Transform* mark = childAt(day, 4)) {
        mark->gameObject()->SetActive(true);
        mark->set_localScale(engine::Vector3::zero());
        engine::DOScale(mark, 1.0f, seconds)->SetEase(engine::Ease::OutBack);
    }
    SetProgress(SignRate.size() + 1);
}

void SignPanel::OnClaimBtnClick() {
    const int day = NextDay();
    if (claiming_ || day < 0) return;
    claiming_ = true;
    PlaySound("reward");
    SetButtons(false);
    // The reward is stored only after the wait in SignFinsh, so the panel must not be closed until
    // then.
    SetClosable(false);
    ShowClaimed(0.8f);
    const SignDraw draw = UseSignDrawArray[static_cast<size_t>(day)];
    CollectCoin(draw.Type);
    if (day == kDays - 1) CollectCoin(1);
    StartCoroutine(SignFinsh(false, draw));
}

void SignPanel::OnDoubleBtnClick() {
    if (claiming_ || NextDay() < 0) return;
    SetButtons(false);
    // Brings the buttons back even if no answer to the video request arrives. If a claim has
    // started by then, resetbtn leaves them locked.
    Invoke(&SignPanel::resetbtn, 2.0f);
    panel_parts::RequestVideo(
        this, "video_get_double_signPanel",
        [this] {
            PlayerLocalData::ModifWatchVideoCount(1);
            // One claim per showing: a video that ends after the plain claim, or after the panel has
            // closed, adds nothing.
            const int day = NextDay();
            if (claiming_ || day < 0 || !gameObject()->activeInHierarchy()) return;
            claiming_ = true;
            SetButtons(false);
            SetClosable(false);
            PlaySound("reward");
            ShowClaimed(1.0f);
            const SignDraw draw = UseSignDrawArray[static_cast<size_t>(day)];
            CollectCoin(draw.Type);
            StartCoroutine(SignFinsh(true, draw));
        },
        [this] { resetbtn(); });
}

// Only flies icons; the amounts are added in SignFinsh. Type 0 has no counter here, so nothing
// flies for it.
void SignPanel::CollectCoin(int type) {
    engine::Transform* counter = type == 1   ? diamond.get()
                                 : type == 2 ? power.get()
                                 : type == 3 ? heart.get()
                                             : nullptr;
    if (counter) panel_parts::FlyIcons(transform(), counter);
}

engine::Routine SignPanel::SignFinsh(bool isBouble, SignDraw signDraw) {
    // Outlasts the claimed mark's animation, 0.8 seconds for a plain claim and 1.0 for a doubled
    // one.
    co_await engine::WaitForSeconds(1.2f);
    const int32_t num = isBouble ? signDraw.Count * 2 : signDraw.Count;
    const int64_t now = TimeUtil::GetCurrentTime();
    switch (signDraw.Type) {
    // The count is in minutes: 5 sets the end 300000 milliseconds past now, and a doubled claim
    // 600000.
    case 0:
        // Counted from now; a longer unlimited period already running is kept, never cut short.
        PlayerLocalData::ModifInfinitePowerTime(
            std::max(now + int64_t{num} * 60000, PlayerLocalData::ModifInfinitePowerTime(0)));
        break;
    case 1: PlayerLocalData::ModifDiamond(num); break;
    case 2: PlayerLocalData::ModifPower(num); break;
    case 3: PlayerLocalData::ModifHeart(num); break;
    default: break;
    }
    // Adds this claim to the stored list, so the size read next already includes it and reaches
    // seven on the last day.
    PlayerLocalData::ModifSignRate(now);
    if (PlayerLocalData::ModifSignRate(0).size() >= static_cast<size_t>(kDays)) {
        PlayerLocalData::ModifFirstWeekSign(false);
        // The last reward's type tells the two tables apart. The first ends with diamonds (1): the
        // skin is granted and the bonus view opened. The second ends with power (2): the bonus
        // diamonds are added and the panel closes by itself, as on an ordinary day.
        if (signDraw.Type != 2) {
            // The panel stays open (with the bonus view for the skin) until the player closes it.
            SetClosable(true);
            if (signDraw.Type != 1) co_return;
            PlayerLocalData::ModifOwnSkins(kBonusSkin);
            SetActive(ExtraDraw.get(), true);
            co_return;
        }
        PlayerLocalData::ModifDiamond(kBonusDiamonds);
    }
    Invoke(&SignPanel::HidePanel, 0.3f);
}

void SignPanel::OnUseSkinBtnClick() {
    PlaySound("tap");
    PlayerLocalData::ModifUseSkin(kBonusSkin);
    HidePanel();
}

void SignPanel::HidePanel() {
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::SIGNPANEL, true);
    s_handingBack = true;
    ui->ShowPanel(UIManager::MAINPANEL, false, UIManager::SIGNPANEL);
    s_handingBack = false;
}

void SignPanel::onPowerBtnCiick() {
    PlaySound("tap");
    UIManager::Instance()->ShowPanel(UIManager::POWERPANEL, false, UIManager::SIGNPANEL);
}

void SignPanel::onDiamondBtnCiick() {
    PlaySound("tap");
    UIManager* ui = UIManager::Instance();
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, UIManager::SIGNPANEL);
}

// The counters and the close button are left out because Awake looks them up by name.
CADENZO_COMPONENT(SignPanel, "SignPanel") {
    DescribeUIBaseFields(field);
    field("Items1", &SignPanel::Items1);
    field("Items2", &SignPanel::Items2);
    field("DoubleBtn", &SignPanel::DoubleBtn);
    field("ClaimBtn", &SignPanel::ClaimBtn);
    field("ExtraDraw", &SignPanel::ExtraDraw);
}

}  // namespace game
