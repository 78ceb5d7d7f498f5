// The back key (Escape): the first rule that matches, top to bottom, with panels from the tests'
// templates. Each case also sets up what later rules would act on, so acting on a later rule, or
// on two, shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/core/Engine.h"
#include "engine/input/InputInjector.h"
#include "game/events/EventManager.h"
#include "game/gameplay/GameManager.h"

namespace ui_panel_test {
namespace {

using game::GameManager;
using game::UIBase;
using game::UIManager;

// Presses Escape against prepared sets of open panels and checks which rule acted. The first test
// walks a table: each entry gets a reset engine from Fresh, opens panels or sets flags on the game
// manager, sends one tap through Back, then compares panel states, recorded calls and the number
// of achieveHide posts. Fresh has to come before the setup, because it discards the state of the
// entry before. The second test holds the key down over several frames to show that one press acts
// once.
class BackKeyTest : public PanelTest {
protected:
    /// A fresh engine for the next case, with a listener counting achieveHide (false) posts.
    void Fresh() {
        // The reset comes first so that the listener, the manager and the UI below are made in the
        // new engine. The call log and the counter are cleared as well: a count of 1 left by one
        // case would make the next case that expects 1 read 2.
        engine::Engine::Instance().Reset();
        game::EventManager<game::MainSceneEvent, bool>::SetListeners({});
        Calls().clear();
        achieveHides = 0;
        listener = engine::GameObject::Create("Listener");
        game::EventManager<game::MainSceneEvent, bool>::AddListener(
            game::MainSceneEvent::achieveHide, listener->transform(), [this](engine::Component*, bool value) {
                // Posts that carry true are not counted, so a check on achieveHides speaks only
                // about hiding.
                if (!value) ++achieveHides;
            });
        // Both results are dropped. The calls stand after SetListeners, so anything they register
        // is not wiped by it.
        GameManager::Instance();
        ui();
    }
    // The check that follows a tap relies on these frames having run, since input is handled
    // during a frame.
    void Back() {
        engine::InputInjector::TapKey(engine::KeyCode::Escape);
        Frames(2);
    }
    UIBase* Show(UIManager::UIType type) { return ui()->ShowPanel(type, false); }
    bool Active(UIManager::UIType type) { return ui()->IsActive(type); }
    // Compares whole entries, so a call logged with a suffix, such as "ExitPanel.RefreshUI
    // active=0", is found only when the suffix is given too.
    bool Called(const std::string& call) const {
        return std::find(Calls().begin(), Calls().end(), call) != Calls().end();
    }
    // Gives null when the panel has not been made or has no such child. The cases use the result
    // unchecked, so they must show the panel first.
    engine::GameObject* Part(UIManager::UIType type, const char* child) {
        UIBase* panel = Made(type);
        engine::Transform* t = panel ? panel->transform()->Find(child) : nullptr;
        return t ? t->gameObject() : nullptr;
    }

    int achieveHides = 0;
    engine::GameObject* listener = nullptr;
};

TEST_F(BackKeyTest, TheFirstMatchingRuleActs) {
    // The lambdas capture this pointer by reference. The table is built while it is still null,
    // and the loop fills it in before each setup runs; a capture by value would keep the null.
    GameManager* gm = nullptr;
    struct Case {
        const char* rule;
        std::function<void()> setup;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"1: the exit dialog closes and the menu is shown again",
         [&] {
             Show(UIManager::MAINPANEL);
             Show(UIManager::DIAMONDPANEL);
             // Calls the manager directly because Show has no third argument. MAINPANEL given here
             // is the panel the check expects to be current after the dialog closes.
             ui()->ShowPanel(UIManager::EXITPANEL, false, UIManager::MAINPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::EXITPANEL));
             EXPECT_TRUE(Active(UIManager::MAINPANEL));
             EXPECT_EQ(ui()->panelStack.size(), 2u) << "the menu shown again by the plain show";
             EXPECT_EQ(ui()->curType, UIManager::MAINPANEL);
             EXPECT_TRUE(Active(UIManager::DIAMONDPANEL));
             EXPECT_EQ(achieveHides, 0);
         }},
        {"2: of diamonds and energy, the one drawn on top (diamonds) closes",
         [&] {
             Show(UIManager::MAINPANEL);
             Show(UIManager::POWERPANEL);
             // Shown after the energy panel and so drawn above it; the next case swaps the two and
             // expects the other one to close. The achievements, shown last of all, must not win,
             // as their rule comes later.
             Show(UIManager::DIAMONDPANEL);
             Show(UIManager::ACHIECEPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::DIAMONDPANEL));
             EXPECT_TRUE(Active(UIManager::POWERPANEL));
             EXPECT_TRUE(Active(UIManager::ACHIECEPANEL));
             EXPECT_EQ(achieveHides, 1);
         }},
        {"2: of diamonds and energy, the one drawn on top (energy) closes",
         [&] {
             Show(UIManager::DIAMONDPANEL);
             Show(UIManager::POWERPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::POWERPANEL));
             EXPECT_TRUE(Active(UIManager::DIAMONDPANEL));
             EXPECT_EQ(achieveHides, 1);
         }},
        {"3: a lone diamonds panel closes",
         [&] {
             Show(UIManager::DIAMONDPANEL);
             Show(UIManager::ACHIECEPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::DIAMONDPANEL));
             EXPECT_TRUE(Active(UIManager::ACHIECEPANEL));
             EXPECT_EQ(achieveHides, 1);
         }},
        {"3: a lone energy panel closes",
         [&] {
             Show(UIManager::SKINPANEL);
             Show(UIManager::POWERPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::POWERPANEL));
             EXPECT_TRUE(Active(UIManager::SKINPANEL));
             EXPECT_EQ(achieveHides, 1);
         }},
        {"4: the achievements close",
         [&] {
             Show(UIManager::DIALPANEL);
             Show(UIManager::ACHIECEPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::ACHIECEPANEL));
             EXPECT_TRUE(Active(UIManager::DIALPANEL));
             // The wheel is open too and would be next in line; no logged HidePanel call shows
             // that its rule was not reached.
             EXPECT_FALSE(Called("DialPanel.HidePanel"));
             EXPECT_EQ(achieveHides, 1);
         }},
        {"5: the wheel closes itself",
         [&] {
             Show(UIManager::SETPANEL);
             Show(UIManager::DIALPANEL);
         },
         [&] {
             EXPECT_TRUE(Called("DialPanel.HidePanel"));
             EXPECT_FALSE(Active(UIManager::DIALPANEL));
             EXPECT_TRUE(Active(UIManager::SETPANEL));
             EXPECT_EQ(achieveHides, 0) << "the manager posts nothing for the wheel";
         }},
        {"5: the wheel's own close takes its map view first",
         [&] {
             Show(UIManager::DIALPANEL);
             // With the map view open, one press closes just that view, and the wheel panel itself
             // stays active.
             Part(UIManager::DIALPANEL, "MapView")->SetActive(true);
         },
         [&] {
             EXPECT_TRUE(Called("DialPanel.HidePanel"));
             EXPECT_FALSE(Part(UIManager::DIALPANEL, "MapView")->activeSelf());
             EXPECT_TRUE(Active(UIManager::DIALPANEL));
         }},
        {"5 is skipped while the wheel spins: the skins close",
         [&] {
             Show(UIManager::DIALPANEL);
             Show(UIManager::SKINPANEL);
             // The spinning flag turns rule 5 off without ending the search, so the press falls
             // through to the skins and gives the single achieveHide post.
             gm->IsDialing = true;
         },
         [&] {
             EXPECT_FALSE(Called("DialPanel.HidePanel"));
             EXPECT_TRUE(Active(UIManager::DIALPANEL));
             EXPECT_FALSE(Active(UIManager::SKINPANEL));
             EXPECT_EQ(achieveHides, 1);
         }},
        {"6: the settings' more page closes and the settings' root comes back",
         [&] {
             Show(UIManager::SETPANEL);
             Show(UIManager::SKINPANEL);
             Part(UIManager::SETPANEL, "More")->SetActive(true);
             // Puts the settings in the state where the more page replaces the root, so the check
             // can see both flip back. The menu staying hidden shows that the other half of rule
             // 6, closing the settings, did not run as well.
             Part(UIManager::SETPANEL, "Root")->SetActive(false);
         },
         [&] {
             EXPECT_FALSE(Part(UIManager::SETPANEL, "More")->activeSelf());
             EXPECT_TRUE(Part(UIManager::SETPANEL, "Root")->activeSelf());
             EXPECT_TRUE(Active(UIManager::SETPANEL));
             EXPECT_TRUE(Active(UIManager::SKINPANEL));
             EXPECT_FALSE(Active(UIManager::MAINPANEL));
         }},
        {"6: the settings close and the menu is shown",
         [&] {
             Show(UIManager::SETPANEL);
             Show(UIManager::SKINPANEL);
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::SETPANEL));
             EXPECT_TRUE(Active(UIManager::MAINPANEL));
             EXPECT_EQ(ui()->panelStack.size(), 1u);
             EXPECT_TRUE(Active(UIManager::SKINPANEL));
             EXPECT_EQ(achieveHides, 0);
         }},
        {"7: the skins close",
         [&] {
             Show(UIManager::MAINPANEL);
             Show(UIManager::SKINPANEL);
             gm->IsUnlockLeveling = true;
         },
         [&] {
             EXPECT_FALSE(Active(UIManager::SKINPANEL));
             EXPECT_EQ(achieveHides, 1);
             // The flag set in the setup belongs to rule 8, so finding it still true proves that
             // the press stopped at the skins.
             EXPECT_TRUE(gm->IsUnlockLeveling);
         }},
        {"8: the level-unlock offer closes, nothing else",
         [&] {
             Show(UIManager::MAINPANEL);
             gm->IsUnlockLeveling = true;
         },
         [&] {
             EXPECT_FALSE(gm->IsUnlockLeveling);
             // With the menu open and the flag now cleared, going on to rule 10 would have opened
             // the exit dialog.
             EXPECT_TRUE(Active(UIManager::MAINPANEL));
             EXPECT_FALSE(Active(UIManager::EXITPANEL));
         }},
        {"9: nothing over the sign-in",
         [&] {
             Show(UIManager::MAINPANEL);
             Show(UIManager::SIGNPANEL);
         },
         [&] {
             EXPECT_TRUE(Active(UIManager::SIGNPANEL));
             EXPECT_FALSE(Active(UIManager::EXITPANEL));
         }},
        {"9: nothing over the notice",
         [&] {
             Show(UIManager::MAINPANEL);
             Show(UIManager::NORICEPANEL);
         },
         [&] {
             EXPECT_TRUE(Active(UIManager::NORICEPANEL));
             EXPECT_FALSE(Active(UIManager::EXITPANEL));
         }},
        {"9: nothing without the menu (a revive offer alone is not closed)", [&] { Show(UIManager::REVIVEPANEL); },
         [&] {
             EXPECT_TRUE(Active(UIManager::REVIVEPANEL));
             EXPECT_FALSE(Active(UIManager::EXITPANEL));
         }},
        {"9: nothing while a revive is under way",
         [&] {
             Show(UIManager::MAINPANEL);
             // The flag alone blocks the dialog. An open revive panel does not, as the last case
             // of the table shows.
             gm->IsRevive = true;
         },
         [&] { EXPECT_FALSE(Active(UIManager::EXITPANEL)); }},
        {"10: the guide hand closes, no exit dialog",
         [&] {
             Show(UIManager::MAINPANEL);
             Part(UIManager::MAINPANEL, "Hand")->SetActive(true);
         },
         [&] {
             EXPECT_TRUE(Called("MainPanel.CloseHandNode"));
             EXPECT_FALSE(Part(UIManager::MAINPANEL, "Hand")->activeSelf());
             EXPECT_FALSE(Active(UIManager::EXITPANEL));
         }},
        {"10: the exit dialog opens over the menu, returning to the panel shown last",
         [&] {
             Show(UIManager::MAINPANEL);
             Show(UIManager::REVIVEPANEL);
             // Drops what the setup logged, so that the first entry read below comes from the key
             // press.
             Calls().clear();
         },
         [&] {
             // A failed ASSERT leaves only this lambda, which keeps the lines below from using a
             // missing panel; the loop still goes on to the next case.
             ASSERT_TRUE(Active(UIManager::EXITPANEL));
             // The menu is open as well, but the revive panel was shown after it, so that is the
             // one recorded as the panel to return to.
             EXPECT_EQ(Made(UIManager::EXITPANEL)->LastPanelType, UIManager::REVIVEPANEL);
             EXPECT_FALSE(Made(UIManager::EXITPANEL)->ResetGame);
             ASSERT_FALSE(Calls().empty());
             EXPECT_EQ(Calls().front(), "ExitPanel.RefreshUI active=0") << "the show from a panel";
             EXPECT_FALSE(Called("MainPanel.CloseHandNode"));
             EXPECT_TRUE(Active(UIManager::REVIVEPANEL));
             EXPECT_TRUE(Active(UIManager::MAINPANEL));
             EXPECT_EQ(ui()->curType, UIManager::EXITPANEL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Fresh();
        // Fetched again for each case, after Fresh has reset the engine, so that setup and check
        // use the current manager.
        gm = GameManager::Instance();
        c.setup();
        Back();
        c.check();
    }
}

TEST_F(BackKeyTest, TheKeyActsInTheFrameItGoesDownOnly) {
    Fresh();
    GameManager* gm = GameManager::Instance();
    Show(UIManager::MAINPANEL);
    // Gives the first press something to use up under rule 8. If the held key acted again in a
    // later frame, the menu would be open with no flag set, and rule 10 would bring up the exit
    // dialog.
    gm->IsUnlockLeveling = true;
    engine::InputInjector::PressKey(engine::KeyCode::Escape);
    Frame();
    EXPECT_FALSE(gm->IsUnlockLeveling);
    Frames(3);  // still held
    EXPECT_FALSE(Active(UIManager::EXITPANEL));
    // Letting the key go must not count as a press either, hence the same check after one more
    // frame.
    engine::InputInjector::ReleaseKey(engine::KeyCode::Escape);
    Frame();
    EXPECT_FALSE(Active(UIManager::EXITPANEL));
    // Back runs two frames. Were the tap to act in both, the dialog would open by rule 10 and
    // close again by rule 1, so finding it open also shows a single action.
    Back();
    EXPECT_TRUE(Active(UIManager::EXITPANEL)) << "the next press opens the exit dialog";
    Back();
    EXPECT_FALSE(Active(UIManager::EXITPANEL)) << "and the one after closes it";
    EXPECT_TRUE(Active(UIManager::MAINPANEL));
}

}  // namespace
}  // namespace ui_panel_test
