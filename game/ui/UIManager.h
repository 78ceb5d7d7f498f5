#pragma once
// The panel manager: makes each panel of the game on first use from its template in the resources
// folder ("UIPanel/" + name + "/" + name) under its own UI canvas, shows and hides panels, keeps the
// user-data bar on screen and a stack of main-panel showings, and answers the back key (Escape, the
// phone's back button) every frame. Panels are opened and closed only through it. Survives scene
// loads; main thread only.
//
// A panel whose template is missing (or has no UIBase on its top object) is not made: the error is
// logged, ShowPanel returns null, and the panel stays "never created" (IsActive false, hides do
// nothing) until a later show finds the template.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Canvas;
}

namespace game {

class UIBase;

class UIManager : public engine::MonoBehaviour {
public:
    /// Panel identifiers (the misspelt ones are the names); the index into UInames.
    enum UIType : int32_t {
        LoadingPanel = 0,
        MAINPANEL = 1,
        TIPSPANEL = 2,
        REVIVEPANEL = 3,
        WAITPANEL = 4,
        SKINPANEL = 5,
        DIALPANEL = 6,
        SUCCEDPANEL = 7,
        POWERPANEL = 8,
        DIAMONDPANEL = 9,
        NORICEPANEL = 10,
        SIGNPANEL = 11,
        USERDATAPANEL = 12,
        ACHIECEPANEL = 13,
        RATEPANEL = 14,
        SETPANEL = 15,
        EXITPANEL = 16,
        GUIDEPANEL = 17,
        CHECKNETPANEL = 18,
    };
    static constexpr int kUITypeCount = 19;
    /// The place of the user-data bar among the manager's children after every show.
    static constexpr int kUserDataBarSiblingIndex = 15;

    /// The folder of panel templates inside the resources folder.
    static constexpr const char* uiPath = "UIPanel/";
    /// The template name of each panel, by UIType.
    const std::array<std::string, kUITypeCount> UInames{
        "LoadingPanel", "MainPanel",  "TipsPanel",    "RevivePanel", "WaitPanel",    "SkinPanel",     "DialPanel",
        "SuccedPanel",  "PowerPanel", "DiamondPanel", "NoticePanel", "SignPanel",    "UserDataPanel", "AchievePanel",
        "RatePanel",    "SetPanel",   "ExitPanel",    "GuidePanel",  "CheckNetPanel"};
    /// Every panel made so far; entries are never removed (panels are only deactivated).
    std::map<UIType, engine::Ref<UIBase>> panelDict;
    /// Main-panel showings (only the main panel is ever pushed), top at the back.
    std::vector<engine::Ref<UIBase>> panelStack;
    /// The panel most recently shown through either ShowPanel.
    UIType curType = MAINPANEL;

    /// The manager; made on first use on a new object "UIManager" (with its canvas) that survives
    /// scene loads. A manager placed in a scene registers itself when it is created.
    static UIManager* Instance();

    /// Stores itself as the instance, keeps its object across scene loads, makes sure it carries
    /// the canvas panels are drawn on.
    void Awake() override;
    /// The back key.
    void Update() override;

    /// The canvas the panels are made under (added to the manager's object when it has none).
    engine::Canvas* canvas();

    /// Shows a panel (made on first use): pushes the main panel, OnShow(aimation), RefreshUI, puts
    /// the user-data bar back (sibling index 15, scale one), records curType, then shows the banner
    /// once a first run has ended. The panel, owned by the manager; null when it cannot be made.
    UIBase* ShowPanel(UIType type, bool aimation);
    /// Shows a panel opened from another one: RefreshUI first (while a hidden panel is still
    /// inactive), pushes the main panel, records `lastPanelType` and `resetGame` on it, shows it
    /// animated, puts the user-data bar back and records curType; no banner. Null when it cannot
    /// be made.
    UIBase* ShowPanel(UIType type, bool resetGame, UIType lastPanelType);
    /// Hides a shown panel: the user-data bar by scale only (it stays active), the main panel by
    /// popping its stack (and resuming the showing below); nothing for a panel not shown.
    void HidePanel(UIType type, bool aimation);
    /// True only when the panel has been made and its object is active.
    bool IsActive(UIType panel) const;
    /// OnHide(aimation) on every made panel, in identifier order.
    void HideAllPanel(bool aimation);
    /// OnPause() / OnResume() on the panel when it has been made.
    void PausePanel(UIType panel);
    void ResumePanel(UIType panel);
    /// Whether the back key closes the panel: only the main panel.
    bool IsCloseByBack(UIType panel) const { return panel == MAINPANEL; }
    /// Whether the panel stays on screen whatever is shown: none does.
    bool IsAlwaysPanel(UIType) const { return false; }
    /// The made panels.
    const std::map<UIType, engine::Ref<UIBase>>& PanelDict() const { return panelDict; }
    /// A toast with `str` (TipsEff::ShowTipsPanel); `time` is not used, a toast always lasts
    /// about 1.5 s.
    void ShowTip(const std::string& str, float time);

private:
    /// The panel of `type`, made from its template when there is none yet; null when it cannot be.
    UIBase* GetOrCreatePanel(UIType type, bool logShow);
    UIBase* Panel(UIType type) const;
    void RaiseUserDataBar();
    /// The first rule of the back key that matches.
    void OnBackKey();
    /// Hides `type` (animated) and tells the main panel to look at its achievement mark again.
    void HideAndPostAchieveHide(UIType type);
};

}  // namespace game
