/*
 * Creates panels on demand, shows and hides them, and routes the back key. Both ShowPanel
 * overloads fetch the panel through GetOrCreatePanel, which caches it in panelDict, then run its
 * handlers, put the user-data bar back in place and record curType. HidePanel treats the bar and
 * the main panel specially, and only the main panel uses panelStack. Update polls for Escape and
 * passes it to OnBackKey, which applies the first rule that fits.
 */
#include "game/ui/UIManager.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"
#include "game/events/GameEvents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/ui/BackKeyPanels.h"
#include "game/ui/TipsEff.h"
#include "game/ui/UIBase.h"

namespace game {
namespace {

engine::Ref<UIManager> s_instance;

}  // namespace

UIManager* UIManager::Instance() {
    if (UIManager* existing = s_instance.get()) return existing;
    engine::GameObject* go = engine::GameObject::Create("UIManager");
    UIManager* manager = go->AddComponent<UIManager>();
    s_instance = manager;
    engine::Object::DontDestroyOnLoad(go);
    return manager;
}

void UIManager::Awake() {
    s_instance = this;
    engine::Object::DontDestroyOnLoad(gameObject());
    canvas();
}

engine::Canvas* UIManager::canvas() {
    if (auto* existing = GetComponent<engine::Canvas>()) return existing;
    if (!GetComponent<engine::RectTransform>()) gameObject()->AddComponent<engine::RectTransform>();
    return gameObject()->AddComponent<engine::Canvas>();
}

// Null both for a panel never made and for one whose reference has come up empty; GetOrCreatePanel
// then makes it anew.
UIBase* UIManager::Panel(UIType type) const {
    auto it = panelDict.find(type);
    return it == panelDict.end() ? nullptr : it->second.get();
}

UIBase* UIManager::GetOrCreatePanel(UIType type, bool logShow) {
    if (UIBase* existing = Panel(type)) return existing;
    // The identifier indexes UInames below, so only 0 to 18 may pass.
    if (type < 0 || type >= kUITypeCount) {
        engine::Debug::LogError("UIManager: no panel with identifier " + std::to_string(static_cast<int>(type)));
        return nullptr;
    }
    const std::string& name = UInames[type];
    // The name is both folder and file: SETPANEL gives "UIPanel/SetPanel/SetPanel".
    const std::string path = std::string(uiPath) + name + "/" + name;
    if (logShow) engine::Debug::Log("显示:" + path);

    std::string error;
    engine::GameObject* tmpl = engine::Resources::Load<engine::GameObject>(path, &error);
    if (!tmpl) {
        engine::Debug::LogError("UIManager: no panel template " + path + (error.empty() ? "" : " (" + error + ")"));
        return nullptr;
    }
    // Panels are drawn by the manager's canvas: they are made below it.
    engine::GameObject* copy = engine::Instantiate(tmpl, canvas()->transform());
    UIBase* panel = copy ? copy->GetComponent<UIBase>() : nullptr;
    if (!panel) {
        engine::Debug::LogError("UIManager: the panel template " + path + " has no UIBase on its top object");
        if (copy) engine::Object::Destroy(copy);
        return nullptr;
    }
    // Stored only once a UIBase has been found, so a failed attempt leaves no entry and the next
    // call tries again.
    panelDict[type] = panel;
    return panel;
}

void UIManager::RaiseUserDataBar() {
    UIBase* bar = Panel(USERDATAPANEL);
    if (!bar) return;
    // Showing can add or move siblings, so the index is set again each time; the scale of one
    // undoes the zero scale that HidePanel gives the bar.
    bar->transform()->SetSiblingIndex(kUserDataBarSiblingIndex);
    bar->transform()->set_localScale(engine::Vector3::one());
}

UIBase* UIManager::ShowPanel(UIType type, bool aimation) {
    UIBase* panel = GetOrCreatePanel(type, false);
    if (!panel) return nullptr;
    // Each showing adds an entry, so the same panel can be on the stack more than once; HidePanel
    // takes off one per hide.
    if (type == MAINPANEL) panelStack.push_back(panel);
    panel->OnShow(aimation);
    panel->RefreshUI();
    RaiseUserDataBar();
    // Written after OnShow, so the panel's own handlers still see the type recorded before this
    // showing.
    curType = type;
    if (AdmobManager* ads = AdmobManager::GetInstance(); ads && PlayerLocalData::ModifIsProtocol(false))
        ads->ShowBanner();
    return panel;
}

UIBase* UIManager::ShowPanel(UIType type, bool resetGame, UIType lastPanelType) {
    UIBase* panel = GetOrCreatePanel(type, true);
    if (!panel) return nullptr;
    panel->RefreshUI();
    if (type == MAINPANEL) panelStack.push_back(panel);
    // Both values must be set before OnShow, whose enable handlers may read them. RefreshUI has
    // already run and saw the values of the previous showing.
    panel->LastPanelType = lastPanelType;
    panel->ResetGame = resetGame;
    panel->OnShow(true);
    RaiseUserDataBar();
    curType = type;
    return panel;
}

void UIManager::HidePanel(UIType type, bool aimation) {
    // Past this test the panel is known to exist, so the pointer below needs no null check.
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
    panelStack.pop_back();
    // The entry below is told to resume only after the hidden showing has left the stack.
    if (!panelStack.empty())
        if (UIBase* top = panelStack.back().get()) top->OnResume();
}

bool UIManager::IsActive(UIType panel) const {
    UIBase* p = Panel(panel);
    return p && p->gameObject()->activeSelf();
}

void UIManager::HideAllPanel(bool aimation) {
    // A panel's hide handlers may show or hide others: walk a copy of the made panels.
    std::vector<engine::Ref<UIBase>> made;
    // OnHide is called directly, past the rules of HidePanel: panelStack and curType stay as they
    // are, and panels that are already inactive are called too.
    for (const auto& [type, panel] : panelDict) made.push_back(panel);
    for (const engine::Ref<UIBase>& panel : made)
        if (UIBase* p = panel.get()) p->OnHide(aimation);
}

void UIManager::PausePanel(UIType panel) {
    if (UIBase* p = Panel(panel)) p->OnPause();
}

void UIManager::ResumePanel(UIType panel) {
    if (UIBase* p = Panel(panel)) p->OnResume();
}

void UIManager::ShowTip(const std::string& str, float) { TipsEff::Instance()->ShowTipsPanel(str); }

void UIManager::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) OnBackKey();
}

void UIManager::HideAndPostAchieveHide(UIType type) {
    HidePanel(type, true);
    // Sent after the hide, so a listener runs when the panel's OnHide is done.
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, this, false);
}

void UIManager::OnBackKey() {
    GameManager* game = GameManager::Instance();

    // The order of the rules is their priority: one press is spent on the first match, and each
    // handled case returns.
    if (IsActive(EXITPANEL)) {
        HidePanel(EXITPANEL, true);
        ShowPanel(MAINPANEL, true);
        return;
    }
    const bool diamonds = IsActive(DIAMONDPANEL), energy = IsActive(POWERPANEL);
    if (diamonds && energy) {
        // The one drawn above the other (opened from it) closes.
        const bool diamondsOnTop =
            Panel(DIAMONDPANEL)->transform()->GetSiblingIndex() > Panel(POWERPANEL)->transform()->GetSiblingIndex();
        // A higher sibling index is drawn later: with the diamond shop at 14 and the energy shop
        // at 13, the diamond shop closes and the other stays for the next press.
        HideAndPostAchieveHide(diamondsOnTop ? DIAMONDPANEL : POWERPANEL);
        return;
    }
    if (diamonds || energy) {
        HideAndPostAchieveHide(diamonds ? DIAMONDPANEL : POWERPANEL);
        return;
    }
    if (IsActive(ACHIECEPANEL)) {
        HideAndPostAchieveHide(ACHIECEPANEL);
        return;
    }
    // While the wheel spins this rule does not match, and the rules below decide what the press
    // does.
    if (IsActive(DIALPANEL) && !game->IsDialing) {
        // The wheel closes itself (its map-unlock view first); a panel without its own close is hidden.
        if (auto* wheel = dynamic_cast<OwnClosePanel*>(Panel(DIALPANEL))) wheel->HidePanel();
        else HidePanel(DIALPANEL, true);
        return;
    }
    if (IsActive(SETPANEL)) {
        UIBase* settings = Panel(SETPANEL);
        auto* pages = dynamic_cast<SubPagePanel*>(settings);
        // Stays null for a settings panel without a sub-page, which then closes as a whole.
        engine::GameObject* page = pages ? pages->SubPage() : nullptr;
        if (page && page->activeSelf()) {
            page->SetActive(false);
            // The root is hidden while the sub-page stands in for it, so closing the page alone
            // would leave the panel blank.
            if (engine::Transform* root = settings->root.get()) root->gameObject()->SetActive(true);
        } else {
            HidePanel(SETPANEL, true);
            ShowPanel(MAINPANEL, true);
        }
        return;
    }
    if (IsActive(SKINPANEL)) {
        HideAndPostAchieveHide(SKINPANEL);
        return;
    }
    if (game->IsUnlockLeveling) {
        // Clearing the flag is all this press does; no panel is closed.
        game->IsUnlockLeveling = false;
        return;
    }
    // The exit dialog is offered only over the main panel, and not while a sign-in or notice panel
    // is open or a revive is under way.
    if (IsActive(SIGNPANEL) || IsActive(NORICEPANEL) || !IsActive(MAINPANEL) || game->IsRevive) return;

    auto* hand = dynamic_cast<GuideHandPanel*>(Panel(MAINPANEL));
    // curType is passed by value before ShowPanel overwrites it with EXITPANEL, so the dialog
    // records the panel shown before it.
    if (hand && hand->IsHandShowing()) hand->CloseHandNode();
    else ShowPanel(EXITPANEL, false, curType);
}

CADENZO_COMPONENT(UIManager, "UIManager") {}

}  // namespace game
