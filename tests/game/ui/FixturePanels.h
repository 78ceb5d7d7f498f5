#pragma once
// Plain panels for the tests of code that asks the panel manager for panels whose templates the
// resources folder may not hold (the end-of-run panels): each is made as the manager makes a panel
// from its template (below the manager's canvas, named after the panel, inactive until shown) and
// entered as made, so the manager shows, hides and reports it like the real one.

#include <initializer_list>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"

namespace ui_fixture {

inline game::UIBase* AddFixturePanel(game::UIManager::UIType type) {
    game::UIManager* ui = game::UIManager::Instance();
    engine::GameObject* go = engine::GameObject::Create(ui->UInames[type], ui->canvas()->transform());
    go->AddComponent<engine::RectTransform>();
    go->SetActive(false);
    auto* panel = go->AddComponent<game::UIBase>();
    ui->panelDict[type] = panel;
    return panel;
}

inline void AddFixturePanels(std::initializer_list<game::UIManager::UIType> types) {
    for (game::UIManager::UIType type : types) AddFixturePanel(type);
}

}  // namespace ui_fixture
