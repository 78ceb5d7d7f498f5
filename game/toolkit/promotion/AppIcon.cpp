/*
 * Chooses an application from the PromoManager's list, asks for its artwork and shows each piece
 * as it becomes available. Start or RereshData leads to loadData, whose callback picks
 * refreshIcon, refreshGif or refreshBanner by the flag that is set. Each of these takes curApp
 * from the copied list at index, and a tap later opens the store page for that curApp. The object
 * stays transparent until a picture has arrived. AdItem drives an AppIcon and copies the chosen
 * application's texts into its own labels.
 */
#include "game/toolkit/promotion/AppIcon.h"

#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"
#include "game/toolkit/platform/PlatformTool.h"
#include "game/toolkit/promotion/GifPlayer.h"
#include "game/toolkit/tools/FileTool.h"

namespace game {
namespace {

void setActive(engine::GameObject* go, bool active) {
    if (go) go->SetActive(active);
}

// Looks at direct children only and returns the first with that name. A null parent gives null,
// and setText accepts null, so the two can be chained without checks.
engine::Transform* child(engine::Transform* parent, const char* name) {
    if (!parent) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->GetChild(i)->gameObject()->name() == name) return parent->GetChild(i);
    return nullptr;
}

void setText(engine::Transform* t, const std::string& text) {
    if (!t) return;
    if (auto* label = t->GetComponent<engine::Text>()) label->set_text(text);
}

}  // namespace

void AppIcon::Start() {
    // Hidden through the CanvasGroup's alpha rather than by deactivating the object: the refresh
    // methods return early on an inactive object, so its artwork would never be shown.
    setOpaque(false);
    if (!GetComponent<engine::Button>()) gameObject()->AddComponent<engine::Button>();
    GetComponent<engine::Button>()->onClick.Connect(this, [this] { LinkToAppStore(); });
    setActive(nameText.get(), isShowName);
    setActive(adImage.get(), isShowAD);
    setActive(newIconImage.get(), isShowNewIcon);
    // With isInitData off the tap is already connected, but nothing loads until RereshData is
    // called.
    if (!isInitData) return;
    loadData();
}

void AppIcon::RereshData() {
    loadData();
    // Sets curApp at once instead of waiting for artwork, because AdItem reads GetCurApp right
    // after this call. An index outside the list leaves the previous application in place.
    if (indexInList()) curApp = apps[static_cast<size_t>(index)];
}

void AppIcon::loadData() {
    PromoManager* manager = PromoManager::GetInstance();
    if (!manager) return;
    // The copy and the index must both be in place before DownloadAppData: for files already on
    // disk it runs the callback before it returns, and the refresh methods read both.
    apps = manager->appList;
    if (isDefault) index = manager->GetAppIndex();
    // The callback may come long after this call, so it holds a Ref and checks it instead of using
    // this directly.
    engine::Ref<AppIcon> self(this);
    manager->DownloadAppData(index, [self](bool isIcon, bool isGif, bool isBanner) {
        AppIcon* icon = self.get();
        if (!icon) return;
        if (isIcon) icon->refreshIcon();
        if (isGif) icon->refreshGif();
        if (isBanner) icon->refreshBanner();
    });
}

void AppIcon::setOpaque(bool opaque) {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
    group->set_alpha(opaque ? 1.0f : 0.0f);
}

// Reads curApp without a check, so callers assign it first.
void AppIcon::showName() {
    if (engine::GameObject* go = nameText.get())
        if (auto* label = go->GetComponent<engine::Text>()) label->set_text(curApp->name);
}

void AppIcon::refreshIcon() {
    if (!indexInList() || !gameObject()->activeInHierarchy()) return;
    engine::Debug::Log("RefreshIcon:" + std::to_string(index));
    curApp = apps[static_cast<size_t>(index)];
    showName();
    if (newIconImage && isShowNewIcon) newIconImage->SetActive(PromoManager::IsNewApp(curApp->packageName));
    engine::Ref<AppIcon> self(this);
    StartCoroutine(FileTool::IEGetSprite2dFromUrl(curApp->iconPath, [self](std::shared_ptr<engine::Sprite> sprite) {
        AppIcon* icon = self.get();
        if (!icon) return;
        icon->lastLoadIcon = sprite;  // the previous one goes with its last holder
        if (engine::Image* image = icon->iconImage.get()) image->set_sprite(sprite);
        icon->setOpaque(true);
    }));
}

void AppIcon::refreshGif() {
    if (!indexInList() || !isShowGif || !gameObject()->activeInHierarchy()) return;
    curApp = apps[static_cast<size_t>(index)];
    showName();
    GifPlayer* player = gifImage.get();
    if (!player) return;
    player->Stop();
    player->Clear();
    engine::Ref<AppIcon> self(this);
    // Set before Play, which calls onLoaded before it returns. iconActionBegin lets only the first
    // load start IconAction; since that method keeps rescheduling itself, a second start would run
    // two alternating fades on the same image.
    player->onLoaded = [self] {
        AppIcon* icon = self.get();
        if (!icon || icon->iconActionBegin) return;
        icon->iconActionBegin = true;
        icon->setOpaque(true);
        icon->IconAction();
    };
    player->Play(curApp->gifPath);
}

// Each call starts one half of the cycle, schedules the next call and flips fadeIn. The icon fades
// out over 1 s and the next call comes after 5 s, leaving the artwork uncovered for about 4 s. It
// then fades back within 0.5 s and stays until 2 s have passed, so a full cycle takes about 7 s.
void AppIcon::IconAction() {
    engine::Image* image = iconImage.get();
    if (!fadeIn) {
        if (image) engine::DOFade(image, 0.0f, 1.0f)->SetUpdate(true);
        Invoke(&AppIcon::IconAction, 5.0f);
    } else {
        if (image) engine::DOFade(image, 1.0f, 0.5f)->SetUpdate(true);
        Invoke(&AppIcon::IconAction, 2.0f);
    }
    fadeIn = !fadeIn;
}

void AppIcon::refreshBanner() {
    if (!indexInList() || !isShowGif || !gameObject()->activeInHierarchy()) return;
    curApp = apps[static_cast<size_t>(index)];
    showName();
    // An ordinary icon also gets the banner callback. It takes only the name from it and leaves
    // its parent alone.
    if (!isBanner) return;
    engine::Transform* parent = transform()->parent();
    if (!parent) return;  // a banner without its frame shows nothing
    setOpaque(false);
    setText(child(parent, "title"), curApp->name);
    setText(child(parent, "Info"), curApp->description);
    // The parent's touch area is connected once. Without touchBound_ each further refresh would
    // add another handler, and one tap would open the store several times.
    if (engine::Transform* touch = child(parent, "touchArea"); touch && !touchBound_) {
        if (auto* button = touch->GetComponent<engine::Button>()) {
            button->onClick.Connect(this, [this] { LinkToAppStore(); });
            touchBound_ = true;
        }
    }
    engine::Ref<AppIcon> self(this);
    StartCoroutine(FileTool::IEGetSprite2dFromUrl(curApp->bannerPath, [self](std::shared_ptr<engine::Sprite> sprite) {
        AppIcon* icon = self.get();
        if (!icon) return;
        icon->lastLoadBanner = sprite;
        // Looked up again because the parent may have changed while the picture was loading.
        engine::Transform* frame = icon->transform()->parent();
        if (auto* image = frame ? frame->GetComponent<engine::Image>() : nullptr) image->set_sprite(sprite);
        icon->setOpaque(true);
    }));
}

void AppIcon::LinkToAppStore() {
    // Does nothing before an application is chosen or when its package id has three characters or
    // fewer.
    if (!curApp || curApp->packageName.size() <= 3) return;
    if (PromoManager::IsNewApp(curApp->packageName)) {
        // The flag is stored per package id, so the mark stays off at later refreshes too.
        PromoManager::SetIsNewFasle(curApp->packageName);
        setActive(newIconImage.get(), false);
    }
    PlatformTool::Application_link(curApp->packageName, PlatformTool::kStorePackage);
}

void AdItem::Start() { RereshData(); }

void AdItem::RereshData() {
    AppIcon* icon = appIcon.get();
    if (!icon) return;
    // Must come first, since it chooses the application whose texts are read below. With no
    // application the labels keep their text.
    icon->RereshData();
    const AppData* app = icon->GetCurApp();
    if (!app) return;
    if (engine::Text* t = nameText.get()) t->set_text(app->name);
    if (engine::Text* t = descripText.get()) t->set_text(app->description);
}

void AdItem::LinkToAppStore() {
    if (AppIcon* icon = appIcon.get()) icon->LinkToAppStore();
}

CADENZO_COMPONENT(AppIcon, "AppIcon") {
    field("nameText", &AppIcon::nameText);
    field("adImage", &AppIcon::adImage);
    field("newIconImage", &AppIcon::newIconImage);
    field("iconImage", &AppIcon::iconImage);
    field("gifImage", &AppIcon::gifImage);
    field("isDefault", &AppIcon::isDefault);
    field("index", &AppIcon::index);
    field("isBanner", &AppIcon::isBanner);
    field("isShowName", &AppIcon::isShowName);
    field("isShowGif", &AppIcon::isShowGif);
    field("isShowAD", &AppIcon::isShowAD);
    field("isShowNewIcon", &AppIcon::isShowNewIcon);
    field("isInitData", &AppIcon::isInitData);
}

CADENZO_COMPONENT(AdItem, "AdItem") {
    field("nameText", &AdItem::nameText);
    field("descripText", &AdItem::descripText);
    field("appIcon", &AdItem::appIcon);
}

void RegisterPromotionComponents(engine::ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, AppIcon);
    CADENZO_REGISTER_COMPONENT(registry, AdItem);
    CADENZO_REGISTER_COMPONENT(registry, GifPlayer);
}

}  // namespace game
