/*
 * Draws the list of skins and handles every way to unlock one or put one on. A skin's number is
 * its item's position in the list, so the same index picks the item, its price and its saved
 * ownership. The faces are redrawn from the saved record each time the panel is enabled, and the
 * click handlers then touch only the items that change. Each unlock handler checks its own
 * condition and ends in PutOn, the one place that saves the result. The previews form a chain in
 * which each call schedules the next; it starts on enable and runs until disable cancels it.
 */
#include "game/ui/panels/SkinPanel.h"

#include <algorithm>
#include <string>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelParts.h"

namespace game {
using panel_parts::PlaySound;

namespace {

// Positions among an item's children. The lookups go by index, so reordering the children in the
// layout means changing these.
constexpr int kUseButton = 3, kLockedFace = 4;
/// The wait before the next preview when an item has no animation to play.
constexpr float kNoPreviewSeconds = 0.5f;

// Passes a null parent through and gives null past the last child, so lookups can be nested
// without a check at each step. A negative index is not caught here; Item filters those out.
engine::Transform* childAt(engine::Transform* t, int index) {
    return t && index < t->childCount() ? t->GetChild(index) : nullptr;
}

bool owns(const std::vector<int32_t>& owned, int skin) {
    return std::find(owned.begin(), owned.end(), skin) != owned.end();
}

}  // namespace

// Counts only the slots that hold exactly 1: slots 1, 0, 1, 1 give 3. The offer text and the
// unlock check both use this count, so they cannot disagree on what a crown is.
int SkinPanel::CollectedCrowns() {
    const std::vector<int32_t>& crowns = PlayerLocalData::ModifCloudSkinCollectCrown(0, 0);
    return static_cast<int>(std::count(crowns.begin(), crowns.end(), 1));
}

// The counters and the close button are wired before the list is looked up, so they work even when
// Content is not set.
void SkinPanel::Awake() {
    power = panel_parts::FindChild(transform(), "power");
    diamond = panel_parts::FindChild(transform(), "diamond");
    // The callback holds a bare pointer to this panel, so OnDestroy has to remove the listener.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](engine::Component*) { WriteCounts(); });
    panel_parts::OnClickChild(transform(), "CloseBtn", this, [this] { HidePanel(); });
    if (engine::Transform* p = power.get())
        panel_parts::OnClick(p->GetComponent<engine::Button>(), this, [this] { onPowerBtnCiick(); });
    if (engine::Transform* d = diamond.get())
        panel_parts::OnClick(d->GetComponent<engine::Button>(), this, [this] { onDiamondBtnCiick(); });
    engine::GameObject* list = Content.get();
    if (!list) return;
    // Each handler captures its own copy of i, which is the skin number it later acts on. Items
    // added to the list after this loop would have no handlers.
    for (int i = 0; i < list->transform()->childCount(); ++i) {
        engine::Transform* item = list->transform()->GetChild(i);
        if (engine::Transform* use = childAt(item, kUseButton))
            panel_parts::OnClick(use->GetComponent<engine::Button>(), this, [this, i] { onUseBtnClick(i); });
        engine::Transform* face = childAt(item, kLockedFace);
        if (!face) continue;
        auto* button = face->GetComponent<engine::Button>();
        if (face->name() == "BuyBtn") panel_parts::OnClick(button, this, [this, i] { onBuyBtnClick(i); });
        else if (face->name() == "CrownBtn") panel_parts::OnClick(button, this, [this, i] { onCrownBtnClick(i); });
        else if (face->name() == "WatchBtn") panel_parts::OnClick(button, this, [this, i] { onWatchBtnClick(i); });
    }
}

void SkinPanel::OnDestroy() { EventManager<DataEvent>::RemoveListener(this); }

void SkinPanel::OnEnable() {
    // Stays off while the panel is shown; OnDisable turns it on again.
    engine::Input::set_multiTouchEnabled(false);
    RefreshItem();
    // The speed left from an earlier drag is cleared first, or it would carry the list away from
    // the top again. A vertical position of 1 is the top; the horizontal one is kept.
    if (engine::ScrollRect* scroll = scrollRect.get()) {
        scroll->set_velocity({0, 0});
        scroll->set_normalizedPosition({scroll->horizontalNormalizedPosition(), 1.0f});
    }
    WriteCounts();
    // A delayed call outlives the panel's hiding, and a preview cut short by it would run on: one
    // cycle at a time, from the first item, with no other preview running.
    CancelInvoke(&SkinPanel::playSpine);
    if (engine::GameObject* list = Content.get())
        for (int i = 0; i < list->transform()->childCount(); ++i)
            if (engine::Transform* preview = childAt(list->transform()->GetChild(i), 0))
                if (auto* skeleton = preview->GetComponent<engine::SkeletonAnimation>())
                    skeleton->animationState().ClearTrack(0);
    // The reset has to come before the call, because playSpine plays the item at spineCount and
    // then moves it on.
    spineCount = 0;
    playSpine();
}

void SkinPanel::OnDisable() {
    // However the panel goes (its close button, the back key, a scene change), the previews stop
    // and the input takes every finger again.
    CancelInvoke(&SkinPanel::playSpine);
    engine::Input::set_multiTouchEnabled(true);
}

void SkinPanel::WriteCounts() {
    panel_parts::WriteCount(power.get(), PlayerLocalData::ModifPower(0));
    panel_parts::WriteCount(diamond.get(), PlayerLocalData::ModifDiamond(0));
}

// Rejects negative numbers as well as those past the end, so a skin number read from the record
// can be passed in unchecked.
engine::Transform* SkinPanel::Item(int skinNum) const {
    engine::GameObject* list = Content.get();
    return list && skinNum >= 0 ? childAt(list->transform(), skinNum) : nullptr;
}

// The button of the skin in use cannot be pressed, so a skin already worn is not put on again. A
// number without an item is ignored.
void SkinPanel::ShowUseButton(int skinNum, bool inUse) {
    engine::Transform* use = childAt(Item(skinNum), kUseButton);
    if (!use) return;
    if (auto* button = use->GetComponent<engine::Button>()) button->set_interactable(!inUse);
    if (auto* image = use->GetComponent<engine::Image>())
        image->set_sprite(engine::SharedFrom(inUse ? BlueBtn : OrangeBtn));
    panel_parts::SetText(childAt(use, 0), inUse ? "Using" : "Use");
}

// Each item shows exactly one of its two faces: the use button when the skin is owned, the locked
// face otherwise. Passing -1 to the two record calls only reads; PutOn passes a real skin number
// to store one.
void SkinPanel::RefreshItem() {
    const std::vector<int32_t> owned = PlayerLocalData::ModifOwnSkins(-1);
    const int inUse = PlayerLocalData::ModifUseSkin(-1);
    engine::GameObject* list = Content.get();
    if (!list) return;
    for (int i = 0; i < list->transform()->childCount(); ++i) {
        engine::Transform* item = list->transform()->GetChild(i);
        engine::Transform* use = childAt(item, kUseButton);
        engine::Transform* face = childAt(item, kLockedFace);
        if (!owns(owned, i)) {
            panel_parts::SetActive(face, true);
            panel_parts::SetActive(use, false);
            // In the default price table these three have 0, which would otherwise be written over
            // their text.
            if (i == 1 || i == 8 || i == 11) continue;  // these keep the text the layout gives them
            // The crown skin shows its progress, such as "4/9", where the 9 has to match
            // kCrownsNeeded. Other skins show their price, such as "250" for skin 2, and a skin
            // beyond the end of the price list gets an empty text.
            const std::string offer = i == kCrownSkin ? std::to_string(CollectedCrowns()) + "/9"
                                      : i < static_cast<int>(PriceList.size())
                                          ? std::to_string(PriceList[static_cast<size_t>(i)])
                                          : std::string();
            panel_parts::SetText(childAt(face, 0), offer);
            continue;
        }
        panel_parts::SetActive(face, false);
        panel_parts::SetActive(use, true);
        ShowUseButton(i, i == inUse);
    }
}

void SkinPanel::playSpine() {
    float wait = kNoPreviewSeconds;
    if (engine::Transform* preview = childAt(Item(spineCount), 0))
        if (auto* skeleton = preview->GetComponent<engine::SkeletonAnimation>())
            if (const auto* clip = skeleton->FindAnimation("animation"); clip && clip->duration > 0.0f) {
                // Played once without looping, so the clip has ended when the next item's turn
                // comes.
                skeleton->SetAnimation(0, "animation", false);
                wait = clip->duration;
            }
    const int items = Content ? Content->transform()->childCount() : 0;
    // Wraps after the last item: with 13 items, 12 is followed by 0. With no items it stays at 0
    // and the call merely repeats at the short wait.
    spineCount = spineCount + 1 >= items ? 0 : spineCount + 1;
    Invoke(&SkinPanel::playSpine, wait);
}

// The item worn so far has to be found before the new skin is saved, since the record is what
// tells which one it is. If both are the same item, the second call wins and it shows "Using".
void SkinPanel::PutOn(int skinNum, bool unlocked) {
    ShowUseButton(PlayerLocalData::ModifUseSkin(-1), false);
    ShowUseButton(skinNum, true);
    if (unlocked) {
        engine::Transform* item = Item(skinNum);
        panel_parts::SetActive(childAt(item, kUseButton), true);
        panel_parts::SetActive(childAt(item, kLockedFace), false);
        PlayerLocalData::ModifOwnSkins(skinNum);
    }
    PlayerLocalData::ModifUseSkin(skinNum);
}

void SkinPanel::onUseBtnClick(int skinNum) {
    PlaySound("tap");
    PutOn(skinNum, false);
}

// A balance equal to the price is enough: 250 diamonds buy a skin for 250 and leave 0, while 249
// only bring up the message. A skin number without a price entry does nothing.
void SkinPanel::onBuyBtnClick(int skinNum) {
    if (skinNum < 0 || skinNum >= static_cast<int>(PriceList.size())) return;
    const int32_t price = PriceList[static_cast<size_t>(skinNum)];
    if (PlayerLocalData::ModifDiamond(0) < price) {
        PlaySound("tap");
        panel_parts::Toast("Lack of gem");
        return;
    }
    PlaySound("unlock");
    PlayerLocalData::ModifDiamond(-price);
    PutOn(skinNum, true);
}

// Counts again at the click instead of relying on the offer text, which dates from the last
// RefreshItem.
void SkinPanel::onCrownBtnClick(int skinNum) {
    if (CollectedCrowns() < kCrownsNeeded) {
        PlaySound("tap");
        panel_parts::Toast("Lack of crowns");
        return;
    }
    PlaySound("unlock");
    PutOn(skinNum, true);
}

// The click itself changes nothing; the unlock happens in the callback, which keeps its own copy
// of the skin number because it runs later.
void SkinPanel::onWatchBtnClick(int skinNum) {
    panel_parts::RequestVideo(this, "video_get_skin_skinPanel", [this, skinNum] {
        PlaySound("unlock");
        PlayerLocalData::ModifWatchVideoCount(1);
        PutOn(skinNum, true);
    });
}

void SkinPanel::onPowerBtnCiick() {
    PlaySound("tap");
    UIManager::Instance()->ShowPanel(UIManager::POWERPANEL, false, UIManager::SKINPANEL);
}

void SkinPanel::onDiamondBtnCiick() {
    PlaySound("tap");
    UIManager* ui = UIManager::Instance();
    // A tap while the diamond panel is already open plays the sound but does not show the panel a
    // second time.
    if (!ui->IsActive(UIManager::DIAMONDPANEL)) ui->ShowPanel(UIManager::DIAMONDPANEL, false, UIManager::SKINPANEL);
}

// The notification goes out last, so its listeners run with multi-touch already restored.
void SkinPanel::HidePanel() {
    PlaySound("tap");
    UIManager::Instance()->HidePanel(UIManager::SKINPANEL, true);
    engine::Input::set_multiTouchEnabled(true);
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
}

// The counters and spineCount are not listed: Awake finds the former and OnEnable resets the
// latter.
CADENZO_COMPONENT(SkinPanel, "SkinPanel") {
    DescribeUIBaseFields(field);
    field("scrollRect", &SkinPanel::scrollRect);
    field("Content", &SkinPanel::Content);
    field("OrangeBtn", &SkinPanel::OrangeBtn);
    field("BlueBtn", &SkinPanel::BlueBtn);
    field("PriceList", &SkinPanel::PriceList);
}

}  // namespace game
