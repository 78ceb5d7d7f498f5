#pragma once
// The panel manager's tests: a fresh engine, preferences store and player record per test, the
// resources folder set to the tests' own panel templates (data/UIPanel/<Name>/<Name>), and panel
// classes that write every call the manager makes on them to one list, in order. The wheel, the
// settings and the main panel's fixtures have the parts the back key asks for (a map view, a
// "more" page, a guide hand).

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "game/ui/BackKeyPanels.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace ui_panel_test {

/// Every recorded call, "<panel>.<call>", oldest first.
std::vector<std::string>& Calls();

class RecordingPanel : public game::UIBase {
public:
    /// Hides the user-data bar in its enable handler (as panels drawn without the bar do).
    bool hideBarOnEnable = false;

    void OnEnable() override;
    void OnShow(bool animation) override;
    void OnHide(bool animation) override;
    void OnPause() override;
    void OnResume() override;
    void RefreshUI() override;

protected:
    void Record(const std::string& call) const;
};

class FixtureMainPanel : public RecordingPanel, public game::GuideHandPanel {
public:
    engine::Ref<engine::GameObject> HandNode;
    bool IsHandShowing() const override { return HandNode && HandNode->activeSelf(); }
    void CloseHandNode() override;
};

class FixtureDialPanel : public RecordingPanel, public game::OwnClosePanel {
public:
    engine::Ref<engine::GameObject> mapView;
    /// Closes the map view when it is open, then the panel.
    void HidePanel() override;
};

class FixtureSetPanel : public RecordingPanel, public game::SubPagePanel {
public:
    engine::Ref<engine::GameObject> moreNode;
    engine::GameObject* SubPage() const override { return moreNode.get(); }
};

/// The fixture panel classes, for the component registry.
void RegisterFixturePanels(engine::ComponentRegistry& registry);

class PanelTest : public testing_support::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The folder of the tests' panel templates.
    static std::string FixtureResources();

    game::UIManager* ui() { return game::UIManager::Instance(); }
    /// The made panel of `type` (null when not made).
    game::UIBase* Made(game::UIManager::UIType type) {
        auto it = ui()->PanelDict().find(type);
        return it == ui()->PanelDict().end() ? nullptr : it->second.get();
    }

    testing_support::TempDir dir;

private:
    std::string oldRoot_;
};

}  // namespace ui_panel_test
