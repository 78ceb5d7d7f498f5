// The 9:16 view is fitted into windows of any shape, and window positions land on the right
// screen pixels, bars and high-density displays included.

#include <gtest/gtest.h>

#include "platform/sdl/Letterbox.h"

namespace {

using platform::Letterbox;
using platform::Viewport;

TEST(LetterboxTest, FitsTheAspectCentredWithBarsOnTheSpareSides) {
    struct Case {
        int ww, wh, dw, dh;
        Viewport expected;
    } cases[] = {
        {405, 720, 405, 720, {0, 0, 405, 720}},                                     // exact
        {810, 720, 810, 720, {202, 0, 405, 720}},                                   // wide: bars left and right
        {405, 1000, 405, 1000, {0, 140, 405, 720}},                                 // tall: bars top and bottom
        {405, 720, 810, 1440, {0, 0, 810, 1440}},                                   // high density: drawable pixels
        {1920, 1080, 1920, 1080, {656, 0, 608, 1080}}, {0, 0, 0, 0, {0, 0, 0, 0}},  // minimised
    };
    for (const Case& c : cases) {
        Letterbox box;
        box.Update(c.ww, c.wh, c.dw, c.dh);
        const Viewport& v = box.viewport();
        EXPECT_EQ(v.x, c.expected.x) << c.ww << "x" << c.wh;
        EXPECT_EQ(v.y, c.expected.y) << c.ww << "x" << c.wh;
        EXPECT_EQ(v.width, c.expected.width) << c.ww << "x" << c.wh;
        EXPECT_EQ(v.height, c.expected.height) << c.ww << "x" << c.wh;
    }
}

TEST(LetterboxTest, WindowPointsBecomeScreenPixelsFromTheBottomLeftOfTheView) {
    Letterbox wide;
    wide.Update(810, 720, 810, 720);
    EXPECT_EQ(wide.ToScreen(202 + 100, 720 - 50), engine::Vector2(100, 50));
    EXPECT_EQ(wide.ToScreen(10, 10), engine::Vector2(0, 710)) << "a press on the left bar lands on the view's edge";
    EXPECT_EQ(wide.ToScreen(800, 719), engine::Vector2(405, 1));

    Letterbox dense;
    dense.Update(405, 720, 810, 1440);
    EXPECT_EQ(dense.ToScreen(100, 100), engine::Vector2(200, 1240)) << "points scale to drawable pixels";
}

}  // namespace
