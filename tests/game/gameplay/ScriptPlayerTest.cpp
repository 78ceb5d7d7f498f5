// The scripted player: what it refuses to read, and steps that click, wait and check through the
// real input path.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gameplay/ScriptPlayer.h"
#include "game/toolkit/tools/TimeUtil.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIManager.h"
#include "support/EngineTest.h"

namespace {

class ScriptPlayerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetResolution(720, 1280);
    }
    // A script's set-clock step replaces the game's clock, and the resolution is global too. Both
    // are put back so that later tests do not inherit them.
    void TearDown() override {
        game::TimeUtil::SetClockForTests(nullptr);
        EngineTest::TearDown();
        engine::Screen::ResetResolution();
    }
    // Returns 0 when every step passed and 1 when one failed. The output is cleared first, so it
    // holds the lines of the latest run alone. The parse check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    int Run(const std::string& text) {
        game::Script script;
        std::string error;
        EXPECT_TRUE(game::ParseScript(text, "play.txt", &script, &error)) << error;
        out.str("");
        return game::RunScript(script, out);
    }
    std::ostringstream out;
};

TEST_F(ScriptPlayerTest, BadLinesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"wait 1\njump\n", "play.txt:2: unknown step 'jump'"},
        {"wait\n", "play.txt:1: wrong number of words for 'wait'"},
        {"wait soon\n", "play.txt:1: wait takes game seconds"},
        {"wait-until visible MAINPANEL\n", "play.txt:1: wait-until takes active, inactive, clock or ended"},
        {"wait-until clock soon\n", "play.txt:1: wait-until clock takes run-clock seconds"},
        {"start-level Atlantis\n",
         "play.txt:1: no level 'Atlantis' in the game (Minuet, Spring, Love Story, Christmas, "
         "Sky, City, Mountains, Windstorm, Summer, Dragon Quest)"},
        {"start-level Minuet now\n", "play.txt:1: start-level takes a level's name and 'opened'"},
        {"report loudly\n", "play.txt:1: report takes on or off"},
        {"wait-until active MAINPANEL within\n", "play.txt:1: expected 'within <seconds>' at the end"},
        {"expect colour A/B red\n", "play.txt:1: unknown expectation 'colour'"},
        {"expect text A/B\n", "play.txt:1: wrong number of words for 'expect text'"},
        {"expect text A/B \"open\n", "play.txt:1: a quote is not closed"},
        {"set-clock tomorrow\n", "play.txt:1: set-clock takes a time like 2026-01-01T15:59:59Z"},
        {"# fine\n\nauto maybe\n", "play.txt:3: auto takes on or off"},
        {"taps 1,two\n", "play.txt:1: taps takes run-clock seconds, comma separated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        game::Script script;
        std::string error;
        // Parsing alone has to refuse the text: no step is run here, not even the valid "wait 1"
        // before the unknown step.
        EXPECT_FALSE(game::ParseScript(c.text, "play.txt", &script, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ScriptPlayerTest, StepsClickWaitAndCheckThroughTheUi) {
    auto* canvasObject = engine::GameObject::Create("Canvas");
    canvasObject->AddComponent<engine::RectTransform>();
    canvasObject->AddComponent<engine::Canvas>();
    auto* panel = engine::GameObject::Create("Panel", canvasObject->transform());
    panel->AddComponent<engine::RectTransform>()->set_sizeDelta({720, 1280});
    auto* buttonObject = engine::GameObject::Create("Button", panel->transform());
    buttonObject->AddComponent<engine::RectTransform>()->set_sizeDelta({200, 100});
    buttonObject->AddComponent<engine::Image>();
    auto* button = buttonObject->AddComponent<engine::Button>();
    auto* labelObject = engine::GameObject::Create("Label", panel->transform());
    // Moved 300 from the middle, clear of the button, which reaches 50 up and down, so the label
    // cannot take its clicks.
    labelObject->AddComponent<engine::RectTransform>()->set_anchoredPosition({0, 300});
    auto* label = labelObject->AddComponent<engine::Text>();
    label->set_text("0 clicks");
    int clicks = 0;
    // The label shows the running count, so the script's text check proves that both clicks
    // reached the button through the input path.
    button->onClick.Connect([&] { label->set_text(std::to_string(++clicks) + " clicks"); });

    EXPECT_EQ(Run("click Panel/Button\nclick Panel/Button\nexpect text Panel/Label \"2 clicks\"\n"
                  "expect active Panel/Label\nexpect interactable Panel/Button\n"),
              0)
        << out.str();
    EXPECT_NE(out.str().find("> click Panel/Button"), std::string::npos);

    // The label still reads "2 clicks" from the run before, as the widgets live on between
    // scripts, so this step has to fail and name both texts.
    EXPECT_EQ(Run("expect text Panel/Label \"3 clicks\"\n"), 1);
    EXPECT_NE(out.str().find("play.txt:1: the text of Panel/Label is \"2 clicks\", not \"3 clicks\""),
              std::string::npos)
        << out.str();

    // A widget under another cannot be clicked.
    auto* cover = engine::GameObject::Create("Cover", panel->transform());
    // Centred like the button and, at 400 by 400, larger than its 200 by 100. Being a later child
    // of the same panel it lies on top, so the step fails and the count stays 2.
    cover->AddComponent<engine::RectTransform>()->set_sizeDelta({400, 400});
    cover->AddComponent<engine::Image>();
    EXPECT_EQ(Run("click Panel/Button\n"), 1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScriptPlayerTest, WaitsForPanelsAndTheClock) {
    auto* go = engine::GameObject::Create("Revive", game::UIManager::Instance()->transform());
    go->SetActive(false);
    // Scripts name panels by their type, so the object has to be entered under that type. It is
    // made inactive first, which lets the first wait run out.
    game::UIManager::Instance()->panelDict[game::UIManager::REVIVEPANEL] = go->AddComponent<game::UIBase>();
    EXPECT_EQ(Run("wait-until active REVIVEPANEL within 0.5\n"), 1);
    EXPECT_NE(out.str().find("play.txt:1: REVIVEPANEL active did not happen within 0.5 s"), std::string::npos)
        << out.str();
    go->SetActive(true);
    // The name matches although its case differs, and leaving out "within" is allowed.
    EXPECT_EQ(Run("wait-until active RevivePanel\nexpect active REVIVEPANEL\n"), 0) << out.str();

    EXPECT_EQ(Run("set-clock 2026-01-01T15:59:59Z\nwait 2\n"), 0);
    // The clock is in milliseconds since 1970: the time that was set is 1767283199000, and it runs
    // on from there, so two seconds of waiting add 2000. The 50 allows for about three frames.
    EXPECT_NEAR(static_cast<double>(game::TimeUtil::GetCurrentTime()), 1767283199000.0 + 2000.0, 50.0);
}

}  // namespace
