#pragma once
// The panel manager: makes each panel of the game on first use from its template in the resources
// folder ("UIPanel/" + name + "/" + name), shows and hides panels, keeps the user-data bar on screen
// and a stack of main-panel showings. Panels are opened and closed only through it. Survives scene
// loads; main thread only.
//
// A panel whose template is not in the resources is stood in for by an empty object of the panel's
// name with a plain UIBase (an error line names the missing path): it draws nothing, but it is
// shown, hidden and reported by IsActive like the real panel, so a run's end steps and the tests can
// see which panel was asked for.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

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

    /// The manager; made on first use on a new object "UIManager" that survives scene loads.
    static UIManager* Instance();

    void Awake() override;

    /// Shows a panel (made on first use): pushes the main panel, OnShow(aimation), RefreshUI, puts
    /// the user-data bar back on top, records curType. The panel, owned by the manager.
    UIBase* ShowPanel(UIType type, bool aimation);
    /// Shows a panel opened from another one: RefreshUI first, then records `lastPanelType` and
    /// `resetGame` on it and shows it animated.
    UIBase* ShowPanel(UIType type, bool resetGame, UIType lastPanelType);
    /// Hides a shown panel: the user-data bar by scale only, the main panel by popping its stack.
    void HidePanel(UIType type, bool aimation);
    /// True only when the panel has been made and its object is active.
    bool IsActive(UIType panel) const;
    /// The made panels.
    const std::map<UIType, engine::Ref<UIBase>>& PanelDict() const { return panelDict; }

private:
    /// The panel of `type`, made from its template (or a stand-in) when there is none yet.
    UIBase* GetOrCreatePanel(UIType type, bool logShow);
    UIBase* Panel(UIType type) const;
    void RaiseUserDataBar();
};

}  // namespace game
