// The toast with its template from the game's resources: the text on the card, above every panel,
// grown in over 0.3 s, shrunk away from 1.2 s, one toast at a time, readable on the 405 x 720
// desktop view in Latin and Chinese text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiAutomation.h"
#include "game/ui/TipsEff.h"

namespace ui_panel_test {
namespace {

using game::TipsEff;
using game::UIManager;

// Plays the toast frame by frame at a fixed step and samples its object, text and scale at chosen
// moments. The fixture loads the built resources, Start zeroes a private clock, and Until steps
// frames up to an absolute time on that clock, so times must rise between two Starts. Toast,
// ToastText and Scale read the one object held by TipsEff::Instance(). The last test swaps the
// resource root to reach the failing path.
constexpr float kFrame = 1.0f / 60.0f;

class TipsEffTest : public PanelTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the resource root chosen here is the one in force when
        // the test body starts.
        PanelTest::SetUp();
        engine::Resources::SetRoot(CADENZO_BUILD_DIR "/resources");
    }
    /// Runs frames until `seconds` of game time have passed since the last Run or Start.
    void Until(float seconds) {
        // Half a frame of slack absorbs float rounding. For 0.15 the loop runs 9 frames: after 8
        // the clock plus slack is about 0.142, after 9 about 0.158. A time already reached runs no
        // frame.
        while (elapsed_ + kFrame / 2 < seconds) {
            Frame(kFrame);
            elapsed_ += kFrame;
        }
    }
    void Start() { elapsed_ = 0; }
    engine::GameObject* Toast() { return TipsEff::Instance()->Tips.get(); }
    // Needs a made toast whose first child carries the text. A child without a Text component
    // gives a marker string, so the comparison fails readably instead of dereferencing null.
    std::string ToastText() {
        engine::Text* text = Toast()->transform()->GetChild(0)->GetComponent<engine::Text>();
        return text ? text->text() : "<no text>";
    }
    float Scale() { return Toast()->transform()->localScale().x; }

private:
    float elapsed_ = 0;
};

TEST_F(TipsEffTest, AToastGrowsStaysAndShrinksAway) {
    UIManager* manager = ui();
    manager->ShowPanel(UIManager::MAINPANEL, false);  // not in these resources: null, nothing on screen
    TipsEff::Instance()->ShowTipsPanel("Lack of gem");
    Start();
    // Kept so that the second toast can be compared with it by address.
    engine::GameObject* toast = Toast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->transform()->parent(), manager->transform());
    EXPECT_EQ(toast->transform()->localPosition(), engine::Vector3::zero());
    EXPECT_TRUE(toast->activeSelf());
    EXPECT_EQ(ToastText(), "Lack of gem");
    std::string read;
    EXPECT_TRUE(engine::UiAutomation::ReadText("TipsPanel/Text", &read)) << "found by path on the manager's canvas";
    EXPECT_EQ(read, "Lack of gem");
    // No frame has run since the show, so the scale must still be the grow's starting value.
    EXPECT_EQ(toast->transform()->localScale(), engine::Vector3::zero());

    // Nine frames, halfway through the grow. The wide bounds leave the easing curve free.
    Until(0.15f);
    EXPECT_GT(Scale(), 0.2f);
    EXPECT_LT(Scale(), 1.0f);
    // Nineteen frames, about 0.317 s: the first sample past the end of the grow, where the scale
    // must be exactly one.
    Until(0.32f);
    EXPECT_EQ(toast->transform()->localScale(), engine::Vector3::one());
    Until(1.18f);
    EXPECT_EQ(Scale(), 1.0f) << "still on screen just before 1.2 s";
    Until(1.35f);
    EXPECT_GT(Scale(), 0.0f);
    EXPECT_LT(Scale(), 1.0f) << "shrinking";
    EXPECT_TRUE(toast->activeSelf());
    Until(1.55f);
    EXPECT_FALSE(toast->activeSelf()) << "closed once the shrink completed";
    EXPECT_EQ(toast->transform()->localScale(), engine::Vector3::zero());

    // The next toast reuses the object and starts again.
    manager->ShowTip("The AD is loading!", 10.0f);
    Start();
    EXPECT_EQ(Toast(), toast);
    EXPECT_TRUE(toast->activeSelf());
    EXPECT_EQ(ToastText(), "The AD is loading!");
    Until(1.55f);
    EXPECT_FALSE(toast->activeSelf()) << "the time given to ShowTip is not used";
}

TEST_F(TipsEffTest, ASecondToastWhileOneIsOnScreenIsDropped) {
    TipsEff* tips = TipsEff::Instance();
    tips->ShowTipsPanel("Lack of cube");
    Start();
    // The samples cover the three phases, because a drop that worked in one phase could still fail
    // in another.
    for (float at : {0.1f, 0.8f, 1.3f}) {  // growing, shown, shrinking
        Until(at);
        // Read before the second call, with no frame in between, so any difference in the exact
        // comparison comes from that call.
        const float scale = Scale();
        tips->ShowTipsPanel("Lack of crowns");
        EXPECT_EQ(ToastText(), "Lack of cube") << at;
        EXPECT_EQ(Scale(), scale) << at << ": no new grow";
    }
    Until(1.55f);
    EXPECT_FALSE(Toast()->activeSelf()) << "the first toast's time was not extended";
    // A queued toast would have started once the first closed, near 1.5 s, and would still be on
    // screen at 2.0 s.
    Until(2.0f);
    EXPECT_FALSE(Toast()->activeSelf()) << "nothing was queued";
}

TEST_F(TipsEffTest, TheToastIsDrawnAboveEveryPanel) {
    TipsEff::Instance()->ShowTipsPanel("Lack of gem");
    Start();
    // Lets the first toast close; otherwise the second call would be dropped and could not move
    // the toast.
    Until(1.6f);
    engine::Transform* layer = ui()->canvas()->transform();
    // The new panels land behind the toast in sibling order, so the toast is no longer last and
    // the next show has something to correct.
    for (const char* name : {"PanelA", "PanelB"}) engine::GameObject::Create(name, layer);
    EXPECT_LT(Toast()->transform()->GetSiblingIndex(), layer->childCount() - 1);
    TipsEff::Instance()->ShowTipsPanel("Lack of crowns");
    EXPECT_EQ(Toast()->transform()->GetSiblingIndex(), layer->childCount() - 1);
}

TEST_F(TipsEffTest, TheCardAndItsTextAreReadableOnTheDesktopView) {
    engine::Screen::SetResolution(405, 720);
    const std::string texts[] = {"Complete previous level to unlock", "Please check the network!",
                                 "请检查网络连接后重试"};
    for (const std::string& s : texts) {
        SCOPED_TRACE(s);
        TipsEff::Instance()->ShowTipsPanel(s);
        Start();
        // Past the grow, so the quads below are measured at full size.
        Until(0.4f);
        engine::Canvas* canvas = ui()->canvas();
        canvas->BuildDrawList();
        engine::GameObject* toast = Toast();
        auto* card = toast->GetComponent<engine::Image>();
        auto* text = toast->transform()->GetChild(0)->GetComponent<engine::Text>();
        ASSERT_TRUE(card && text);
        ASSERT_TRUE(card->sprite());
        EXPECT_GT(card->sprite()->border().left, 0.0f) << "the kit's nine-patch toast card";
        EXPECT_FALSE(card->raycastTarget()) << "a toast takes no taps";

        int cardQuads = 0, glyphQuads = 0;
        const float w = 405, h = 720;
        for (const engine::UiDrawQuad& q : canvas->drawList()) {
            // Adds 1 when the quad was drawn by this component and 0 otherwise.
            cardQuads += q.source == card;
            glyphQuads += q.source == text;
            // Checks the corners of every quad on the canvas, with 0.01 of tolerance for rounding
            // at the edges of the view.
            for (const engine::Vector2& p : q.position) {
                EXPECT_GE(p.x, -0.01f);
                EXPECT_LE(p.x, w + 0.01f);
                EXPECT_GE(p.y, -0.01f);
                EXPECT_LE(p.y, h + 0.01f);
            }
        }
        EXPECT_GT(cardQuads, 0);
        const engine::TextLayout& layout = text->layout();
        EXPECT_EQ(layout.totalLines, static_cast<int>(layout.lines.size())) << "no line cut off";
        EXPECT_LE(layout.lines.size(), 2u);
        EXPECT_EQ(glyphQuads, static_cast<int>(layout.glyphs.size()));
        auto font = engine::Font::Default();
        ASSERT_TRUE(font);
        for (const auto& g : layout.glyphs) EXPECT_TRUE(font->HasGlyph(g.codepoint)) << static_cast<int>(g.codepoint);
        // Body text: at least 18 screen pixels per line on this view.
        EXPECT_GE(text->fontSize() * canvas->scaleFactor(), 18.0f);
        // Closes this toast before the loop goes on, or the next string would be dropped.
        Until(1.6f);
    }
}

TEST_F(TipsEffTest, WithoutItsTemplateNoToastIsShown) {
    engine::Resources::SetRoot(FixtureResources());
    std::vector<std::string> errors;
    // The listener holds a reference to the local vector, so it is removed before the vector goes
    // out of scope.
    int id = engine::Debug::AddListener([&](bool isError, std::string_view text) {
        if (isError) errors.emplace_back(text);
    });
    TipsEff::Instance()->ShowTipsPanel("Lack of gem");
    engine::Debug::RemoveListener(id);
    EXPECT_EQ(Toast(), nullptr);
    // Stops the test on any other count, since the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("UIPanel/TipsPanel"), std::string::npos) << errors[0];
    // At 60 frames a second this is about 1.67 s, longer than a toast's life, so work left over
    // from the failed show would have run.
    Frames(100);
}

}  // namespace
}  // namespace ui_panel_test
