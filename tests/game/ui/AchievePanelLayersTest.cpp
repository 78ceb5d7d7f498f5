// The achievements among the panel manager's other panels, from the built templates: the shops its
// counters open and the energy bar are drawn above it, also when many panels were made before it.

#include <gtest/gtest.h>

#include <string>

#include "PanelFixture.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiAutomation.h"
#include "game/toolkit/tools/Loom.h"
#include "game/ui/UIManager.h"
#include "game/ui/panels/PanelComponents.h"

namespace ui_panel_test {
namespace {

using game::UIManager;

class AchievePanelLayersTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        engine::Resources::SetRoot(CADENZO_BUILD_DIR "/resources");
        engine::ComponentRegistry::AddRegistrations(&game::RegisterPanelComponents);
        engine::Application::SetPlaying(true);
        game::Loom::initialized = false;
    }
    void TearDown() override {
        PanelTest::TearDown();
        game::Loom::initialized = false;
    }
};

TEST_F(AchievePanelLayersTest, TheShopsItOpensAndTheEnergyBarDrawAboveIt) {
    for (int before : {0, 17}) {  // none or many of the manager's children made before it
        SCOPED_TRACE(std::to_string(before) + " children before");
        TearDown();
        SetUp();
        ASSERT_NE(ui()->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::MAINPANEL), nullptr);  // made first
        for (int i = 0; i < before; ++i)
            engine::GameObject::Create("made before " + std::to_string(i), ui()->transform());
        ASSERT_NE(ui()->ShowPanel(UIManager::ACHIECEPANEL, false, UIManager::MAINPANEL), nullptr);
        Frames(40);
        std::string error;
        EXPECT_TRUE(engine::UiAutomation::Click("UserDataPanel/root/PowerBox/power", &error)) << error;
        Frames(40);
        EXPECT_TRUE(ui()->IsActive(UIManager::POWERPANEL));
        EXPECT_TRUE(engine::UiAutomation::Click("PowerPanel/root/CloseBtn", &error)) << error;
        Frames(3);
        ASSERT_TRUE(engine::UiAutomation::Click("AchievePanel/diamond", &error)) << error;
        Frames(40);
        EXPECT_TRUE(ui()->IsActive(UIManager::DIAMONDPANEL));
        EXPECT_TRUE(engine::UiAutomation::Click("DiamondPanel/root/CloseBtn", &error)) << error;
        Frames(3);
        EXPECT_FALSE(ui()->IsActive(UIManager::DIAMONDPANEL));
        EXPECT_TRUE(ui()->IsActive(UIManager::ACHIECEPANEL));
    }
}

}  // namespace
}  // namespace ui_panel_test
