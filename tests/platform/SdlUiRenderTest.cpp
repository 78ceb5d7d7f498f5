// The 2D pass draws the canvases over the scene as their draw lists say: pictures are read back
// from the frame (405 x 720, the desktop window) and checked against the layout the engine made.
// Runs under an X server (xvfb-run) or, without one, on SDL's offscreen driver; skips when no
// OpenGL 3.3 context can be made, unless CADENZO_EXPECT_VIDEO_DRIVER names the driver the run is
// for (CI sets it): then anything else fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Unicode.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "platform/sdl/SdlApp.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// The camera clears to this colour and the pixel checks call whatever differs from it ink, so it
// has to stay well away from the colours the tests draw: pure blue, the nearest of them, is still
// 0.7 off in its blue channel.
const Color kBackground{0.1f, 0.1f, 0.3f};

// The largest difference of one channel, so a threshold bounds red, green and blue separately;
// alpha is ignored. Red against the background gives max(0.9, 0.1, 0.3) = 0.9.
float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

/// Pixel rows and columns whose centres lie inside `r`.
struct PixelBox {
    int x0, y0, x1, y1;  // x1, y1 exclusive
    // Pixel i has its centre at i + 0.5, which is at or past an edge e when i >= e - 0.5, hence
    // the ceil. Edges at 10.3 and 20.6 give x0 = ceil(9.8) = 10 and x1 = ceil(20.1) = 21, so
    // columns 10 to 20 count. `grow` moves each edge outwards by that many pixels before rounding.
    explicit PixelBox(const UiRect& r, float grow = 0.0f)
        : x0(static_cast<int>(std::ceil(r.xMin() - grow - 0.5f))),
          y0(static_cast<int>(std::ceil(r.yMin() - grow - 0.5f))),
          x1(static_cast<int>(std::ceil(r.xMax() + grow - 0.5f))),
          y1(static_cast<int>(std::ceil(r.yMax() + grow - 0.5f))) {}
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Gives each test a fresh app window with one camera and no canvas. A test builds its canvas with
// the static helpers, calls Draw, and only then reads pixels, draw lists and renderer stats, which
// belong to the frame just drawn.
class SdlUiRenderTest : public testing_support::EngineTest {
protected:
    // FAIL, GTEST_SKIP and a failed ASSERT all leave SetUp early; the test body is then not run,
    // but TearDown still is, so Shutdown also has to follow an Init that did not succeed.
    void SetUp() override {
        EngineTest::SetUp();
        Application::ClearQuitRequest();
        platform::SdlAppOptions options;
        options.offscreen = !platform::DisplayAvailable();
        options.audio = false;
        platform::SdlResult r = app_.Init(options);
        const char* expected = std::getenv("CADENZO_EXPECT_VIDEO_DRIVER");
        // Has to come before the skip: both lines test for a failed Init, and the skip first would
        // hide a missing context in a run that requires one.
        if (!r.success && expected) FAIL() << "no OpenGL 3.3 context on " << expected << ": " << r.error;
        if (!r.success) GTEST_SKIP() << "no OpenGL 3.3 context: " << r.error;
        // A context alone is not enough when a driver is named: a run that ended up on another
        // driver fails here and does not pass for the wrong one.
        if (expected) {
            ASSERT_EQ(app_.videoDriver(), expected);
        }
        // The thresholds on pixel counts further down assume this size; another window size would
        // change the canvas scale and with it every laid-out rect.
        ASSERT_EQ(Screen::width(), 405);
        ASSERT_EQ(Screen::height(), 720);
        GameObject* cam = GameObject::Create("Main Camera");
        cam->AddComponent<Camera>()->set_backgroundColor(kBackground);
    }
    // The app goes down before the base fixture cleans up the engine under it, and a quit request
    // raised meanwhile is cleared so that it does not reach the next test.
    void TearDown() override {
        app_.Shutdown();
        Application::ClearQuitRequest();
        EngineTest::TearDown();
    }

    static Canvas* MakeCanvas(const std::string& name = "Canvas", int order = 0) {
        auto* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        auto* canvas = go->AddComponent<Canvas>();
        canvas->set_sortingOrder(order);
        return canvas;
    }
    /// A rect under `parent`, centred on its anchor, at `position` (reference pixels).
    static RectTransform* Rect(const std::string& name, Component* parent, Vector2 position, Vector2 size) {
        // With both anchors on the same point the parent's size adds nothing, so sizeDelta is the
        // rect's size itself and the anchored position is its offset from the parent's centre. A
        // test that moves the anchors apart afterwards has to set sizeDelta again.
        auto* go = GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->set_anchorMin({0.5f, 0.5f});
        rt->set_anchorMax({0.5f, 0.5f});
        rt->set_sizeDelta(size);
        rt->set_anchoredPosition(position);
        return rt;
    }
    static Image* Box(const std::string& name, Component* parent, Vector2 position, Vector2 size, Color c) {
        Image* image = Rect(name, parent, position, size)->gameObject()->AddComponent<Image>();
        image->set_color(c);
        return image;
    }
    // Takes the component's local rect through the canvas to screen pixels. The result shares its
    // origin and its upward y axis with GetPixel, so the tests compare the two without flipping
    // rows.
    static UiRect ScreenRect(const Canvas* canvas, const Component* c) {
        auto* rt = c->GetComponent<RectTransform>();
        return canvas->ScreenRectOf(c->transform(), rt->rect());
    }

    // Runs one frame and reads it back. EXPECT is used because gtest's ASSERT macros cannot stand
    // in a function that returns a value; the callers therefore assert the returned pointer again
    // before they use it.
    std::shared_ptr<Texture2D> Draw() {
        app_.Frame(1.0f / 60);
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        EXPECT_TRUE(frame);
        return frame;
    }

    /// Pixels of `frame` inside / outside `box` that differ from the background.
    static void CountInk(const Texture2D& frame, const PixelBox& box, int* inside, int* outside) {
        *inside = *outside = 0;
        // Visits the whole frame, so the cost is a full pass for each call. The 0.08 leaves out
        // the faintest antialiasing: white at 10 % coverage moves the red channel by 0.9 * 0.1 =
        // 0.09 and counts, at 5 % it moves it by 0.045 and does not.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (Distance(frame.GetPixel(x, y), kBackground) > 0.08f) ++(box.Contains(x, y) ? *inside : *outside);
    }

    platform::SdlApp app_;
};

// Checks text at two levels: first each glyph's quad against the atlas and the frame, then every
// inked pixel of the frame against the boxes of the lines. The first finds missing, scaled or
// blurred glyphs, the second finds ink that strayed.
TEST_F(SdlUiRenderTest, LatinAndChineseTextInkLandsInsideTheLaidOutRectsAtTheScreensPixelSize) {
    Canvas* canvas = MakeCanvas();
    struct Case {
        const char* text;
        Vector2 position;
        int fontSize;
    };
    const Case cases[] = {{"Cadenzo plays", {0, 300}, 64},
                          {"Tap to turn, tap again", {0, 150}, 32},
                          {"开启自动模式", {0, -50}, 64},
                          {"开启自动模式", {0, -250}, 32}};
    std::vector<Text*> texts;
    // The Chinese lines come in the second frame: their glyphs enter an atlas already uploaded.
    for (const Case& c : cases) {
        auto* t = Rect(c.text, canvas, c.position, {640, 120})->gameObject()->AddComponent<Text>();
        t->set_fontSize(c.fontSize);
        t->set_alignment(TextAnchor::MiddleCenter);
        t->set_color(Color::white());
        texts.push_back(t);
    }
    for (int frameNo = 0; frameNo < 2; ++frameNo) {
        // Entries 2 and 3 of `cases` are the Chinese lines, so the order of that table matters
        // here. The empty strings of the first frame are skipped by the checks below.
        for (size_t i = 0; i < texts.size(); ++i) texts[i]->set_text(frameNo == 0 && i >= 2 ? "" : cases[i].text);
        std::shared_ptr<Texture2D> frame = Draw();
        ASSERT_TRUE(frame);
        // Asked for after Draw, because the uv check needs the atlas size that holds once this
        // frame's new glyphs have gone in.
        const Texture2D* atlas = Font::Default()->atlasTexture();
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i]->text().empty()) continue;
            SCOPED_TRACE(cases[i].text);
            // One quad per glyph with ink; each is pixel for pixel with the atlas (rastered at its
            // size on the screen, not scaled), on whole pixels, and shows ink where it stands.
            int glyphs = 0;
            // The canvas keeps one draw list for all its widgets, so quads are matched to their
            // text by `source`.
            for (const UiDrawQuad& q : canvas->drawList()) {
                if (q.source != texts[i]) continue;
                ++glyphs;
                // Corners 0 and 2 are opposite, the lowest and the highest of the quad, which is
                // also why they can go straight into MinMax below.
                const float w = q.position[2].x - q.position[0].x, h = q.position[2].y - q.position[0].y;
                // The uv span times the atlas size is the glyph's size in texels. In an atlas 512
                // wide a glyph of 20 texels spans 20 / 512 = 0.0390625, which comes back as 20 and
                // must equal the quad's width on the screen; any scaling shows up as a difference.
                EXPECT_NEAR(w, (q.uv[2].x - q.uv[0].x) * static_cast<float>(atlas->width()), 0.01f);
                EXPECT_NEAR(h, (q.uv[2].y - q.uv[0].y) * static_cast<float>(atlas->height()), 0.01f);
                EXPECT_NEAR(q.position[0].x, std::round(q.position[0].x), 0.01f);
                EXPECT_NEAR(q.position[0].y, std::round(q.position[0].y), 0.01f);
                int in = 0, out = 0;
                CountInk(*frame, PixelBox(UiRect::MinMax(q.position[0], q.position[2])), &in, &out);
                EXPECT_GT(in, 0) << "a glyph without ink";
            }
            // No glyph was dropped or drawn twice. Since every counted quad must also show ink,
            // this holds only if the layout lists no glyph for the spaces of the Latin lines.
            EXPECT_EQ(glyphs, static_cast<int>(texts[i]->layout().glyphs.size()));
        }
        // All the ink is inside the texts' laid-out lines.
        std::vector<PixelBox> lines;
        for (Text* t : texts) {
            if (t->text().empty()) continue;
            const TextLayout& l = t->layout();
            // The box below is built from lines[0] alone, so a text that wrapped would have its
            // other lines reported as stray ink.
            ASSERT_EQ(l.lines.size(), 1u) << t->text();
            // Line widths and font metrics are in reference pixels; the factor turns them into
            // screen pixels. The origin needs no factor, as WorldToScreen already gives screen
            // pixels.
            const float k = canvas->scaleFactor();
            const UiRect r = ScreenRect(canvas, t);
            const Font::Metrics m = Font::Default()->GetMetrics(t->fontSize());
            const TextLayout::Line& line = l.lines[0];
            // The line's box: pen from its start to its width, ascender to descender.
            const Vector2 origin = canvas->WorldToScreen(t->transform()->TransformPoint({line.x, line.baseline, 0}));
            // The descender is added, not subtracted, so it counts as negative below the baseline.
            // With a baseline at y = 100, k = 0.5, ascender 60 and descender -16 the box runs from
            // 92 to 130.
            UiRect box = UiRect::MinMax({origin.x, origin.y + m.descender * k},
                                        {origin.x + line.width * k, origin.y + m.ascender * k});
            EXPECT_TRUE(r.Contains(box.min()) && r.Contains(box.max())) << "the line fits its rect";
            // Glyphs stand on whole pixels while this box does not, so their edges can pass it
            // slightly; the 1.5 pixels of growth take that up.
            lines.emplace_back(box, 1.5f);
        }
        int inkOutside = 0, inkInside = 0;
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x) {
                if (Distance(frame->GetPixel(x, y), kBackground) <= 0.08f) continue;
                // CountInk takes a single box, and calling it per line would count the ink of one
                // line as outside the others. Here a pixel is stray only if no line holds it.
                const bool inLine =
                    std::any_of(lines.begin(), lines.end(), [&](const PixelBox& b) { return b.Contains(x, y); });
                ++(inLine ? inkInside : inkOutside);
            }
        // The bound grows with the lines on show: 400 pixels in the first frame with two of them,
        // 800 in the second with four. It keeps the check for stray ink from passing on an almost
        // empty picture.
        EXPECT_GT(inkInside, 200 * static_cast<int>(lines.size()));
        EXPECT_EQ(inkOutside, 0) << "ink outside the laid-out lines in frame " << frameNo;
    }
}

// Draws a little text first, then two ever longer pages with the same font, and after each growth
// looks for ink under every quad. If the renderer still held the smaller atlas, the new uvs would
// point at the wrong places and leave quads blank.
TEST_F(SdlUiRenderTest, AGlyphAtlasThatGrowsIsCopiedAgainAndEveryGlyphShows) {
    // A font of its own, so that its atlas starts small: pages of ideographs make it grow, first
    // within the shared texture page, then past what the page takes.
    std::string error;
    std::shared_ptr<Font> own(Font::FromFile(Font::DefaultPath(), 0, &error));
    ASSERT_TRUE(own) << error;
    Canvas* canvas = MakeCanvas();
    auto* text = Rect("Page", canvas, {0, 0}, {700, 1260})->gameObject()->AddComponent<Text>();
    text->set_font(own);
    text->set_fontSize(60);
    text->set_color(Color::white());
    text->set_text("Abc");
    // This draw matters although its picture is not looked at: it gives the renderer a copy of the
    // small atlas, which the growth below then has to replace.
    ASSERT_TRUE(Draw());
    // Both pages start at the same code point, so the second repeats the first 80 ideographs and
    // adds 140 new ones, enough to make the atlas grow a second time.
    for (int count : {80, 220}) {
        SCOPED_TRACE(std::to_string(count) + " ideographs");
        const int height = own->atlasHeight();
        std::string many;
        for (char32_t c = 0x4E00; c < 0x4E00 + static_cast<char32_t>(count); ++c) AppendUtf8(many, c);
        text->set_text(many);
        std::shared_ptr<Texture2D> frame = Draw();
        ASSERT_TRUE(frame);
        // Without growth the checks below would prove nothing about it, so the test stops here.
        ASSERT_GT(own->atlasHeight(), height) << "the atlas did not grow";
        int glyphs = 0, empty = 0;
        for (const UiDrawQuad& q : canvas->drawList()) {
            ++glyphs;
            int in = 0, out = 0;
            CountInk(*frame, PixelBox(UiRect::MinMax(q.position[0], q.position[2])), &in, &out);
            if (in == 0) ++empty;
        }
        // The bounds are 80 * 2 / 3 = 53 and 220 * 2 / 3 = 146 in integer arithmetic. They leave
        // room for code points that give no quad, yet a mostly empty page still fails.
        EXPECT_GT(glyphs, count * 2 / 3);
        EXPECT_EQ(empty, 0) << "glyphs drawn from the atlas as it was before it grew";
        // 512 x 1024 still goes into the page; 512 x 2048 no longer does.
        EXPECT_EQ(app_.uiRenderer().stats().paged, own->atlasHeight() <= 1024 ? 1 : 0) << own->atlasHeight();
    }
}

// A quarter of a 360 degree sweep is exactly one quadrant of the square, so every pixel away from
// the edges has a known colour: red in that quadrant, background everywhere else. One image is
// reused, with only its origin and direction changed between frames.
TEST_F(SdlUiRenderTest, ARadialFillAtAQuarterCoversItsQuadrantOnly) {
    struct Case {
        int origin;
        bool clockwise;
        int quadrantX, quadrantY;  // 0 left / bottom, 1 right / top
    };
    // Read each row as a clock hand: from the top clockwise it goes from 12 to 3, the right top
    // quadrant (1, 1); from the right counter-clockwise from 3 to 12, the same one; from the
    // bottom clockwise from 6 to 9, left bottom (0, 0); from the left clockwise from 9 to 12, left
    // top (0, 1); from the bottom counter-clockwise from 6 to 3, right bottom (1, 0).
    const Case cases[] = {{Image::Origin360Top, true, 1, 1},
                          {Image::Origin360Right, false, 1, 1},
                          {Image::Origin360Bottom, true, 0, 0},
                          {Image::Origin360Left, true, 0, 1},
                          {Image::Origin360Bottom, false, 1, 0}};
    Canvas* canvas = MakeCanvas();
    Image* fill = Box("Fill", canvas, {0, 0}, {400, 400}, Color::red());
    fill->set_type(Image::Type::Filled);
    fill->set_fillMethod(Image::FillMethod::Radial360);
    fill->set_fillAmount(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE("origin " + std::to_string(c.origin) + (c.clockwise ? " clockwise" : " counter-clockwise"));
        fill->set_fillOrigin(c.origin);
        fill->set_fillClockwise(c.clockwise);
        std::shared_ptr<Texture2D> frame = Draw();
        ASSERT_TRUE(frame);
        const UiRect r = ScreenRect(canvas, fill);
        const Vector2 centre = r.center();
        int wrong = 0, filled = 0, quadrantPixels = 0;
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Pixels on an edge of the quadrant blend with the background; they are not judged.
                if (std::abs(px - centre.x) < 1.5f || std::abs(py - centre.y) < 1.5f) continue;
                if (std::abs(px - r.xMin()) < 1.5f || std::abs(px - r.xMax()) < 1.5f) continue;
                if (std::abs(py - r.yMin()) < 1.5f || std::abs(py - r.yMax()) < 1.5f) continue;
                const bool inRect = r.Contains({px, py});
                // Each comparison asks whether the pixel's side is the wanted side. For (1, 0) a
                // pixel right of and below the centre gives true == true and false == false, and
                // is in.
                const bool inQuadrant =
                    inRect && (px > centre.x) == (c.quadrantX == 1) && (py > centre.y) == (c.quadrantY == 1);
                const Color got = frame->GetPixel(x, y);
                const bool red = Distance(got, Color::red()) < 0.05f;
                if (inQuadrant) {
                    ++quadrantPixels;
                    if (red) ++filled;
                }
                // Counts three mistakes: a quadrant pixel that is not red, a red pixel elsewhere,
                // and a pixel elsewhere that is neither red nor background, such as a half-covered
                // one.
                if (red != inQuadrant || (!inQuadrant && Distance(got, kBackground) > 0.05f)) ++wrong;
            }
        // Keeps the two equalities below from holding trivially when the image comes out tiny or
        // off the screen, with no quadrant pixels to judge.
        EXPECT_GT(quadrantPixels, 10000);
        EXPECT_EQ(filled, quadrantPixels);
        EXPECT_EQ(wrong, 0);
    }
}

// A list of green rows, larger than its mask both ways, is scrolled to its middle, with a blue box
// after it. Green outside the mask means the clip fails; missing blue means the clip stays on for
// what comes later.
TEST_F(SdlUiRenderTest, AMaskedScrollListIsClippedToItsMaskAndWhatFollowsIsNot) {
    Canvas* canvas = MakeCanvas();
    RectTransform* view = Rect("List", canvas, {0, 0}, {400, 300});
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<Mask>()->set_showMaskGraphic(false);
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    // Rect centres the new child, and the next lines turn it into a strip along the viewport's top
    // edge. The anchors then span the full width, so sizeDelta.x becomes an addition to the
    // parent's 400: it is set to 0, as the old 400 would make the content 800 wide.
    RectTransform* content = Rect("Content", view, {0, 0}, {400, 1200});
    content->set_anchorMin({0, 1});
    content->set_anchorMax({1, 1});
    content->set_pivot({0.5f, 1});
    content->set_sizeDelta({0, 1200});
    scroll->content = Ref<RectTransform>(content);
    scroll->horizontal = false;
    // Rows of 100 (90 drawn) down the whole content, wider than the viewport too.
    for (int i = 0; i < 12; ++i) {
        Image* row = Box("Row" + std::to_string(i), content, {0, 0}, {480, 90}, Color::green());
        auto* rt = row->GetComponent<RectTransform>();
        rt->set_anchorMin({0.5f, 1});
        rt->set_anchorMax({0.5f, 1});
        // Row 0 has its centre 50 below the content's top and covers 5 to 95; row 11 has it at
        // 1150 and covers 1105 to 1195, just inside the 1200.
        rt->set_anchoredPosition({0, -50.0f - 100.0f * static_cast<float>(i)});
    }
    // Drawn after the list, outside it: no clip.
    Image* after = Box("After", canvas, {0, -400}, {300, 100}, Color::blue());
    // The content can scroll by 1200 - 300 = 900, so the middle shows 450 to 750 below its top.
    // Rows 4 to 7 touch that span, rows 4 and 7 cut in half by the mask's edges, which is what
    // puts the clip to the test.
    scroll->set_normalizedPosition({0, 0.5f});
    std::shared_ptr<Texture2D> frame = Draw();
    ASSERT_TRUE(frame);

    const PixelBox mask(ScreenRect(canvas, view));
    const PixelBox below(ScreenRect(canvas, after));
    int greenInside = 0, greenOutside = 0, blue = 0;
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < frame->width(); ++x) {
            const Color c = frame->GetPixel(x, y);
            if (Distance(c, Color::green()) < 0.05f) ++(mask.Contains(x, y) ? greenInside : greenOutside);
            if (Distance(c, Color::blue()) < 0.05f && below.Contains(x, y)) ++blue;
        }
    const int maskPixels = (mask.x1 - mask.x0) * (mask.y1 - mask.y0);
    // At this scroll position the rows cover 45 + 90 + 90 + 45 = 270 of the 300 visible, or 90 %;
    // asking for 80 % leaves room for blended edges.
    EXPECT_GT(greenInside, maskPixels * 8 / 10) << "rows show inside the mask (90 of every 100 rows)";
    EXPECT_EQ(greenOutside, 0) << "rows show outside the mask";
    EXPECT_EQ(blue, (below.x1 - below.x0) * (below.y1 - below.y0)) << "the box after the list is clipped too";
    // Rows wholly outside the mask are not drawn at all.
    int rows = 0;
    // Four rows touch the mask, so the bound of six has some slack, while a list that sends all
    // its twelve rows to the renderer fails.
    for (const UiDrawQuad& q : canvas->drawList())
        if (q.clipped) ++rows;
    EXPECT_LT(rows, 6);
}

// One image under a group is drawn with different alphas, colours and textures, and its centre is
// compared with a blend worked out by hand.
TEST_F(SdlUiRenderTest, AFadedCanvasGroupBlendsAtItsAlphaWithPremultipliedTextures) {
    // A half-transparent red texture: drawn straight over the background it must blend, not add.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {255, 0, 0, 128});
    std::shared_ptr<Texture2D> texture = Texture2D::FromPixels(4, 4, pixels, "HalfRed");
    std::shared_ptr<Sprite> halfRed = Sprite::Create(texture);
    struct Case {
        const char* name;
        float groupAlpha;
        Color color;
        bool textured;
        Color expected;
    };
    // The plain "over" blend on an opaque background. White at 0.5 gives 0.5 + 0.05 = 0.55 for red
    // and green and 0.5 + 0.15 = 0.65 for blue.
    auto mix = [](Color top, float a) {
        return Color{top.r * a + kBackground.r * (1 - a), top.g * a + kBackground.g * (1 - a),
                     top.b * a + kBackground.b * (1 - a)};
    };
    // Alphas multiply: a group at 0.5 over an image at 0.5 shows 0.25, and the texture's 128 / 255
    // in a group at 0.5 shows 64 / 255. Adding the texture without dimming the background would
    // leave green at 0.1 where the blend gives about 0.05, which the tolerance of 0.015 tells
    // apart.
    const Case cases[] = {
        {"opaque", 1.0f, Color::white(), false, Color::white()},
        {"group at 0.5", 0.5f, Color::white(), false, mix(Color::white(), 0.5f)},
        {"group at 0.25", 0.25f, Color::yellow(), false, mix(Color::yellow(), 0.25f)},
        {"group at 0.5 over an image at 0.5", 0.5f, {1, 1, 1, 0.5f}, false, mix(Color::white(), 0.25f)},
        {"a half-transparent texture", 1.0f, Color::white(), true, mix(Color::red(), 128.0f / 255)},
        {"a half-transparent texture in a group at 0.5", 0.5f, Color::white(), true, mix(Color::red(), 64.0f / 255)},
    };
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Rect("Panel", canvas, {0, 0}, {400, 400});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    Image* image = Box("Face", panel, {0, 0}, {300, 300}, Color::white());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        group->set_alpha(c.groupAlpha);
        image->set_color(c.color);
        image->set_sprite(c.textured ? halfRed : nullptr);
        std::shared_ptr<Texture2D> frame = Draw();
        ASSERT_TRUE(frame);
        const Vector2 centre = ScreenRect(canvas, image).center();
        const Color got = frame->GetPixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_LT(Distance(got, c.expected), 0.015f)
            << "got " << got.r << ", " << got.g << ", " << got.b << "; expected " << c.expected.r << ", "
            << c.expected.g << ", " << c.expected.b;
        EXPECT_LT(Distance(frame->GetPixel(5, 5), kBackground), 0.01f) << "the background outside the panel";
        // The texture's edge is its own colour up to the rect's edge (no fringe from what lies
        // beside it in the texture page).
        const UiRect r = ScreenRect(canvas, image);
        // The first and last columns wholly covered by the rect. With edges at 118.125 and 286.875
        // these are 119 and 285; columns 118 and 286 are only partly covered and may blend with
        // the background.
        for (const int x : {static_cast<int>(std::ceil(r.xMin())), static_cast<int>(std::floor(r.xMax())) - 1})
            EXPECT_LT(Distance(frame->GetPixel(x, static_cast<int>(centre.y)), c.expected), 0.015f) << "column " << x;
    }
}

TEST_F(SdlUiRenderTest, CanvasesDrawBySortingOrderAndABusyCanvasTakesOneDrawCall) {
    // Made before the canvas that belongs under it, so drawing in the order of creation would put
    // red over blue and fail the check at the centre.
    Canvas* top = MakeCanvas("Top", 5);
    Canvas* bottom = MakeCanvas("Bottom", 1);
    Box("Blue", top, {0, 0}, {200, 200}, Color::blue());
    Box("Red", bottom, {0, 0}, {300, 300}, Color::red());
    // Sixty buttons: a picture from one texture, a label from the glyph atlas, alternating.
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    std::shared_ptr<Sprite> sprite = Sprite::Create(Texture2D::FromPixels(8, 8, pixels, "Face"));
    // Seven columns of 100 by 60 cells: button 59 is in column 3 of row 8, at (0, -120). At 90 by
    // 50 the faces do not touch each other. Each label is a child of its face and so follows it,
    // which makes the list switch between picture and glyphs sixty times.
    for (int i = 0; i < 60; ++i) {
        Image* face = Box("Button" + std::to_string(i), bottom,
                          {-300.0f + 100.0f * static_cast<float>(i % 7), -600.0f + 60.0f * static_cast<float>(i / 7)},
                          {90, 50}, Color::green());
        face->set_sprite(sprite);
        auto* label = Rect("Label", face, {0, 0}, {90, 50})->gameObject()->AddComponent<Text>();
        label->set_text("B" + std::to_string(i));
        label->set_fontSize(24);
    }
    std::shared_ptr<Texture2D> frame = Draw();
    ASSERT_TRUE(frame);
    const Vector2 centre = ScreenRect(top, top->transform()->GetChild(0)->gameObject()->GetComponent<Image>()).center();
    EXPECT_LT(Distance(frame->GetPixel(static_cast<int>(centre.x), static_cast<int>(centre.y)), Color::blue()), 0.01f)
        << "the higher sorting order draws on top";
    const platform::UiRenderer::Stats& stats = app_.uiRenderer().stats();
    EXPECT_EQ(stats.canvases, 2);
    // 2 boxes, 60 faces and 170 glyphs make 232: the labels B0 to B9 have two glyphs each, B10 to
    // B59 three.
    EXPECT_GT(stats.quads, 200);
    // The single call spans both canvases as well, so neither the change of canvas nor that of
    // texture may end the run.
    EXPECT_EQ(stats.drawCalls, 1) << "one texture and one glyph atlas fit one run";
    // The next frame uploads nothing: the textures are as they were.
    Draw();
    EXPECT_EQ(app_.uiRenderer().stats().textureUploads, 0);
}

// Six boxes, each with a texture of its own colour, show whether a box samples the right texture
// wherever that was placed. The second frame must give the same picture from the copies already
// made.
TEST_F(SdlUiRenderTest, TexturesShareOnePageUntilItIsFullAndTheRestDrawFromTheirOwn) {
    struct Case {
        int width, height;
        Color color;
    };
    // The page takes textures up to half its side; these three wide ones do not fit together.
    const Case cases[] = {{8, 8, Color::red()},    {2100, 4, Color::green()}, {1500, 8, Color::blue()},
                          {1500, 8, {1, 1, 0, 1}}, {1500, 8, {0, 1, 1, 1}},   {16, 16, {1, 0, 1, 1}}};
    Canvas* canvas = MakeCanvas();
    std::vector<Image*> images;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<uint8_t> pixels;
        // The conversion to bytes is exact because the channels used here are 0 or 1; fractions
        // would be cut off and could miss the 0.01 tolerance.
        for (int p = 0; p < c.width * c.height; ++p)
            pixels.insert(pixels.end(), {static_cast<uint8_t>(c.color.r * 255), static_cast<uint8_t>(c.color.g * 255),
                                         static_cast<uint8_t>(c.color.b * 255), 255});
        Image* image = Box("Box" + std::to_string(i), canvas, {0, 500.0f - 180.0f * static_cast<float>(i)}, {300, 120},
                           Color::white());
        image->set_sprite(Sprite::Create(Texture2D::FromPixels(c.width, c.height, pixels)));
        images.push_back(image);
    }
    for (int frameNo = 0; frameNo < 2; ++frameNo) {
        SCOPED_TRACE("frame " + std::to_string(frameNo));
        std::shared_ptr<Texture2D> frame = Draw();
        ASSERT_TRUE(frame);
        for (size_t i = 0; i < images.size(); ++i) {
            const Vector2 centre = ScreenRect(canvas, images[i]).center();
            EXPECT_LT(Distance(frame->GetPixel(static_cast<int>(centre.x), static_cast<int>(centre.y)), cases[i].color),
                      0.01f)
                << "box " << i;
        }
        const platform::UiRenderer::Stats& stats = app_.uiRenderer().stats();
        EXPECT_EQ(stats.textures, 6);
        // The small 16 x 16 texture comes after the one that found no room and is still among the
        // four, so one refusal must not close the page to later textures.
        EXPECT_EQ(stats.paged, 4) << "the 2100-pixel texture and the third 1500-pixel one have their own";
        EXPECT_EQ(stats.textureUploads, frameNo == 0 ? 6 : 0);
    }
}

}  // namespace
