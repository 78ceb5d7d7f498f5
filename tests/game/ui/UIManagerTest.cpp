// The panel manager's surface: panels made once from their templates below the manager's canvas,
// the order of calls of both shows and of the hide, the main-panel stack, the user-data bar's
// place and scale, hiding, pausing and resuming every panel, and a template that is missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "game/gameplay/AudioManager.h"

namespace ui_panel_test {
namespace {

using game::UIBase;
using game::UIManager;
using Strings = std::vector<std::string>;

// Shows and hides panels through the manager and compares the calls they receive with an expected
// list, order included. Calls() is the shared log, and Take empties it as it returns it, so a test
// calls Take just before the step it checks to discard earlier entries. Beside the log, the tests
// read the manager's own state, such as panelStack, curType and PanelDict, and the scale and
// sibling index of objects below its canvas. A few tests also write that state directly to set up
// a case.
class UIManagerTest : public PanelTest {
protected:
    /// The recorded calls since the last Take.
    Strings Take() {
        Strings out;
        out.swap(Calls());
        return out;
    }
};

TEST_F(UIManagerTest, APanelIsMadeOnceBelowTheManagersCanvas) {
    UIManager* manager = ui();
    EXPECT_EQ(manager->gameObject()->name(), "UIManager");
    engine::Canvas* canvas = manager->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr) << "the manager's object carries the canvas";
    EXPECT_EQ(manager->canvas(), canvas);
    EXPECT_FALSE(manager->IsActive(UIManager::SKINPANEL)) << "never made";

    UIBase* skin = manager->ShowPanel(UIManager::SKINPANEL, false);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->gameObject()->name(), "SkinPanel");
    EXPECT_EQ(skin->transform()->parent(), canvas->transform());
    EXPECT_TRUE(manager->IsActive(UIManager::SKINPANEL));
    EXPECT_EQ(manager->PanelDict().size(), 1u);
    manager->HidePanel(UIManager::SKINPANEL, true);
    EXPECT_FALSE(manager->IsActive(UIManager::SKINPANEL));
    // Uses the three-argument overload, so the reuse is checked across both shows. The same
    // pointer must come back, and the dictionary and the canvas must not gain an entry.
    EXPECT_EQ(manager->ShowPanel(UIManager::SKINPANEL, true, UIManager::MAINPANEL), skin) << "made once, shown again";
    EXPECT_EQ(manager->PanelDict().size(), 1u);
    EXPECT_EQ(manager->canvas()->transform()->childCount(), 1);
}

TEST_F(UIManagerTest, TheTwoShowsCallThePanelInTheirOwnOrder) {
    // Switched on before the show because the test later looks for the popIn clip in audioDict.
    game::AudioManager::Instance()->turnSound = true;
    // The plain show: OnShow (activating the panel, its enable handler inside), then RefreshUI.
    UIBase* main = ui()->ShowPanel(UIManager::MAINPANEL, false);
    ASSERT_NE(main, nullptr);
    // This show names no return panel, so last=1 and reset=0 are values the panel held before the
    // call. OnEnable is logged after OnShow because it runs inside it.
    EXPECT_EQ(Take(),
              (Strings{"MainPanel.OnShow(0) last=1 reset=0", "MainPanel.OnEnable", "MainPanel.RefreshUI active=1"}));
    EXPECT_EQ(ui()->curType, UIManager::MAINPANEL);
    EXPECT_TRUE(game::AudioManager::Instance()->audioDict.count("popIn"));

    // The show from another panel: RefreshUI while the panel is still hidden, the return panel and
    // the reset flag recorded before OnShow, always animated.
    UIBase* energy = ui()->ShowPanel(UIManager::POWERPANEL, false);
    ui()->HidePanel(UIManager::POWERPANEL, false);
    Take();
    // In this overload the bool is the reset flag, not the animation switch: true ends up in
    // ResetGame. The last argument is the panel to return to, logged as last=5 for SKINPANEL.
    ASSERT_EQ(ui()->ShowPanel(UIManager::POWERPANEL, true, UIManager::SKINPANEL), energy);
    // RefreshUI comes before OnEnable here, the reverse of the plain show, so a panel's RefreshUI
    // cannot count on its enable handler having run for this showing.
    EXPECT_EQ(Take(),
              (Strings{"PowerPanel.RefreshUI active=0", "PowerPanel.OnShow(1) last=5 reset=1", "PowerPanel.OnEnable"}));
    EXPECT_EQ(energy->LastPanelType, UIManager::SKINPANEL);
    EXPECT_TRUE(energy->ResetGame);
    EXPECT_EQ(ui()->curType, UIManager::POWERPANEL);

    // Showing a panel that is on screen runs it all again.
    ui()->ShowPanel(UIManager::POWERPANEL, true);
    // No OnEnable, since the panel was already active. The plain show also leaves the return panel
    // and the reset flag as the previous show set them, hence last=5 and reset=1 again.
    EXPECT_EQ(Take(), (Strings{"PowerPanel.OnShow(1) last=5 reset=1", "PowerPanel.RefreshUI active=1"}));
}

TEST_F(UIManagerTest, TheShowAnimationGrowsThePanelsRoot) {
    UIBase* exit = ui()->ShowPanel(UIManager::EXITPANEL, true);
    ASSERT_NE(exit, nullptr);
    engine::Transform* root = exit->root.get();
    ASSERT_NE(root, nullptr);
    // The scale is zero as soon as the show returns, before any frame, so the panel does not flash
    // at full size.
    EXPECT_EQ(root->localScale(), engine::Vector3::zero());
    Frames(15);  // 0.25 s of 0.5 s with OutBack: past the middle already
    EXPECT_GT(root->localScale().x, 0.5f);
    // Makes 31 frames in all, about 0.517 s, just past the end of the 0.5 s animation.
    Frames(16);
    EXPECT_NEAR(root->localScale().x, 1.0f, 1e-5f);
    EXPECT_NEAR(root->localScale().z, 1.0f, 1e-5f);

    // Unanimated: the root is left as it is.
    ui()->HidePanel(UIManager::EXITPANEL, true);
    // Half size is neither the start nor the end value of the animation, so any write by the
    // unanimated show would be seen.
    root->set_localScale(engine::Vector3{0.5f, 0.5f, 0.5f});
    ui()->ShowPanel(UIManager::EXITPANEL, false);
    Frames(5);
    EXPECT_EQ(root->localScale(), (engine::Vector3{0.5f, 0.5f, 0.5f}));
}

TEST_F(UIManagerTest, TheMainPanelStack) {
    ui()->ShowPanel(UIManager::MAINPANEL, false);
    Take();
    // The stack held one showing, so this hide pops it and leaves the stack empty.
    ui()->HidePanel(UIManager::MAINPANEL, true);
    EXPECT_EQ(Take(), (Strings{"MainPanel.OnHide(1)"})) << "nothing below to resume";
    EXPECT_TRUE(ui()->panelStack.empty());

    ui()->ShowPanel(UIManager::MAINPANEL, false);
    // Pushes the same panel a second time; the stack holds showings, not distinct panels.
    ui()->ShowPanel(UIManager::MAINPANEL, true, UIManager::SETPANEL);
    EXPECT_EQ(ui()->panelStack.size(), 2u) << "every showing is pushed, also when on screen";
    ui()->ShowPanel(UIManager::SKINPANEL, false);
    EXPECT_EQ(ui()->panelStack.size(), 2u) << "only the main panel is pushed";
    Take();

    ui()->HidePanel(UIManager::MAINPANEL, true);
    // Both entries are the same main panel, so it gets OnHide and then OnResume. The resume does
    // not activate it again, as the next check shows.
    EXPECT_EQ(Take(), (Strings{"MainPanel.OnHide(1)", "MainPanel.OnResume"})) << "the showing below resumes";
    EXPECT_FALSE(ui()->IsActive(UIManager::MAINPANEL));
    EXPECT_EQ(ui()->panelStack.size(), 1u);
    // The panel is inactive although one entry is left. The hide returns early without popping, so
    // stack size and visibility can differ.
    ui()->HidePanel(UIManager::MAINPANEL, true);
    EXPECT_EQ(ui()->panelStack.size(), 1u) << "an inactive main panel is not hidden again";
    EXPECT_TRUE(Take().empty());

    ui()->ShowPanel(UIManager::MAINPANEL, false);
    // Emptied by hand to get an active main panel with no entry, a state that ShowPanel itself
    // does not produce.
    ui()->panelStack.clear();
    Take();
    ui()->HidePanel(UIManager::MAINPANEL, true);
    EXPECT_TRUE(ui()->IsActive(UIManager::MAINPANEL)) << "with an empty stack the main panel stays";
    EXPECT_TRUE(Take().empty());
}

TEST_F(UIManagerTest, TheUserDataBarIsHiddenByScaleAndPutBackAtIndex15ByEveryShow) {
    engine::Transform* layer = ui()->canvas()->transform();
    // Twenty fillers make index 15 differ from the last place: the bar joins as child 21, which
    // would be index 20 without the move.
    for (int i = 0; i < 20; ++i) engine::GameObject::Create("Filler" + std::to_string(i), layer);

    UIBase* bar = ui()->ShowPanel(UIManager::USERDATAPANEL, false, UIManager::MAINPANEL);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->transform()->GetSiblingIndex(), 15);
    EXPECT_EQ(ui()->curType, UIManager::USERDATAPANEL);
    Take();

    // For this panel, hiding means scale zero. The object stays active, so IsActive cannot tell
    // whether the bar can be seen.
    ui()->HidePanel(UIManager::USERDATAPANEL, true);
    EXPECT_TRUE(Take().empty()) << "no OnHide: the bar stays active";
    EXPECT_TRUE(ui()->IsActive(UIManager::USERDATAPANEL));
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::zero());

    // Moves the bar away from index 15, so that finding it there again proves the next show put it
    // back.
    bar->transform()->SetAsLastSibling();
    ui()->ShowPanel(UIManager::REVIVEPANEL, true);
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::one());
    EXPECT_EQ(bar->transform()->GetSiblingIndex(), 15);

    // A panel hiding the bar in its enable handler (inside OnShow) sees it put back by the same show,
    // by either overload.
    ui()->ShowPanel(UIManager::SKINPANEL, false);
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::one());
    ui()->HidePanel(UIManager::SKINPANEL, false);
    ui()->ShowPanel(UIManager::SKINPANEL, false, UIManager::MAINPANEL);
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::one());
    // Hidden after the show returned, it stays hidden.
    ui()->HidePanel(UIManager::USERDATAPANEL, false);
    // Lets a few frames pass to prove that restoring the bar belongs to a show and is not repeated
    // every frame.
    Frames(3);
    EXPECT_EQ(bar->transform()->localScale(), engine::Vector3::zero());
}

TEST_F(UIManagerTest, HideAllPauseAndResumeReachEveryMadePanel) {
    game::AudioManager::Instance()->turnSound = true;
    // The panels are shown in an order other than their identifiers (skin before main, the bar
    // before diamond), so the order checked below cannot come from the order of showing.
    ui()->ShowPanel(UIManager::SKINPANEL, false);
    ui()->ShowPanel(UIManager::MAINPANEL, false);
    ui()->ShowPanel(UIManager::USERDATAPANEL, false);
    ui()->ShowPanel(UIManager::DIAMONDPANEL, false);
    // Hidden ahead of time to show that HideAllPanel calls OnHide on an inactive panel as well.
    ui()->HidePanel(UIManager::DIAMONDPANEL, false);
    Take();

    // Unlike HidePanel, this calls OnHide on the user-data bar too, and the bar really becomes
    // inactive. It also leaves the main panel's entry on the stack.
    ui()->HideAllPanel(true);
    EXPECT_EQ(Take(), (Strings{"MainPanel.OnHide(1)", "SkinPanel.OnHide(1)", "DiamondPanel.OnHide(1)",
                               "UserDataPanel.OnHide(1)"}))
        << "every made panel, hidden ones too, in identifier order";
    for (auto type : {UIManager::MAINPANEL, UIManager::SKINPANEL, UIManager::USERDATAPANEL})
        EXPECT_FALSE(ui()->IsActive(type)) << type;
    EXPECT_EQ(ui()->panelStack.size(), 1u) << "the stack is the hide's business";
    EXPECT_TRUE(game::AudioManager::Instance()->audioDict.count("popOut"));

    // Both panels are inactive by now, yet the calls still reach them: pausing and resuming depend
    // on a panel having been made, not on its being shown.
    ui()->PausePanel(UIManager::SKINPANEL);
    ui()->ResumePanel(UIManager::MAINPANEL);
    ui()->PausePanel(UIManager::ACHIECEPANEL);   // never made
    ui()->ResumePanel(UIManager::ACHIECEPANEL);  // never made
    EXPECT_EQ(Take(), (Strings{"SkinPanel.OnPause", "MainPanel.OnResume"}));
    // Pausing or resuming a panel that was never made must not leave an empty entry in the
    // dictionary.
    EXPECT_FALSE(ui()->PanelDict().count(UIManager::ACHIECEPANEL));

    // Goes through every identifier from 0 to kUITypeCount - 1, so a newly added panel type is
    // held to the same answers until this loop is changed.
    for (int t = 0; t < UIManager::kUITypeCount; ++t) {
        auto type = static_cast<UIManager::UIType>(t);
        EXPECT_EQ(ui()->IsCloseByBack(type), type == UIManager::MAINPANEL) << t;
        EXPECT_FALSE(ui()->IsAlwaysPanel(type)) << t;
    }
}

TEST_F(UIManagerTest, APanelThatCannotBeMadeIsAnErrorAndNull) {
    // One row per failure: fromPanel picks the overload, and error is a piece of text that at
    // least one logged error must contain.
    struct Case {
        const char* what;
        UIManager::UIType type;
        bool fromPanel;
        const char* error;
    };
    const Case cases[] = {
        {"no template", UIManager::GUIDEPANEL, false, "no panel template UIPanel/GuidePanel/GuidePanel"},
        {"no template, shown from a panel", UIManager::CHECKNETPANEL, true,
         "no panel template UIPanel/CheckNetPanel/CheckNetPanel"},
        {"a template without a panel", UIManager::WAITPANEL, false,
         "the panel template UIPanel/WaitPanel/WaitPanel has no UIBase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors, infos;
        // Sorts messages into two lists by the error flag. The lambda refers to locals of this
        // loop pass, so the listener is removed before the pass ends.
        int id = engine::Debug::AddListener(
            [&](bool isError, std::string_view text) { (isError ? errors : infos).emplace_back(text); });
        // Set to a known panel before each failing show, so that a change made ahead of the
        // failure would be noticed.
        ui()->curType = UIManager::SKINPANEL;
        UIBase* panel =
            c.fromPanel ? ui()->ShowPanel(c.type, false, UIManager::MAINPANEL) : ui()->ShowPanel(c.type, true);
        engine::Debug::RemoveListener(id);
        EXPECT_EQ(panel, nullptr);
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
            return e.find(c.error) != std::string::npos;
        })) << (errors.empty() ? "no error" : errors.front());
        // Builds the path from the panel's name twice, as in UIPanel/CheckNetPanel/CheckNetPanel.
        // The show from a panel logs this line once even though it then fails; the plain show does
        // not log it.
        const std::string shown = "显示:UIPanel/" + ui()->UInames[c.type] + "/" + ui()->UInames[c.type];
        EXPECT_EQ(std::count(infos.begin(), infos.end(), shown), c.fromPanel ? 1 : 0);
        EXPECT_FALSE(ui()->PanelDict().count(c.type));
        EXPECT_FALSE(ui()->IsActive(c.type));
        EXPECT_EQ(ui()->curType, UIManager::SKINPANEL) << "nothing was shown";
        // Hiding a panel that could not be made must do nothing, so callers need not check the
        // result of the show first.
        ui()->HidePanel(c.type, true);  // nothing to hide
    }
    // Runs a frame before counting, so that any removal put off until the frame has taken place.
    // The template without a UIBase is the case that could leave an object behind.
    Frame();
    EXPECT_EQ(ui()->canvas()->transform()->childCount(), 0) << "nothing is left behind";
}

}  // namespace
}  // namespace ui_panel_test
