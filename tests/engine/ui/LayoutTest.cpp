// Rects from anchors, pivots, anchored positions and sizes on two screens, the canvas scale, and
// transform tweens and anchored positions on the same object.

#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UiTweens.h"

namespace ui_test {
namespace {

using namespace engine;

// Checks where rects end up on screen after changes to the resolution, anchors, pivot, parent or
// tweened values, and in which order canvases and their graphics are drawn. The tests share no
// state beyond the UiTest fixture and build their own canvas. Most expectations go through
// ScreenRect, which gives x, y, width and height in screen pixels, while anchored positions and
// sizes are in canvas units; the two differ by the canvas scale. Layout is read straight after a
// change, but tweens and draw lists need frames to run first.
class LayoutTest : public UiTest {};

TEST_F(LayoutTest, CanvasFitsTheReferenceResolutionIntoTheScreen) {
    struct Case {
        int w, h;
        float scale;
        Vector2 size;
    };
    // The scale is the smaller of width / 720 and height / 1280, and the canvas size is the screen
    // divided by it. For 360 x 800 that is the smaller of 0.5 and 0.625, so 0.5 and a canvas of
    // 720 x 1600.
    const Case cases[] = {
        {720, 1280, 1.0f, {720, 1280}},    // the reference itself
        {405, 720, 0.5625f, {720, 1280}},  // the letterboxed desktop view
        {360, 800, 0.5f, {720, 1600}},     // a taller phone: the height grows
        {1080, 1280, 1.0f, {1080, 1280}},  // a wider screen: the width grows
    };
    Canvas* canvas = MakeCanvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The one canvas is kept across the cases, so it has to pick up a new resolution by
        // itself, without a frame.
        Screen::SetResolution(c.w, c.h);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
        EXPECT_EQ(canvas->size(), c.size);
        EXPECT_EQ(canvas->GetComponent<RectTransform>()->rect().size(), c.size);
    }
}

TEST_F(LayoutTest, AnchorsAndPivotsPlaceRectsOnBothScreens) {
    Canvas* canvas = MakeCanvas();
    // Created ahead of the table because it is both a case and the parent of Header. Stretched
    // anchors make the size delta relative to the parent: 720 - 40 = 680 wide and 1280 - 40 = 1240
    // high.
    RectTransform* stretch = Rect("Stretch", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    struct Case {
        const char* what;
        RectTransform* rect;
        UiRect on720x1280, on360x800;  // screen pixels; the second canvas is 720 x 1600 at scale 0.5
    };
    // Worked example, top left: the top edge is 30 below the canvas top. On the first screen that
    // is 1250, so the bottom is 1150; on the second it is 1570, the bottom is 1470, and the scale
    // of 0.5 makes that 735. For Bar, the pivot of 0.25 picks the reference point at 180 of 720,
    // and a quarter of its width lies left of it, so it starts at 0.
    const Case cases[] = {
        {"centre",
         Rect("Centre", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}),
         {310, 615, 100, 50},
         {155, 387.5f, 50, 25}},
        {"top left, pivot at its top left",
         Rect("TopLeft", canvas, {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}),
         {20, 1150, 200, 100},
         {10, 735, 100, 50}},
        {"bottom right, pivot at its bottom right",
         Rect("BottomRight", canvas, {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}),
         {660, 10, 50, 50},
         {330, 5, 25, 25}},
        {"stretched with a margin", stretch, {20, 20, 680, 1240}, {10, 10, 340, 780}},
        {"top of the stretched parent",
         Rect("Header", stretch, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {100, 20}),
         {310, 1230, 100, 20},
         {155, 775, 50, 10}},
        {"stretched across, pivot off centre",
         Rect("Bar", canvas, {0, 0.5f}, {1, 0.5f}, {0.25f, 0}, {0, 100}, {0, 60}),
         {0, 740, 720, 60},
         {0, 450, 360, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::SetResolution(720, 1280);
        EXPECT_TRUE(NearRect(ScreenRect(canvas, c.rect), c.on720x1280));
        Screen::SetResolution(360, 800);
        EXPECT_TRUE(NearRect(ScreenRect(canvas, c.rect), c.on360x800));
        // The anchored position holds while the parent changes size.
        Screen::SetResolution(720, 1280);
        EXPECT_TRUE(NearRect(ScreenRect(canvas, c.rect), c.on720x1280));
    }
}

TEST_F(LayoutTest, AnchoredPositionAndTheTransformMoveTogether) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Rect("Corner", canvas, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 100});
    // The anchor reference point is the canvas's bottom-left corner, (-360, -640) from its centre.
    EXPECT_EQ(rt->transform()->localPosition(), Vector3(-350, -620, 0));
    // Writing the transform has to show in the anchored position: -300 + 360 = 60 and -600 + 640 =
    // 40.
    rt->transform()->set_localPosition({-300, -600, 0});
    EXPECT_EQ(rt->anchoredPosition(), Vector2(60, 40));
    // The pivot point stays at (60, 40) and is now the top right corner, so the 100 x 100 rect
    // moves left and down to (-40, -60).
    rt->set_pivot({1, 1});
    EXPECT_EQ(rt->anchoredPosition(), Vector2(60, 40)) << "a new pivot keeps the anchored position";
    EXPECT_TRUE(NearRect(ScreenRect(canvas, rt), {-40, -60, 100, 100}));
}

TEST_F(LayoutTest, ReparentingKeepsTheAnchoredPositionOrTheScreenPlaceAsAsked) {
    Canvas* canvas = MakeCanvas();
    RectTransform* left = Rect("Left", canvas, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {200, 0});
    RectTransform* right = Rect("Right", canvas, {1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {300, 0});
    struct Case {
        const char* what;
        bool worldPositionStays;
        UiRect expected;
    };
    // Left starts at x 0 and Right at 720 - 300 = 420. Keeping the anchored position of 50
    // therefore moves the item to 470, while keeping the world place leaves it at 50.
    const Case cases[] = {
        {"local values kept: the same anchored position in the new parent", false, {470, 20, 50, 50}},
        {"world place kept", true, {50, 20, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* item = Rect("Item", left, {0, 0}, {0, 0}, {0, 0}, {50, 20}, {50, 50});
        EXPECT_TRUE(NearRect(ScreenRect(canvas, item), {50, 20, 50, 50}));
        item->transform()->SetParent(right->transform(), c.worldPositionStays);
        EXPECT_TRUE(NearRect(ScreenRect(canvas, item), c.expected));
        // Removes the moved item, so the next case starts with a new one under Left.
        Object::Destroy(item->gameObject());
    }
}

TEST_F(LayoutTest, TransformTweensWorkOnUiObjects) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Rect("Pop", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    rt->transform()->set_localScale({0, 0, 0});
    // Two tweens run at once on different properties of one object. The scale starts at zero, so
    // the expected 100 x 100 also proves that the scale tween finished.
    DOScale(rt->transform(), Vector3(1, 1, 1), 0.5f);
    DOAnchorPos(rt, {100, 0}, 0.5f);
    Frames(40);
    EXPECT_TRUE(NearRect(ScreenRect(canvas, rt), {410, 590, 100, 100}));
    // The anchors are at the canvas centre, where local and anchored positions coincide, so y
    // reads 200 in both and x keeps its 100.
    DOLocalMoveY(rt->transform(), 200, 0.25f);
    Frames(20);
    EXPECT_EQ(rt->anchoredPosition(), Vector2(100, 200));
    DOSizeDelta(rt, {300, 50}, 0.25f);
    Frames(20);
    // The size grows around the centred pivot at (460, 840): 460 - 150 = 310 and 840 - 25 = 815.
    EXPECT_TRUE(NearRect(ScreenRect(canvas, rt), {310, 815, 300, 50}));
}

TEST_F(LayoutTest, DrawOrderFollowsTheHierarchyAndSortingOrder) {
    Canvas* back = MakeCanvas("Back", 5);
    Canvas* front = MakeCanvas("Front", 10);
    Image* a = Box("A", front, {0, 0}, {10, 10});
    Image* b = Box("B", front, {0, 0}, {10, 10});
    Image* under = Box("Under", back, {0, 0}, {10, 10});
    Frame();
    // Lists the graphic behind each quad in draw order; later entries are drawn over earlier ones.
    // A plain image gives one quad, so the list compares directly with the siblings.
    auto sources = [](Canvas* c) {
        std::vector<const Graphic*> out;
        for (const UiDrawQuad& q : c->drawList()) out.push_back(q.source);
        return out;
    };
    EXPECT_EQ(sources(front), (std::vector<const Graphic*>{a, b}));
    EXPECT_EQ(Canvas::RootCanvases(), (std::vector<Canvas*>{back, front}));
    a->transform()->SetAsLastSibling();
    Frame();
    EXPECT_EQ(sources(front), (std::vector<const Graphic*>{b, a}));
    back->set_sortingOrder(20);
    // Root canvases come in ascending sorting order, the topmost last. No frame is needed here,
    // unlike for the draw lists.
    EXPECT_EQ(Canvas::RootCanvases(), (std::vector<Canvas*>{front, back}));
    under->gameObject()->SetActive(false);
    Frame();
    EXPECT_TRUE(back->drawList().empty());
}

}  // namespace
}  // namespace ui_test
