// Text with the default font: measurement from FreeType, line breaks at spaces and between CJK
// characters, the nine alignments, truncation, line spacing, invalid UTF-8, and the glyph atlas.

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Unicode.h"
#include "engine/ui/Text.h"

namespace ui_test {
namespace {

using namespace engine;

// Checks text layout and drawing against advances and metrics measured from the same font, so the
// expected values do not depend on which default font is installed. Most tests pass a string
// through Lay, which calls LayoutText on a rect whose corner is at 0, 0 with y growing upwards,
// and read back lines, baselines and glyph quads. The later ones put Text components on a canvas,
// build its draw list, and follow each quad's texture coordinates into the atlas pixels. SetUp has
// to find the font first, because Advance and Lay use the pointer unchecked.
class TextTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A plain pointer that does not own the font. The fatal assertion below ends the set-up,
        // and the test body is then not run with a null font.
        font = Font::Default().get();
        ASSERT_NE(font, nullptr) << Font::DefaultPath();
    }
    float Advance(char32_t c, int px = 32) { return font->GetGlyph(c, px).advance; }
    // The default height of 1000 leaves room for the short texts here, so no line is cut by
    // accident. The default size matches that of Advance, which lets widths be compared directly.
    TextLayout Lay(std::string_view text, float width, float height = 1000, int px = 32,
                   TextAnchor anchor = TextAnchor::UpperLeft) {
        TextSettings s;
        s.font = font;
        s.fontSize = px;
        s.alignment = anchor;
        return LayoutText(text, s, {0, 0, width, height});
    }
    static std::vector<std::string> Lines(const TextLayout& l) {
        std::vector<std::string> out;
        for (const auto& line : l.lines) out.push_back(line.text);
        return out;
    }
    Font* font = nullptr;
};

TEST_F(TextTest, TheDefaultFontHasLatinAndChineseGlyphs) {
    // Wrapping the literal in a string leaves out its terminating null, which a loop over the bare
    // array would also visit.
    for (char32_t c : std::u32string(U"Ab9开启自动模式")) EXPECT_TRUE(font->HasGlyph(c)) << static_cast<uint32_t>(c);
    Font::Metrics m = font->GetMetrics(32);
    EXPECT_GT(m.ascender, 0);
    EXPECT_LT(m.descender, 0);
    // The descender is negative, so subtracting it adds the part below the baseline. One pixel of
    // slack is allowed.
    EXPECT_GE(m.lineHeight, m.ascender - m.descender - 1);
    EXPECT_GT(Advance(U'开'), Advance(U'i')) << "ideographs are wider than a narrow Latin letter";
}

TEST_F(TextTest, LinesBreakAtSpacesAndBetweenChineseCharacters) {
    const float word = Advance(U'a') * 3;
    const float space = Advance(U' ');
    const float han = Advance(U'开');
    struct Case {
        const char* what;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    // Widths are sums of advances, with one pixel to spare where the text must fit. Two words
    // without the space are too narrow for "aaa aaa", so it breaks. In the closing mark case four
    // characters would fit, but the comma would then start the second line, so 动 moves down with
    // it and three remain. The mixed case lets three "a" stand for "A", "u" and "t".
    const std::vector<Case> cases = {
        {"fits on one line", "aaa aaa", word * 2 + space + 1, {"aaa aaa"}},
        {"breaks at the space, which is dropped", "aaa aaa", word * 2, {"aaa", "aaa"}},
        {"a word longer than the line breaks inside", "aaaaaa", word + 1, {"aaa", "aaa"}},
        {"line breaks in the text", "aaa\naaa\n\naaa", 1000, {"aaa", "aaa", "", "aaa"}},
        {"Chinese fits", "开启自动模式", han * 6 + 1, {"开启自动模式"}},
        {"Chinese breaks between any two characters", "开启自动模式", han * 4 + 1, {"开启自动", "模式"}},
        {"a closing mark stays with its character", "开启自动，模式", han * 4 + 1, {"开启自", "动，模式"}},
        {"mixed", "Auto 开启自动模式", word + Advance(U'o') + space + han * 2 + 1, {"Auto 开启", "自动模式"}},
        {"no wrap when the width is generous", "Auto mode on", 1000, {"Auto mode on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lines(Lay(c.text, c.width)), c.lines);
    }
    // "Auto" is four letters: check the mixed case measured the real advances.
    EXPECT_GT(Advance(U'A'), 0);
}

TEST_F(TextTest, WidthsAndGlyphPlacesComeFromTheAdvances) {
    TextLayout l = Lay("开启自动模式", 1000);
    ASSERT_EQ(l.lines.size(), 1u);
    // The line width is the plain sum of the six advances, with nothing added between characters.
    EXPECT_FLOAT_EQ(l.lines[0].width, Advance(U'开') + Advance(U'启') + Advance(U'自') + Advance(U'动') +
                                          Advance(U'模') + Advance(U'式'));
    ASSERT_EQ(l.glyphs.size(), 6u);
    for (size_t i = 1; i < l.glyphs.size(); ++i) EXPECT_GT(l.glyphs[i].quad.x, l.glyphs[i - 1].quad.x);
    Font::Metrics m = font->GetMetrics(32);
    // With y growing upwards, the first baseline lies one ascender below the rect's top edge at
    // 1000.
    EXPECT_FLOAT_EQ(l.lines[0].baseline, 1000 - m.ascender);
    for (const auto& g : l.glyphs) {
        EXPECT_LE(g.quad.yMax(), 1000.5f) << "glyphs stay below the top";
        EXPECT_GT(g.atlas.width, 0);
    }
}

TEST_F(TextTest, NineAlignmentsPlaceTheBlock) {
    const UiRect rect{0, 0, 400, 300};
    TextLayout top = Lay("aaa", 400, 300, 32, TextAnchor::UpperLeft);
    const float w = top.lines[0].width, h = top.height;
    Font::Metrics m = font->GetMetrics(32);
    // The anchor's number encodes its place: the remainder by 3 picks the column and the quotient
    // the row. For 5 that is column 2 and row 1, the right edge at middle height. Reordering the
    // enum would break this.
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        TextLayout l = Lay("aaa", rect.width, rect.height, 32, static_cast<TextAnchor>(a));
        ASSERT_EQ(l.lines.size(), 1u);
        const float x[3] = {0, (400 - w) / 2, 400 - w};
        // The top edge of the text block for each row: at the rect's top, half a block above the
        // centre at 150, or one block height above the bottom.
        const float blockTop[3] = {300, 150 + h / 2, h};
        EXPECT_NEAR(l.lines[0].x, x[a % 3], 1e-3f);
        EXPECT_NEAR(l.lines[0].baseline, blockTop[a / 3] - m.ascender, 1e-3f);
    }
}

TEST_F(TextTest, TruncationOverflowAndLineSpacing) {
    Font::Metrics m = font->GetMetrics(32);
    // Two lines need one line height between their baselines plus the glyph height of a single
    // line, which is how the rect below is sized.
    const float glyphHeight = m.ascender - m.descender;
    TextSettings s;
    s.font = font;
    s.fontSize = 32;
    // Room for two lines exactly.
    UiRect rect{0, 0, 1000, m.lineHeight + glyphHeight};
    TextLayout cut = LayoutText("one\ntwo\nthree", s, rect);
    EXPECT_EQ(Lines(cut), (std::vector<std::string>{"one", "two"}));
    // The total still counts the line that was cut.
    EXPECT_EQ(cut.totalLines, 3);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(LayoutText("one\ntwo\nthree", s, rect).lines.size(), 3u);
    // The settings carry over from step to step. At double spacing two lines are taller than the
    // rect, so the second one is kept only because vertical overflow is already on.
    s.lineSpacing = 2.0f;
    TextLayout spaced = LayoutText("one\ntwo", s, rect);
    EXPECT_FLOAT_EQ(spaced.lines[0].baseline - spaced.lines[1].baseline, 2 * m.lineHeight);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(LayoutText("aaa aaa aaa", s, {0, 0, 10, 500}).lines.size(), 1u) << "overflow never wraps";
}

TEST_F(TextTest, InvalidUtf8ShowsReplacementCharacters) {
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(DecodeUtf8("a\xff"
                         "b"),
              U"a\uFFFDb");
    // These are the first two of the three bytes of 开, and each gives its own replacement
    // character.
    EXPECT_EQ(DecodeUtf8("\xe5\xbc"), U"\uFFFD\uFFFD") << "a cut-off sequence";
    // Decoded naively, these two bytes would give "/", which must be written as one byte.
    EXPECT_EQ(DecodeUtf8("\xc0\xaf"), U"\uFFFD\uFFFD") << "an overlong encoding";
    EXPECT_EQ(DecodeUtf8("开"), U"开");
}

TEST_F(TextTest, TextComponentDrawsGlyphQuadsFromTheAtlas) {
    Canvas* canvas = MakeCanvas();
    auto* rt = Rect("Label", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100});
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->set_fontSize(40);
    text->set_alignment(TextAnchor::MiddleCenter);
    text->set_text("开启自动模式");
    canvas->BuildDrawList();
    const auto& quads = canvas->drawList();
    ASSERT_EQ(quads.size(), 6u);
    // No font was set on the component, so its quads must use the default font's atlas.
    const Texture2D* atlas = Font::Default()->atlasTexture();
    UiRect screen = ScreenRect(canvas, text);
    for (const UiDrawQuad& q : quads) {
        EXPECT_TRUE(q.glyphs);
        EXPECT_EQ(q.texture, atlas);
        // Corners 0 and 2 are opposite, so testing both covers the whole quad.
        EXPECT_TRUE(screen.Contains(q.position[0]) && screen.Contains(q.position[2]));
        // The glyph's pixels are in the atlas where its texture coordinates point.
        int x = static_cast<int>((q.uv[0].x + q.uv[2].x) * 0.5f * static_cast<float>(atlas->width()));
        // Texture coordinates run from 0 to 1, so 0.25 in an atlas 512 rows high is row 128.
        int y0 = static_cast<int>(q.uv[0].y * static_cast<float>(atlas->height()));
        int y1 = static_cast<int>(q.uv[2].y * static_cast<float>(atlas->height()));
        float coverage = 0;
        for (int y = y0; y < y1; ++y) coverage += atlas->GetPixel(x, y).a;
        EXPECT_GT(coverage, 0) << "an empty atlas column";
    }
    EXPECT_NEAR(text->preferredWidth(), text->layout().lines[0].width, 1e-3f);
}

TEST_F(TextTest, TheAtlasGrowsKeepingItsGlyphsAndTheDrawListPointsAtThem) {
    // A font of its own, so that its atlas starts small.
    std::string error;
    std::shared_ptr<Font> own(Font::FromFile(Font::DefaultPath(), 0, &error));
    ASSERT_TRUE(own) << error;
    // Read before any text uses the font, as the baseline for the growth check.
    const int startHeight = own->atlasHeight();
    Canvas* canvas = MakeCanvas();
    // A first text placed while the atlas is small, then one that makes it grow.
    auto* first =
        Rect("Title", canvas, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100})->gameObject()->AddComponent<Text>();
    first->set_font(own);
    first->set_fontSize(64);
    first->set_text("Abc");
    auto* rt = Rect("Page", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->set_font(own);
    text->set_fontSize(64);
    std::string many;
    // For 0x4E00 the three bytes come out as E4 B8 80.
    for (char32_t c = 0x4E00; c < 0x4E00 + 120; ++c) {
        // UTF-8 of a BMP ideograph: three bytes.
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    text->set_text(many);
    canvas->BuildDrawList();
    EXPECT_GT(own->atlasHeight(), startHeight) << "120 glyphs of 64 pixels do not fit the first atlas";
    const Texture2D* atlas = own->atlasTexture();
    // The texture must match the font's height, because the rows below are computed from it.
    EXPECT_EQ(atlas->height(), own->atlasHeight());
    int empty = 0, misplaced = 0, glyphs = 0;
    for (const UiDrawQuad& q : canvas->drawList()) {
        if (!q.glyphs) continue;
        ++glyphs;
        int x0 = static_cast<int>(q.uv[0].x * static_cast<float>(atlas->width()));
        int x1 = static_cast<int>(q.uv[2].x * static_cast<float>(atlas->width()));
        // Coordinates left over from an atlas half as high would make a glyph of 40 rows span 80
        // here, which the misplaced count catches.
        int y0 = static_cast<int>(q.uv[0].y * static_cast<float>(atlas->height()));
        int y1 = static_cast<int>(q.uv[2].y * static_cast<float>(atlas->height()));
        float coverage = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) coverage += atlas->GetPixel(x, y).a;
        if (coverage < 1.0f) ++empty;
        // The atlas rows the quad shows are as many as the glyph's pixels (the canvas scale is 1).
        if (std::abs(static_cast<float>(y1 - y0) - (q.position[2].y - q.position[0].y)) > 1.0f) ++misplaced;
    }
    // Guards against the checks passing on a nearly empty list.
    EXPECT_GT(glyphs, 40);
    for (const UiDrawQuad& q : canvas->drawList()) EXPECT_EQ(q.textureVersion, own->atlasVersion());
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(misplaced, 0) << "texture coordinates made before the atlas grew point at the wrong rows";
}

}  // namespace
}  // namespace ui_test
