// Scroll lists dragged through the injector: the content follows the finger, keeps going with
// inertia and slows down, springs back past the ends (elastic) or stops at them (clamped), and a
// drag that starts on a button in the list scrolls instead of clicking.

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Button.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiAutomation.h"

namespace ui_test {
namespace {

using namespace engine;

// Drags a long list through simulated pointer input and checks where its content ends up. SetUp
// builds a masked viewport with taller content, and the tests move that content by pointer, by
// normalized position or by automation, then run frames so that inertia and springing can act. The
// main measure is the content's vertical offset: 0 at the top and 800 at the bottom, which is the
// 1200 of content less the 400 of viewport. Normalized position runs the other way, from 1 at the
// top to 0 at the bottom.
class ScrollRectTest : public UiTest {
protected:
    /// A 300 x 400 viewport in the middle of the screen with a 300 x 1200 content, top-aligned.
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        Image* view = Box("List", canvas, {0, 0}, {300, 400});
        view->gameObject()->AddComponent<Mask>();
        // Both anchors lie on the viewport's top edge and span its width, so a width of 0 here
        // means the full 300. With the pivot at the top too, an offset of 0 is the top of the
        // list.
        content = Rect("Content", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1200});
        content->gameObject()->AddComponent<Image>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
    }
    // Grows as the content moves up, which is scrolling towards the end of the list. Negative
    // values mean that it was pulled below its top.
    float y() const { return content->anchoredPosition().y; }

    Canvas* canvas = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

// Ten moves of 20 pixels upwards bring the offset to 200. After the release the content must go on
// by itself, slow down and come to rest.
TEST_F(ScrollRectTest, DragMovesTheContentAndInertiaCarriesItOnSlowingDown) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f) << "starts at the top";
    InputInjector::PressPointer({360, 640});
    Frame();
    for (int i = 1; i <= 10; ++i) {
        InputInjector::MovePointer({360, 640 + 20.0f * static_cast<float>(i)});
        Frame();
    }
    EXPECT_NEAR(y(), 200.0f, 1e-3f) << "the content follows the finger from where it pressed";
    InputInjector::ReleasePointer();
    Frame();
    const float released = y();
    EXPECT_GT(scroll->velocity().y, 600.0f);
    Frames(5);
    const float after5 = y();
    EXPECT_GT(after5, released) << "inertia keeps it going";
    // Compares two equal spans of five frames: the second must cover less distance than the first.
    Frames(5);
    EXPECT_LT(y() - after5, after5 - released) << "and it slows down";
    Frames(600);
    // Exact equality: the velocity has to be set to zero in the end and not just shrink towards
    // it.
    EXPECT_EQ(scroll->velocity(), Vector2::zero());
    EXPECT_GT(y(), released);
    EXPECT_LE(y(), 800.0f);
    // The content came to rest between the two ends, so it was slowing down that stopped it and
    // not the limit at 800.
    EXPECT_GT(scroll->verticalNormalizedPosition(), 0.0f);
    EXPECT_LT(scroll->verticalNormalizedPosition(), 1.0f);
}

// Pulls the list 150 pixels past its top. Elastic content follows part of the way and springs
// back, while clamped content does not move at all.
TEST_F(ScrollRectTest, ElasticContentSpringsBackAndClampedContentStops) {
    struct Case {
        ScrollRect::MovementType type;
        const char* what;
    };
    for (const Case& c :
         {Case{ScrollRect::MovementType::Elastic, "elastic"}, Case{ScrollRect::MovementType::Clamped, "clamped"}}) {
        SCOPED_TRACE(c.what);
        scroll->movementType = c.type;
        // Both cases use the same list, so each begins from the top.
        scroll->set_normalizedPosition({0, 1});
        Frame();
        // Pulled down past the top by 150 pixels.
        InputInjector::PressPointer({360, 640});
        Frame();
        for (int i = 1; i <= 10; ++i) {
            InputInjector::MovePointer({360, 640 - 15.0f * static_cast<float>(i)});
            Frame();
        }
        if (c.type == ScrollRect::MovementType::Elastic) {
            EXPECT_LT(y(), -10.0f) << "it gives way";
            EXPECT_GT(y(), -140.0f) << "but less than the finger moved";
        } else {
            EXPECT_NEAR(y(), 0.0f, 1e-3f);
        }
        InputInjector::ReleasePointer();
        // Two seconds' worth at sixty frames a second, to let the elastic spring settle. Clamped
        // content just has to stay put.
        Frames(120);
        EXPECT_NEAR(y(), 0.0f, 0.5f) << "back at the top";
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-3f);
    }
}

// A list may open with a scale animation. At a scale of zero, positions cannot be mapped back into
// the viewport, and those frames must not shift the content or leave it moving.
TEST_F(ScrollRectTest, AListGrowingInFromNothingStaysWhereItWasPut) {
    scroll->set_normalizedPosition({0, 1});
    canvas->transform()->Find("List")->set_localScale({0, 0, 1});
    Frames(5);
    for (int i = 1; i <= 10; ++i) {
        canvas->transform()->Find("List")->set_localScale({0.1f * i, 0.1f * i, 1});
        Frame();
    }
    // Extra frames at full size, so that any velocity picked up while growing would show as
    // movement.
    Frames(60);
    EXPECT_NEAR(y(), 0.0f, 1e-3f);
    EXPECT_EQ(scroll->velocity(), Vector2::zero());
}

// The offset is (1 - normalized) * 800, so 0.25 gives 600. Reading the position back must return
// the value that was set.
TEST_F(ScrollRectTest, NormalizedPositionMapsTheScrollRange) {
    struct Case {
        float normalized, y;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 800}, Case{0.5f, 400}, Case{0.25f, 600}}) {
        SCOPED_TRACE(c.normalized);
        scroll->set_normalizedPosition({0, c.normalized});
        EXPECT_NEAR(y(), c.y, 1e-3f);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.normalized, 1e-4f);
    }
    // The x part is ignored because the fixture turns horizontal scrolling off.
    scroll->set_normalizedPosition({0.7f, 0.5f});
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0.0f) << "horizontal scrolling is off";
}

TEST_F(ScrollRectTest, ADragStartingOnAButtonInTheListScrollsWithoutClicking) {
    // The row lies 150 to 250 below the top of the content, so it is in the middle of the 400 high
    // viewport and can be clicked without scrolling.
    auto* rt = Rect("Row", content, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -150}, {300, 100});
    rt->gameObject()->AddComponent<Image>();
    int clicks = 0;
    auto* button = rt->gameObject()->AddComponent<Button>();
    button->onClick.Connect(button, [&] { ++clicks; });
    ASSERT_TRUE(UiAutomation::Click("List/Content/Row"));
    // Lets the press and the release of the click be handled before counting.
    Frames(2);
    EXPECT_EQ(clicks, 1);
    // The drag starts on the button, so the same press could become a click or a scroll. The click
    // count must stay at 1 while the content moves up.
    ASSERT_TRUE(UiAutomation::Drag("List/Content/Row", {0, 100}, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(y(), 50.0f);
    // Once the drag has taken over, the button must not be left in its pressed state.
    EXPECT_FALSE(button->isPressed());
}

TEST_F(ScrollRectTest, MaskClipsTheContentsQuads) {
    Frame();
    const auto& quads = canvas->drawList();
    ASSERT_EQ(quads.size(), 2u) << "the viewport and the content";
    // The viewport has the mask but is not clipped by it. Its child is.
    EXPECT_FALSE(quads[0].clipped);
    EXPECT_TRUE(quads[1].clipped);
    // The clip is the viewport on screen: 360 - 150 = 210 and 640 - 200 = 440, then its width and
    // height.
    EXPECT_TRUE(NearRect(quads[1].clip, {210, 440, 300, 400}));
    // At the bottom the viewport shows 800 to 1200 of the content. The new row covers 50 to 150,
    // so it is outside and adds no quad.
    scroll->set_normalizedPosition({0, 0});
    auto* row = Rect("Far", content, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {300, 100});
    row->gameObject()->AddComponent<Image>();
    Frame();
    EXPECT_EQ(canvas->drawList().size(), 2u) << "a row scrolled out of the viewport is not drawn";
}

}  // namespace
}  // namespace ui_test
