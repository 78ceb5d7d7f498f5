/*
 * Builds each panel from its template when it is first asked for, keeps it in panelDict by type,
 * and reuses it after hiding. Both ShowPanel overloads get the panel from GetOrCreatePanel, call
 * its RefreshUI and OnShow, raise the user data bar and record the type in curType. The main panel
 * is also pushed on panelStack when shown and popped by HidePanel.
 */
#include "game/ui/UIManager.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/ui/UIBase.h"

namespace game {
namespace {
engine::Ref<UIManager> s_instance;
}

UIManager* UIManager::Instance() {
    if (UIManager* existing = s_instance.get()) return existing;
    engine::GameObject* go = engine::GameObject::Create("UIManager");
    UIManager* manager = go->AddComponent<UIManager>();
    s_instance = manager;
    engine::Object::DontDestroyOnLoad(go);
    return manager;
}

// A manager that Instance did not create registers itself here, so later Instance calls return it
// instead of making another.
void UIManager::Awake() {
    s_instance = this;
    engine::Object::DontDestroyOnLoad(gameObject());
}

UIBase* UIManager::Panel(UIType type) const {
    auto it = panelDict.find(type);
    return it == panelDict.end() ? nullptr : it->second.get();
}

UIBase* UIManager::GetOrCreatePanel(UIType type, bool logShow) {
    // An entry whose reference reads null counts as missing: the panel is built again and the
    // entry overwritten.
    if (UIBase* existing = Panel(type)) return existing;
    // Keeps the index into UInames below in range.
    if (type < 0 || type >= kUITypeCount) {
        engine::Debug::LogError("UIManager: no panel with identifier " + std::to_string(static_cast<int>(type)));
        return nullptr;
    }
    const std::string& name = UInames[type];
    // A template lies in a folder of its own name: a panel named "A" is loaded from uiPath
    // followed by "A/A".
    const std::string path = std::string(uiPath) + name + "/" + name;
    if (logShow) engine::Debug::Log("显示:" + path);

    UIBase* panel = nullptr;
    std::string error;
    if (engine::GameObject* tmpl = engine::Resources::Load<engine::GameObject>(path, &error)) {
        engine::GameObject* copy = engine::Instantiate(tmpl, transform());
        panel = copy ? copy->GetComponent<UIBase>() : nullptr;
        if (!panel) {
            engine::Debug::LogError("UIManager: the panel template " + path + " has no UIBase on its top object");
            if (copy) engine::Object::Destroy(copy);
        }
    } else {
        engine::Debug::LogError("UIManager: no panel template " + path + (error.empty() ? "" : " (" + error + ")") +
                                "; an empty stand-in records the panel");
    }
    if (!panel) {
        // An empty, inactive object with a plain panel base: nothing to draw, but the panel's
        // showing and hiding (and IsActive) behave as with its template.
        engine::GameObject* standIn = engine::GameObject::Create(name, transform());
        standIn->SetActive(false);
        panel = standIn->AddComponent<UIBase>();
    }
    panelDict[type] = panel;
    return panel;
}

// Runs after each showing. The scale of one also undoes the zero scale by which HidePanel hides
// the bar; until the bar has been created there is nothing to do.
void UIManager::RaiseUserDataBar() {
    UIBase* bar = Panel(USERDATAPANEL);
    if (!bar) return;
    bar->transform()->SetSiblingIndex(15);
    bar->transform()->set_localScale(engine::Vector3::one());
}

UIBase* UIManager::ShowPanel(UIType type, bool aimation) {
    UIBase* panel = GetOrCreatePanel(type, false);
    if (!panel) return nullptr;
    if (type == MAINPANEL) panelStack.push_back(panel);
    panel->OnShow(aimation);
    panel->RefreshUI();
    RaiseUserDataBar();
    curType = type;
    return panel;
}

// RefreshUI runs before the two request fields are set and so sees their old values, whereas the
// other overload refreshes after OnShow.
UIBase* UIManager::ShowPanel(UIType type, bool resetGame, UIType lastPanelType) {
    UIBase* panel = GetOrCreatePanel(type, true);
    if (!panel) return nullptr;
    panel->RefreshUI();
    if (type == MAINPANEL) panelStack.push_back(panel);
    // Both fields must be in place before OnShow, since activating the panel runs its enable
    // handlers, which may read them.
    panel->LastPanelType = lastPanelType;
    panel->ResetGame = resetGame;
    panel->OnShow(true);
    RaiseUserDataBar();
    curType = type;
    return panel;
}

void UIManager::HidePanel(UIType type, bool aimation) {
    // A panel that was never created or is already inactive is left alone, so a repeated hide
    // plays no sound and pops nothing.
    if (!IsActive(type)) return;
    UIBase* panel = Panel(type);
    if (type == USERDATAPANEL) {
        // Hidden by scale only: its countdowns keep running while it is out of sight.
        panel->transform()->set_localScale(engine::Vector3::zero());
        return;
    }
    if (type != MAINPANEL) {
        panel->OnHide(aimation);
        return;
    }
    if (panelStack.empty()) return;
    panel->OnHide(aimation);
    // The entry now on top is told to resume, unless its reference reads null.
    panelStack.pop_back();
    if (!panelStack.empty())
        if (UIBase* top = panelStack.back().get()) top->OnResume();
}

// Looks at the panel's own active flag, not its parents'. The user data bar still counts as active
// after HidePanel, which only scales it to zero.
bool UIManager::IsActive(UIType panel) const {
    UIBase* p = Panel(panel);
    return p && p->gameObject()->activeSelf();
}

CADENZO_COMPONENT(UIManager, "UIManager") {}

}  // namespace game
