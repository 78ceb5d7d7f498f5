#pragma once
// The base of every panel: a component on the panel's top object, shown and hidden only by the
// panel manager (panels close themselves through UIManager::HidePanel, never by deactivating).

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ui/UIManager.h"

namespace game {

class UIBase : public engine::MonoBehaviour {
public:
    /// The panel's visual body: what the show animation scales (or animates with a "show" state).
    engine::Ref<engine::Transform> root;
    /// Editor data; no behaviour reads it.
    engine::Ref<engine::Transform> bgform;
    /// Editor data; no behaviour reads it.
    engine::Ref<engine::CanvasGroup> canvasGroup;
    /// Editor data; no behaviour reads it.
    std::vector<engine::Ref<engine::GameObject>> objs3D;
    /// One-shot request, set by the three-argument ShowPanel, that the main panel reset the run view.
    bool ResetGame = false;
    /// The panel to go back to.
    UIManager::UIType LastPanelType = UIManager::MAINPANEL;

    /// Editor data; no behaviour reads it.
    int PanelID() const { return panelID_; }
    void set_PanelID(int value) { panelID_ = value; }

    /// Activates the panel (its enable handlers run inside), plays "popIn" and, with `animation`,
    /// plays `root`'s "show" state or grows `root` from scale 0 to 1 over 0.5 s (OutBack).
    virtual void OnShow(bool animation);
    /// Plays "popOut" and deactivates the panel; hiding is never animated here.
    virtual void OnHide(bool animation);
    virtual void OnPause() {}
    virtual void OnResume() {}
    /// Redraws the panel's counts and texts.
    virtual void RefreshUI() {}

private:
    int panelID_ = 0;
};

/// The base's template fields, for a panel class's own registration body:
/// `CADENZO_COMPONENT(SetPanel, "SetPanel") { DescribeUIBaseFields(field); field("moreNode", ...); }`.
template <class T> void DescribeUIBaseFields(engine::FieldTable<T>& field) {
    field("root", &UIBase::root);
    field("bgform", &UIBase::bgform);
    field("canvasGroup", &UIBase::canvasGroup);
    field("objs3D", &UIBase::objs3D);
    field("ResetGame", &UIBase::ResetGame);
    field("LastPanelType", &UIBase::LastPanelType);
    field("PanelID", &UIBase::PanelID, &UIBase::set_PanelID);
}

}  // namespace game
