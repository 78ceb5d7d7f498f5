/*
 * Binds the buttons of the small dialogs in Awake, sets up what most of them show when they open,
 * and carries the player's choices to stored data and the live managers. Sound, music and rating
 * choices go to PlayerLocalData, from which the settings and exit dialogs rebuild their look at
 * the next opening. Moving between panels goes through UIManager: a dialog hides itself there and,
 * where needed, brings the main panel back. The rating and exit dialogs share their star handling
 * through a StarRow built on demand from their own fields. Accepting the terms stores the flag
 * that lets the loading screen move on.
 */
#include "game/ui/panels/Dialogs.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/input/Input.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/toolkit/network/NetworkSettings.h"
#include "game/toolkit/platform/PlatformTool.h"
#include "game/toolkit/promotion/AppIcon.h"
#include "game/toolkit/promotion/PromoManager.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/toolkit/tools/Loom.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
namespace {

using panel_parts::SetActive;

// Does nothing for a null object or an index past the last child, so a prefab with fewer icon
// children is tolerated. Only the upper bound is checked; index must not be negative.
void setActiveChild(engine::GameObject* go, int index, bool active) {
    if (go && index < go->transform()->childCount()) go->transform()->GetChild(index)->gameObject()->SetActive(active);
}
const char* onOff(bool on) { return on ? "ON" : "OFF"; }
void tap() { panel_parts::PlaySound("tap"); }

/// How many applications the promotion list holds (none before it has arrived).
int promotedCount() {
    // With no manager the count is 0, so callers comparing `i < count` hide all their slots
    // without a special case.
    PromoManager* promo = PromoManager::GetInstance();
    return promo ? static_cast<int>(promo->appList.size()) : 0;
}

}  // namespace

// --- settings ---

void SetPanel::Awake() {
    if (engine::Text* version = versionsTxt.get()) version->set_text(engine::Application::version());
    panel_parts::OnClickChild(transform(), "SoundBtn", this, [this] { onSoundBtnClick(); });
    panel_parts::OnClickChild(transform(), "BgmBtn", this, [this] { onBGMBtnClick(); });
    panel_parts::OnClickChild(transform(), "MoreBtn", this, [this] { onMoreBtnClick(); });
    panel_parts::OnClickChild(transform(), "CloseBtn", this, [this] { HidePanel(); });
    // Both the close button and the back button of the more-games page lead to HidePanel, which
    // works out from the page's state which of the two steps to take.
    if (moreNode) panel_parts::OnClickChild(moreNode->transform(), "BackBtn", this, [this] { HidePanel(); });
}

// Starts from a known state at each opening: root shown, more-games page hidden, both switches
// re-read from the stored data. The stored sound setting is also pushed to the audio manager, so
// that the label and what is heard agree.
void SetPanel::OnEnable() {
    engine::Input::set_multiTouchEnabled(false);
    UIManager::Instance()->HidePanel(UIManager::USERDATAPANEL, true);
    if (engine::Transform* body = root.get()) body->gameObject()->SetActive(true);
    SetActive(moreNode.get(), false);
    openBgm = PlayerLocalData::GetOpenBGM();
    openSound = PlayerLocalData::GetOpenSound();
    AudioManager::Instance()->turnSound = openSound;
    ShowStatus();
}

// Repeated every frame, so the panel returns to this place among its siblings even after other
// panels have been added or moved.
void SetPanel::Update() { transform()->SetSiblingIndex(16); }

void SetPanel::ShowStatus() {
    if (engine::Text* sound = SoundStatus.get()) sound->set_text(onOff(openSound));
    setActiveChild(BgmIcon.get(), 0, openSound);
    setActiveChild(BgmIcon.get(), 1, !openSound);
    if (engine::Text* music = BgmStatus.get()) {
        music->set_text(onOff(openBgm));
        // The overlay is the label's own child and marks "off", hence the inverted flag.
        setActiveChild(music->gameObject(), 0, !openBgm);
    }
}

void SetPanel::onSoundBtnClick() {
    openSound = !openSound;
    // The new value goes to two places: the stored data, which OnEnable reads next time, and the
    // audio manager, which needs it now.
    PlayerLocalData::ModifOpenSound(openSound);
    AudioManager::Instance()->turnSound = openSound;
    ShowStatus();
}

// Stores the switch at once but touches the playing music only when the line's state allows it.
// Switching off stops the music only while the line is Idle; switching on starts it in any state
// but Move. During Move neither branch runs, and just the stored value, the manager's flag and the
// label change.
void SetPanel::onBGMBtnClick() {
    tap();
    openBgm = !openBgm;
    PlayerLocalData::ModifOpenBGM(openBgm);
    AudioManager* audio = AudioManager::Instance();
    audio->turnBGM = openBgm;
    ShowStatus();
    const LineController* line = GameManager::Instance()->lineController.get();
    // Without a line controller the state counts as Idle, so the switch then acts on the music
    // immediately in both directions.
    const auto status = line ? line->lineStatus : LineController::Idle;
    if (!openBgm && status == LineController::Idle) audio->StopMusic();
    else if (openBgm && status != LineController::Move) audio->PlayMusic(true);
}

void SetPanel::onMoreBtnClick() {
    tap();
    if (engine::GameObject* more = moreNode.get(); more && more->transform()->childCount() > 1) {
        engine::Transform* slots = more->transform()->GetChild(1);
        const int shown = promotedCount();
        // Slots beyond the promotion list are hidden: with 5 slots and 3 applications, slots 0 to
        // 2 show and 3 and 4 do not. The count is taken again at each opening because the list may
        // arrive later.
        for (int i = 0; i < slots->childCount(); ++i) slots->GetChild(i)->gameObject()->SetActive(i < shown);
    }
    if (engine::Transform* body = root.get()) body->gameObject()->SetActive(false);
    SetActive(moreNode.get(), true);
}

void SetPanel::onToGoolPlay() {
    if (engine::GameObject* item = appItem.get())
        if (auto* icon = item->GetComponent<AppIcon>()) icon->LinkToAppStore();
}

// Closes one level per call. While the more-games page is open it only swaps that page for the
// root and returns; the next call hides the whole panel and brings back the main and user data
// panels.
void SetPanel::HidePanel() {
    engine::Input::set_multiTouchEnabled(true);
    if (engine::GameObject* more = moreNode.get(); more && more->activeSelf()) {
        more->SetActive(false);
        if (engine::Transform* body = root.get()) body->gameObject()->SetActive(true);
        return;
    }
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::SETPANEL, true);
    ui->ShowPanel(UIManager::MAINPANEL, false, UIManager::SETPANEL);
    ui->ShowPanel(UIManager::USERDATAPANEL, true);
}

// --- stars ---

void StarRow::Enable() {
    if (engine::CanvasGroup* row = Stars.get()) row->set_interactable(true);
}

// The row is locked before anything else, so a second tap cannot rate again until Enable is
// called. A rating of 3 gives children 0 to 2 the full sprite and the rest the empty one. The
// rating is stored whatever the number of stars, even when the row itself is gone.
void StarRow::Rate(int starNum) {
    engine::CanvasGroup* row = Stars.get();
    if (row) {
        row->set_interactable(false);
        engine::Transform* t = row->transform();
        for (int i = 0; i < t->childCount(); ++i)
            if (auto* star = t->GetChild(i)->GetComponent<engine::Image>())
                star->set_sprite(engine::SharedFrom(i < starNum ? star_full : star_null));
    }
    // Only the fifth star passes this test; 1 to 4 stars are recorded without leaving the game.
    if (starNum > 4) PlatformTool::Application_link(GameConfig::packName(), PlatformTool::kStorePackage);
    PlayerLocalData::ModifIsRate(true);
}

// The handlers copy `onStar` and the index and do not capture this StarRow. That matters because
// Row() returns a temporary which is gone as soon as Bind returns. The star number comes from the
// child's position, so reordering the row's children changes the ratings they give.
void StarRow::Bind(const engine::Object* owner, const std::function<void(int)>& onStar) {
    engine::CanvasGroup* row = Stars.get();
    if (!row) return;
    engine::Transform* t = row->transform();
    for (int i = 0; i < t->childCount(); ++i)
        panel_parts::OnClick(t->GetChild(i)->GetComponent<engine::Button>(), owner, [onStar, i] { onStar(i + 1); });
}

// --- rating ---

void RatePanel::Awake() {
    Row().Bind(this, [this](int star) { onStarClick(star); });
    if (CloseBtn) panel_parts::OnClick(CloseBtn->GetComponent<engine::Button>(), this, [this] { onCloseBtnClick(); });
}

void RatePanel::OnEnable() {
    Row().Enable();
    SetActive(CloseBtn.get(), false);
    // Drops a call still pending from an earlier opening. Otherwise, opening at 0 s, closing and
    // reopening at 2 s would let the first call show the close button at 3 s, after one second
    // instead of three.
    CancelInvoke(&RatePanel::showCloseBtn);
    Invoke(&RatePanel::showCloseBtn, 3.0f);
}

void RatePanel::Update() { transform()->SetSiblingIndex(16); }

void RatePanel::showCloseBtn() { SetActive(CloseBtn.get(), true); }

void RatePanel::onStarClick(int starNum) {
    tap();
    Row().Rate(starNum);
    HidePanel();
}

void RatePanel::onCloseBtnClick() {
    tap();
    // Only a refusal records this time; choosing a star goes through Rate, which stores the rated
    // flag instead.
    PlayerLocalData::ModifLastRateTime(TimeUtil::GetCurrentTime());
    HidePanel();
}

void RatePanel::HidePanel() {
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::RATEPANEL, true);
    ui->ShowPanel(UIManager::MAINPANEL, true);
}

// --- leaving ---

void ExitPanel::Awake() {
    Row().Bind(this, [this](int star) { onStarClick(star); });
    panel_parts::OnClickChild(transform(), "CloseBtn", this, [this] { onCloseBtnClick(); });
    panel_parts::OnClickChild(transform(), "ExitBtn", this, [this] { onExitBtnClick(); });
}

// Chooses between two layouts by the rated flag that StarRow::Rate stores. A player who has not
// rated gets the star row and the first banner; one who has gets no stars and as many banners as
// there are promoted applications, for instance banners 0 and 1 of 3 when the list holds two.
void ExitPanel::OnEnable() {
    UIManager::Instance()->HidePanel(UIManager::USERDATAPANEL, true);
    // The stars sit inside a larger rating row, so the parent is switched to take the whole row
    // away and not just the stars.
    engine::Transform* ratingRow = Stars ? Stars->transform()->parent() : nullptr;
    if (!PlayerLocalData::ModifIsRate(false)) {
        if (ratingRow) ratingRow->gameObject()->SetActive(true);
        Row().Enable();
        for (size_t i = 0; i < banners.size(); ++i) SetActive(banners[i].get(), i == 0);
    } else {
        if (ratingRow) ratingRow->gameObject()->SetActive(false);
        const int shown = promotedCount();
        for (size_t i = 0; i < banners.size(); ++i) SetActive(banners[i].get(), static_cast<int>(i) < shown);
    }
}

void ExitPanel::Update() { transform()->SetSiblingIndex(16); }

// Leaves the tap sound to onCloseBtnClick, which also returns to the main panel. Rating therefore
// closes this dialog but does not quit the game.
void ExitPanel::onStarClick(int starNum) {
    Row().Rate(starNum);
    onCloseBtnClick();
}

void ExitPanel::onCloseBtnClick() {
    tap();
    UIManager* ui = UIManager::Instance();
    ui->HidePanel(UIManager::EXITPANEL, true);
    ui->ShowPanel(UIManager::MAINPANEL, false, UIManager::EXITPANEL);
}

void ExitPanel::onExitBtnClick() { engine::Application::Quit(); }

// --- tutorial ---

void GuidePanel::Awake() {
    if (okBtn) panel_parts::OnClick(okBtn.get(), this, [this] { OnNextBtn(); });
}

// Puts the strip on its first page. Only the current page's marker is interactable, which is how
// the markers tell the pages apart. The strip starts at x = -360, half a page width to the left,
// and OnNextBtn counts its offsets from there.
void GuidePanel::Start() {
    index = 0;
    for (size_t i = 0; i < btns.size(); ++i)
        if (engine::Button* marker = btns[i].get()) marker->set_interactable(i == 0);
    if (engine::Transform* pages = content.get()) {
        engine::Vector3 p = pages->localPosition();
        p.x = -kPageWidth / 2;
        pages->set_localPosition(p);
    }
}

void GuidePanel::OnNextBtn() {
    tap();
    // Pages are numbered 0 to 2, so a press on index 2 finishes the tutorial. The flag stored here
    // is what Loading::Start checks at later launches.
    if (index >= 2) {
        tap();
        PlayerLocalData::set_IsFinishGuide(true);
        UIManager::Instance()->HidePanel(UIManager::GUIDEPANEL, true);
        return;
    }
    ++index;
    // Locked while the strip slides, so that a quick second press cannot advance the index during
    // the animation; the tween's completion unlocks it.
    if (engine::Button* ok = okBtn.get()) ok->set_interactable(false);
    for (auto& marker : btns)
        if (engine::Button* b = marker.get()) b->set_interactable(false);
    if (static_cast<size_t>(index) < btns.size())
        if (engine::Button* b = btns[static_cast<size_t>(index)].get()) b->set_interactable(true);
    if (engine::Transform* pages = content.get()) {
        // The callback carries its own Ref to the button and checks it on arrival instead of
        // capturing the panel, which may no longer exist half a second later.
        const engine::Ref<engine::Button> ok(okBtn);
        // The target is absolute, so rounding does not add up from page to page: index 1 gives
        // -720 - 360 = -1080 and index 2 gives -1440 - 360 = -1800.
        engine::DOLocalMoveX(pages, static_cast<float>(index) * -kPageWidth - kPageWidth / 2, 0.5f)->OnComplete([ok] {
            if (engine::Button* b = ok.get()) b->set_interactable(true);
        });
    }
}

// --- the terms notice ---

void NoticePanel::Awake() {
    panel_parts::OnClickChild(transform(), "TermsBtn", this, [this] { onTermsClick(); });
    panel_parts::OnClickChild(transform(), "PrivacyBtn", this, [this] { onPrivacyClick(); });
    panel_parts::OnClickChild(transform(), "AcceptBtn", this, [this] { onAcceptClick(); });
    panel_parts::OnClickChild(transform(), "CloseBtn", this, [this] { onCloseClick(); });
}

void NoticePanel::onTermsClick() {
    tap();
    engine::Application::OpenURL(NetworkSettings::policyServerUrl() + "/protocol/tos.txt");
}

void NoticePanel::onPrivacyClick() {
    tap();
    engine::Application::OpenURL(NetworkSettings::policyServerUrl() + "/protocol/privacy.txt");
}

// Stores the acceptance that Loading::Update polls, so the loading screen can start its countdown,
// then starts Loom and, if the ad manager exists, the preloading of ads. Neither is started from
// this panel before the player has agreed.
void NoticePanel::onAcceptClick() {
    tap();
    PlayerLocalData::ModifIsProtocolNew(true);
    Loom::Initialize();
    if (AdmobManager* ads = AdmobManager::GetInstance()) ads->ToAdmobPreloadAds();
    UIManager::Instance()->HidePanel(UIManager::NORICEPANEL, true);
}

// Refusing the terms ends the application; the panel is not hidden, so the only way past it from
// here is to accept.
void NoticePanel::onCloseClick() { engine::Application::Quit(); }

// --- no connection ---

void CheckNetPanel::Awake() {
    if (btnOk) panel_parts::OnClick(btnOk->GetComponent<engine::Button>(), this, [this] { ClickOk(); });
}

// Undoes the swap made by ClickOk: the button returns and the loading icon goes.
void CheckNetPanel::RefreshUI() {
    SetActive(btnOk.get(), true);
    SetActive(loadingIcon.get(), false);
}

void CheckNetPanel::ClickOk() {
    SetActive(btnOk.get(), false);
    SetActive(loadingIcon.get(), true);
}

// openBgm and openSound are not registered, since OnEnable loads them from the player data.
CADENZO_COMPONENT(SetPanel, "SetPanel") {
    DescribeUIBaseFields(field);
    field("BgmStatus", &SetPanel::BgmStatus);
    field("SoundStatus", &SetPanel::SoundStatus);
    field("BgmIcon", &SetPanel::BgmIcon);
    field("moreNode", &SetPanel::moreNode);
    field("versionsTxt", &SetPanel::versionsTxt);
    field("appItem", &SetPanel::appItem);
}

CADENZO_COMPONENT(RatePanel, "RatePanel") {
    DescribeUIBaseFields(field);
    field("Stars", &RatePanel::Stars);
    field("star_null", &RatePanel::star_null);
    field("star_full", &RatePanel::star_full);
    field("CloseBtn", &RatePanel::CloseBtn);
}

// The star fields are registered on the panel itself because StarRow is only a short-lived view
// built from them by Row().
CADENZO_COMPONENT(ExitPanel, "ExitPanel") {
    DescribeUIBaseFields(field);
    field("banners", &ExitPanel::banners);
    field("Stars", &ExitPanel::Stars);
    field("star_null", &ExitPanel::star_null);
    field("star_full", &ExitPanel::star_full);
}

// index is left out: Start sets it to 0 and it counts only while the tutorial runs.
CADENZO_COMPONENT(GuidePanel, "GuidePanel") {
    DescribeUIBaseFields(field);
    field("btns", &GuidePanel::btns);
    field("okBtn", &GuidePanel::okBtn);
    field("content", &GuidePanel::content);
}

CADENZO_COMPONENT(NoticePanel, "NoticePanel") { DescribeUIBaseFields(field); }

CADENZO_COMPONENT(CheckNetPanel, "CheckNetPanel") {
    DescribeUIBaseFields(field);
    field("loadingIcon", &CheckNetPanel::loadingIcon);
    field("btnOk", &CheckNetPanel::btnOk);
}

}  // namespace game
