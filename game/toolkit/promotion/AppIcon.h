#pragma once
// A promoted application on screen: its icon over its animated artwork with a "new" mark, or, in a
// banner slot, its banner with title and description; a tap opens its store page. AdItem is a list
// entry showing an AppIcon with the application's name and description. The AppIcon's object also
// carries a CanvasGroup (its transparency while the artwork loads) and a Button (the tap).

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "game/toolkit/promotion/PromoManager.h"

namespace engine {
class ComponentRegistry;
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace game {

class GifPlayer;

class AppIcon : public engine::MonoBehaviour {
public:
    /// The object whose Text shows the application's name.
    engine::Ref<engine::GameObject> nameText;
    /// The "AD" mark and the "new" mark (both optional).
    engine::Ref<engine::GameObject> adImage, newIconImage;
    engine::Ref<engine::Image> iconImage;
    engine::Ref<GifPlayer> gifImage;
    /// Take the next application of the rotation (true) or the one at `index`.
    bool isDefault = true;
    int index = 0;
    bool isBanner = false;
    bool isShowName = true;
    bool isShowGif = true;
    bool isShowAD = true;
    bool isShowNewIcon = true;
    /// Start loading when first shown.
    bool isInitData = true;

    /// The application shown (none before its artwork arrives).
    const AppData* GetCurApp() const { return curApp ? &*curApp : nullptr; }

    std::optional<AppData> curApp;
    /// The manager's list as last taken.
    std::vector<AppData> apps;
    /// The sprites made for the last icon and banner.
    std::shared_ptr<engine::Sprite> lastLoadIcon, lastLoadBanner;
    bool fadeIn = false;
    bool iconActionBegin = false;

    void Start() override;

    /// Takes an application (the next of the rotation, or `index`) and loads its artwork again.
    void RereshData();
    /// Opens the shown application's store page, clearing its "new" mark first.
    void LinkToAppStore();

private:
    void loadData();
    void refreshIcon();
    void refreshGif();
    void refreshBanner();
    /// Fades the icon out over the animated artwork and back, again and again.
    void IconAction();
    bool indexInList() const { return index >= 0 && index < static_cast<int>(apps.size()); }
    void showName();
    void setOpaque(bool opaque);

    bool touchBound_ = false;
};

class AdItem : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Text> nameText, descripText;
    engine::Ref<AppIcon> appIcon;

    void Start() override;
    void RereshData();
    void LinkToAppStore();
};

/// Registers the promotion components (AppIcon, AdItem, GifPlayer).
void RegisterPromotionComponents(engine::ComponentRegistry& registry);

}  // namespace game
