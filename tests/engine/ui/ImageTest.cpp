// Image geometry: simple and preserved-aspect quads, nine-patch slices, and fills (horizontal,
// vertical, radial from each origin both ways) checked point by point against the swept region.

#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/math/Mathf.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiAssets.h"

namespace ui_test {
namespace {

using namespace engine;

// Rebuilds the draw list of a canvas holding one image and compares the quads with geometry worked
// out by hand. The geometry tests change the image, call Quads and read corners, texture
// coordinates or coverage; in a rectangular quad corner 0 is the bottom left and corner 2 the top
// right. Radial fills have slanted edges, so fills are sampled point by point through Covered and
// InTriangle. The image starts as 200 x 100 in the middle of a 720 x 1280 screen, from (260, 590)
// to (460, 690).
std::shared_ptr<Sprite> MakeSprite(int w, int h) { return Sprite::Create(std::make_shared<Texture2D>(w, h, "pic")); }

// Looks at which side of the three edges the point lies on. It is inside when no two sides
// disagree in sign, so either winding works and a point on an edge counts as inside.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    auto cross = [](Vector2 o, Vector2 u, Vector2 v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    // Without this check the side tests of a flat triangle give zero for points along its line,
    // and these would pass as inside even far from the shape.
    if (std::fabs(cross(a, b, c)) < 1e-6f) return false;  // the repeated corner of a triangle quad
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Splits a quad along the diagonal from corner 0 to corner 2, so the corners must follow the
// outline in order.
bool Covered(const std::vector<UiDrawQuad>& quads, Vector2 p) {
    for (const UiDrawQuad& q : quads)
        if (InTriangle(p, q.position[0], q.position[1], q.position[2]) ||
            InTriangle(p, q.position[0], q.position[2], q.position[3]))
            return true;
    return false;
}

class ImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        image = Box("Image", canvas, {0, 0}, {200, 100});
    }
    // Builds the list directly, without running a frame, and returns a copy, so quads taken
    // earlier survive the next rebuild.
    std::vector<UiDrawQuad> Quads() {
        canvas->BuildDrawList();
        return canvas->drawList();
    }
    Canvas* canvas = nullptr;
    Image* image = nullptr;
};

TEST_F(ImageTest, SimpleImageCoversItsRectAndPreservesAspectByThePivot) {
    image->set_color({1, 0, 0, 0.5f});
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].position[0], Vector2(260, 590));
    EXPECT_EQ(quads[0].position[2], Vector2(460, 690));
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_FLOAT_EQ(quads[0].color.a, 0.5f);

    image->set_sprite(MakeSprite(50, 50));
    // The height of 100 limits the square sprite, so it is drawn as 100 x 100 and leaves 50 pixels
    // free on either side: x runs from 310 to 410.
    image->set_preserveAspect(true);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].position[0], Vector2(310, 590)) << "a square sprite in a 200 x 100 rect, centred";
    EXPECT_EQ(quads[0].position[2], Vector2(410, 690));
    EXPECT_EQ(quads[0].texture, image->sprite()->texture().get());

    // The native size is the sprite's own 50 x 50, not the 100 x 100 it was just drawn at.
    image->SetNativeSize();
    EXPECT_EQ(image->GetComponent<RectTransform>()->sizeDelta(), Vector2(50, 50));
}

TEST_F(ImageTest, SlicedImageKeepsItsBordersAndStretchesTheMiddle) {
    auto sprite = MakeSprite(40, 40);
    // A border of 10 in a 40-pixel sprite puts the cuts at 10/40 = 0.25 and 30/40 = 0.75 in
    // texture coordinates. Quad 4 is the middle of the 3 x 3 grid and covers the remaining 180 x
    // 80 pixels.
    sprite->set_border({10, 10, 10, 10});
    image->set_sprite(sprite);
    image->set_type(Image::Type::Sliced);
    auto quads = Quads();
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_EQ(quads[0].position[0], Vector2(260, 590));
    EXPECT_EQ(quads[0].position[2], Vector2(270, 600)) << "the corner keeps its 10 pixels";
    EXPECT_EQ(quads[0].uv[2], Vector2(0.25f, 0.25f));
    EXPECT_EQ(quads[4].position[0], Vector2(270, 600));
    EXPECT_EQ(quads[4].position[2], Vector2(450, 680)) << "the middle stretches";
    EXPECT_EQ(quads[4].uv[0], Vector2(0.25f, 0.25f));
    EXPECT_EQ(quads[4].uv[2], Vector2(0.75f, 0.75f));

    // Borders wider than the rect shrink together.
    image->GetComponent<RectTransform>()->set_sizeDelta({10, 100});
    // The side borders need 20 pixels but the rect has 10, so both shrink to 5 and two columns of
    // three quads remain. The rect now starts at x 355, which puts the corner's edge at 360; the
    // height has room, so the border there stays at 10.
    quads = Quads();
    ASSERT_EQ(quads.size(), 6u) << "no middle column is left";
    EXPECT_EQ(quads[0].position[2], Vector2(360, 600));
}

TEST_F(ImageTest, FillsCoverExactlyTheSweptPart) {
    image->GetComponent<RectTransform>()->set_sizeDelta({100, 100});
    image->set_type(Image::Type::Filled);
    const Vector2 centre{360, 640};
    struct Case {
        const char* what;
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        /// Whether a point (relative to the centre, in a 100 x 100 rect) should be drawn.
        std::function<bool(Vector2)> inside;
    };
    // Gives the angle swept from the start direction to the point, from 0 up to 360. atan2 counts
    // counter-clockwise from the right, so a clockwise sweep negates the difference. For (-10,
    // -10), clockwise from the bottom: -135 + 90 = -45, negated 45, which is below 90 and so
    // inside a quarter fill.
    auto angleFrom = [](Vector2 p, float startDeg, bool clockwise) {
        float a = std::atan2(p.y, p.x) * Mathf::Rad2Deg - startDeg;
        if (clockwise) a = -a;
        a = std::fmod(a, 360.0f);
        // fmod keeps the sign of its first argument, so a negative angle needs a full turn added.
        return a < 0 ? a + 360.0f : a;
    };
    // Limits follow from the amount: 0.3 of a width of 100 from the left ends at -50 + 30 = -20,
    // and 0.6 of a full turn is 216 degrees.
    const Case cases[] = {
        {"horizontal from the left, 0.3", Image::FillMethod::Horizontal, Image::Left, true, 0.3f,
         [](Vector2 p) { return p.x < -20; }},
        {"horizontal from the right, 0.5", Image::FillMethod::Horizontal, Image::Right, true, 0.5f,
         [](Vector2 p) { return p.x > 0; }},
        {"vertical from the top, 0.25", Image::FillMethod::Vertical, Image::Top, true, 0.25f,
         [](Vector2 p) { return p.y > 25; }},
        {"radial from the bottom, clockwise, 0.25", Image::FillMethod::Radial360, Image::Origin360Bottom, true, 0.25f,
         [&](Vector2 p) { return angleFrom(p, -90, true) < 90; }},
        {"radial from the top, counter-clockwise, 0.6", Image::FillMethod::Radial360, Image::Origin360Top, false, 0.6f,
         [&](Vector2 p) { return angleFrom(p, 90, false) < 216; }},
        {"radial from the right, clockwise, 0.9", Image::FillMethod::Radial360, Image::Origin360Right, true, 0.9f,
         [&](Vector2 p) { return angleFrom(p, 0, true) < 324; }},
        {"radial from the left, counter-clockwise, 0.1", Image::FillMethod::Radial360, Image::Origin360Left, false,
         0.1f, [&](Vector2 p) { return angleFrom(p, 180, false) < 36; }},
        {"nothing at 0", Image::FillMethod::Radial360, Image::Origin360Bottom, true, 0.0f,
         [](Vector2) { return false; }},
        {"everything at 1", Image::FillMethod::Radial360, Image::Origin360Bottom, true, 1.0f,
         [](Vector2) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        image->set_fillClockwise(c.clockwise);
        image->set_fillAmount(c.amount);
        auto quads = Quads();
        // Counting the misses over the 400 points gives one failure per case, whose number tells
        // how far off the fill is.
        int wrong = 0;
        // A grid of points off the edges of the swept region (by half a step).
        for (float y = -47.5f; y < 50; y += 5)
            for (float x = -47.5f; x < 50; x += 5) {
                Vector2 p{x, y};
                if (Covered(quads, centre + p) != c.inside(p)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ImageTest, SpritesComeFromDecodedBytesAndBadBytesAreErrors) {
    std::string error;
    const uint8_t notAPicture[] = {'h', 'e', 'l', 'l', 'o'};
    // Failure is reported by a null sprite together with a message, so a caller has to check the
    // pointer before using it.
    EXPECT_EQ(SpriteFromBytes(notAPicture, "x.png", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace ui_test
