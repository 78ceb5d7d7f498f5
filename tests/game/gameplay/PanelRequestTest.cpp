// The panel manager as the end-of-run steps use it: a panel whose template is not in the resources
// yet is recorded by a stand-in that shows, hides and answers IsActive like the panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "game/gameplay/AudioManager.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"

namespace gameplay_test {
namespace {

using game::UIBase;
using game::UIManager;

// Requests go to the one UIManager instance, and each test then reads back what they changed: the
// active state, curType, panelStack, the sound entries and the scale of the user data bar. The
// manager keeps state from call to call, so the order of shows and hides inside a test is part of
// what is tested.
class PanelRequestTest : public GameplayTest {};

TEST_F(PanelRequestTest, AMissingTemplateIsLoggedAndAStandInRecordsThePanel) {
    std::vector<std::string> errors;
    // The listener holds errors by reference, so it is removed right after the call under test and
    // before the ASSERT below, which could leave the function early.
    int id = engine::Debug::AddListener([&](bool isError, std::string_view text) {
        if (isError) errors.emplace_back(text);
    });
    UIManager* ui = UIManager::Instance();
    game::AudioManager::Instance()->turnSound = true;
    EXPECT_FALSE(ui->IsActive(UIManager::SUCCEDPANEL)) << "never made";

    UIBase* panel = ui->ShowPanel(UIManager::SUCCEDPANEL, true);
    engine::Debug::RemoveListener(id);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        return e.find("no panel template UIPanel/SuccedPanel/SuccedPanel") != std::string::npos;
    }));
    EXPECT_EQ(panel->gameObject()->name(), "SuccedPanel");
    EXPECT_EQ(panel->transform()->parent(), ui->transform());
    EXPECT_TRUE(ui->IsActive(UIManager::SUCCEDPANEL));
    EXPECT_EQ(ui->curType, UIManager::SUCCEDPANEL);
    EXPECT_TRUE(game::AudioManager::Instance()->audioDict.count("popIn"));
    EXPECT_FALSE(ui->IsActive(UIManager::REVIVEPANEL));

    ui->HidePanel(UIManager::SUCCEDPANEL, true);
    EXPECT_FALSE(ui->IsActive(UIManager::SUCCEDPANEL));
    EXPECT_TRUE(game::AudioManager::Instance()->audioDict.count("popOut"));
    // Comparing the pointer shows that hiding keeps the panel object and that a second show reuses
    // it.
    EXPECT_EQ(ui->ShowPanel(UIManager::SUCCEDPANEL, true), panel) << "made once, shown again";
    EXPECT_TRUE(ui->IsActive(UIManager::SUCCEDPANEL));
}

TEST_F(PanelRequestTest, TheMainPanelStackAndTheUserDataBar) {
    UIManager* ui = UIManager::Instance();
    ui->ShowPanel(UIManager::MAINPANEL, false);
    ui->ShowPanel(UIManager::MAINPANEL, false);
    // Showing the same panel twice stacks two entries. One hide makes the panel inactive and takes
    // off one entry, so the next hide finds it inactive and leaves the other.
    EXPECT_EQ(ui->panelStack.size(), 2u);
    ui->HidePanel(UIManager::MAINPANEL, true);
    EXPECT_FALSE(ui->IsActive(UIManager::MAINPANEL));
    EXPECT_EQ(ui->panelStack.size(), 1u);
    ui->HidePanel(UIManager::MAINPANEL, true);
    EXPECT_EQ(ui->panelStack.size(), 1u) << "an inactive main panel is not hidden again";

    UIBase* bar = ui->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::MAINPANEL);
    EXPECT_EQ(bar->LastPanelType, UIManager::MAINPANEL);
    ui->HidePanel(UIManager::USERDATAPANEL, true);
    EXPECT_TRUE(ui->IsActive(UIManager::USERDATAPANEL)) << "the bar is hidden by scale only";
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::zero());
    ui->ShowPanel(UIManager::REVIVEPANEL, true);
    // Showing a different panel is what brings the bar's scale back from zero to one.
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::one());
}

}  // namespace
}  // namespace gameplay_test
