#pragma once
// The small dialogs: settings (sound, music, version, more games), rating, leaving the game, the
// three-page tutorial, the terms notice and the no-connection notice.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/ui/BackKeyPanels.h"
#include "game/ui/UIBase.h"

namespace engine {
class Button;
class CanvasGroup;
class Sprite;
class Text;
}  // namespace engine

namespace game {

/// The settings; its more-games page stands in for its root while open.
class SetPanel : public UIBase, public SubPagePanel {
public:
    /// Its child 0 is an "off" overlay, shown while the music is off.
    engine::Ref<engine::Text> BgmStatus;
    engine::Ref<engine::Text> SoundStatus;
    /// Child 0 shows while sound effects are on, child 1 while they are off.
    engine::Ref<engine::GameObject> BgmIcon;
    /// The more-games page; its child 1 holds one slot per promoted application.
    engine::Ref<engine::GameObject> moreNode;
    bool openBgm = false;
    bool openSound = false;
    engine::Ref<engine::Text> versionsTxt;
    /// The promoted application's icon (its store link comes with the promotion list).
    engine::Ref<engine::GameObject> appItem;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    engine::GameObject* SubPage() const override { return moreNode.get(); }

    void onSoundBtnClick();
    void onBGMBtnClick();
    void onMoreBtnClick();
    /// Opens the store page of the application `appItem` shows.
    void onToGoolPlay();
    /// The close button: the more-games page first, then the panel.
    void HidePanel();

private:
    void ShowStatus();
};

/// Star rating shared by the rate and exit dialogs: child i of the row is star i + 1.
struct StarRow {
    engine::Ref<engine::CanvasGroup> Stars;
    engine::Ref<engine::Sprite> star_null, star_full;
    /// Fills the first `starNum` stars, takes no more taps, opens the store page for five, stores
    /// that the player has rated.
    void Rate(int starNum);
    /// Lets the stars take taps again.
    void Enable();
    /// Binds each star's button to `onStar(i + 1)` while `owner` lives.
    void Bind(const engine::Object* owner, const std::function<void(int)>& onStar);
};

class RatePanel : public UIBase {
public:
    engine::Ref<engine::CanvasGroup> Stars;
    engine::Ref<engine::Sprite> star_null, star_full;
    engine::Ref<engine::GameObject> CloseBtn;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void onStarClick(int starNum);
    void onCloseBtnClick();
    void showCloseBtn();
    void HidePanel();

private:
    StarRow Row() const { return StarRow{Stars, star_null, star_full}; }
};

class ExitPanel : public UIBase {
public:
    /// Promotion banners.
    std::vector<engine::Ref<engine::GameObject>> banners;
    /// The stars; their parent is the rating row.
    engine::Ref<engine::CanvasGroup> Stars;
    engine::Ref<engine::Sprite> star_null, star_full;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void onStarClick(int starNum);
    void onCloseBtnClick();
    void onExitBtnClick();

private:
    StarRow Row() const { return StarRow{Stars, star_null, star_full}; }
};

/// Three tutorial pages side by side, 720 apart.
class GuidePanel : public UIBase {
public:
    static constexpr float kPageWidth = 720.0f;

    /// The page markers.
    std::vector<engine::Ref<engine::Button>> btns;
    engine::Ref<engine::Button> okBtn;
    engine::Ref<engine::Transform> content;
    int32_t index = 0;

    void Awake() override;
    void Start() override;
    void OnNextBtn();
};

class NoticePanel : public UIBase {
public:
    void Awake() override;
    void onTermsClick();
    void onPrivacyClick();
    void onAcceptClick();
    void onCloseClick();
};

class CheckNetPanel : public UIBase {
public:
    engine::Ref<engine::GameObject> loadingIcon, btnOk;

    void Awake() override;
    void RefreshUI() override;
    void ClickOk();
};

}  // namespace game
