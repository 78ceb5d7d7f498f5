/*
 * Turns UTF-8 text into placed lines and glyphs, and those into textured quads. LayoutText does
 * the measuring: it splits the text at newlines, breaks each paragraph greedily, drops lines that
 * do not fit, then walks a pen along each baseline. Text keeps one cached layout, which its
 * setters mark stale and LayoutIn rebuilds on the next request or when the rect differs. Both
 * populate methods draw from that cache, and PopulateForScreen adds a second cache of glyphs
 * rastered at the screen's size, tied to the layout's serial number.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Unicode.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

/// Characters between which a line may break without a space (CJK ideographs, kana, hangul).
bool breaksAround(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

/// Punctuation that never starts a line.
bool closing(char32_t c) {
    switch (c) {
    case 0x3001:
    case 0x3002:
    case 0xFF0C:
    case 0xFF0E:
    case 0xFF01:
    case 0xFF1F:
    case 0xFF1A:
    case 0xFF1B:
    case 0xFF09:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case U',':
    case U'.':
    case U'!':
    case U'?':
    case U')': return true;
    default: return false;
    }
}

// Half-open: `end` is one past the line's last character, so an empty line has start == end.
struct LineRange {
    size_t start, end;
};

/// Greedy line breaking of one paragraph: at the last space or CJK boundary that fits, else inside
/// the word. Trailing spaces hang past the edge and are not counted.
std::vector<LineRange> breakParagraph(const std::u32string& p, const std::vector<float>& adv, bool wrap,
                                      float maxWidth) {
    std::vector<LineRange> lines;
    size_t n = p.size(), start = 0, i = 0;
    // The best break seen on this line: it would end at breakEnd and the next one start at
    // breakAt. The two differ when spaces lie between them.
    size_t breakAt = std::u32string::npos, breakEnd = 0;
    float width = 0;
    while (i < n) {
        char32_t c = p[i];
        // Runs before the width test, so a boundary right in front of an overflowing character can
        // still be used.
        if (i > start && !closing(c) && (breaksAround(c) || breaksAround(p[i - 1])) && !isSpace(p[i - 1])) {
            breakAt = i;
            breakEnd = i;
        }
        // Requiring i > start leaves at least one character on each line, so the loop advances
        // even when maxWidth is narrower than a glyph. With advances of 10 and maxWidth 45, "ab
        // cd" overflows at 'd' (40 + 10): the line becomes "ab" and the next starts at 'c'.
        if (wrap && i > start && !isSpace(c) && width + adv[i] > maxWidth) {
            size_t end = i, next = i;
            if (breakAt != std::u32string::npos && breakAt > start) {
                end = breakEnd;
                next = breakAt;
            }
            lines.push_back({start, end});
            start = next;
            while (start < n && isSpace(p[start])) ++start;
            // Characters already passed but moved to the new line are measured again, and
            // `continue` then retests p[i] against the new width.
            i = std::max(i, start);
            width = 0;
            for (size_t k = start; k < i; ++k) width += adv[k];
            breakAt = std::u32string::npos;
            continue;
        }
        if (isSpace(c)) {
            // Only the first space of a run sets breakEnd, while breakAt moves past each one, so
            // the whole run falls between the two lines.
            if (i == 0 || !isSpace(p[i - 1])) breakEnd = i;
            breakAt = i + 1;
        }
        width += adv[i];
        ++i;
    }
    // Added even when the paragraph is empty, which is how blank lines keep their height.
    lines.push_back({start, n});
    // Trailing spaces do not count.
    for (LineRange& l : lines)
        while (l.end > l.start && isSpace(p[l.end - 1])) --l.end;
    return lines;
}

}  // namespace

TextLayout LayoutText(std::string_view utf8, const TextSettings& settings, const UiRect& rect) {
    TextLayout out;
    Font* font = settings.font;
    if (!font || settings.fontSize <= 0) return out;
    const int px = settings.fontSize;
    const Font::Metrics m = font->GetMetrics(px);
    const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap;

    struct Laid {
        std::u32string chars;
        float width;
    };
    std::vector<Laid> lines;
    std::u32string all = DecodeUtf8(utf8);
    size_t pos = 0;
    while (true) {
        // A newline separates paragraphs rather than ending them: "a\n" gives two lines, the
        // second empty, and an empty text gives one.
        size_t nl = all.find(U'\n', pos);
        std::u32string para = all.substr(pos, nl == std::u32string::npos ? std::u32string::npos : nl - pos);
        // Drops the carriage return of a CRLF ending so that it is neither measured nor drawn.
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        std::vector<float> adv(para.size());
        for (size_t i = 0; i < para.size(); ++i) adv[i] = font->GetGlyph(para[i], px).advance;
        for (const LineRange& r : breakParagraph(para, adv, wrap, rect.width)) {
            float w = 0;
            for (size_t k = r.start; k < r.end; ++k) w += adv[k];
            lines.push_back({para.substr(r.start, r.end - r.start), w});
        }
        if (nl == std::u32string::npos) break;
        pos = nl + 1;
    }
    out.totalLines = static_cast<int>(lines.size());

    const float lineStep = m.lineHeight * settings.lineSpacing;
    const float glyphHeight = m.ascender - m.descender;
    size_t shown = lines.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        shown = 0;
        // A line needs its glyph height, not a full step, below the previous lines. With step 20,
        // glyph height 18 and rect height 50, two lines fit (38) and a third does not (58). The
        // 0.01 absorbs float rounding.
        while (shown < lines.size() && static_cast<float>(shown) * lineStep + glyphHeight <= rect.height + 0.01f)
            ++shown;
    }
    lines.resize(shown);
    // With no line shown, the unsigned `shown - 1` would wrap around, hence the test.
    out.height = shown ? static_cast<float>(shown - 1) * lineStep + glyphHeight : 0.0f;

    // Relies on TextAnchor listing its values row by row, left to right: MiddleRight is 5, giving
    // column 2 and row 1.
    const int a = static_cast<int>(settings.alignment);
    const int column = a % 3, row = a / 3;
    // The block's upper edge, with y growing upwards. A middle-anchored block taller than the rect
    // spills equally over both edges.
    float top = row == 0 ? rect.yMax() : row == 1 ? rect.center().y + out.height * 0.5f : rect.yMin() + out.height;
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLayout::Line line;
        line.width = lines[i].width;
        line.baseline = top - m.ascender - static_cast<float>(i) * lineStep;
        line.x = column == 0   ? rect.xMin()
                 : column == 1 ? rect.center().x - line.width * 0.5f
                               : rect.xMax() - line.width;
        float pen = line.x;
        for (char32_t c : lines[i].chars) {
            AppendUtf8(line.text, c);
            const Font::Glyph& g = font->GetGlyph(c, px);
            // Glyphs without a bitmap get no quad but still move the pen.
            if (g.width > 0 && g.height > 0) {
                TextLayout::PlacedGlyph pg;
                pg.codepoint = c;
                pg.origin = {pen, line.baseline};
                // g.top is the bitmap's upper edge above the baseline: baseline 100, top 10 and
                // height 12 span y from 98 to 110.
                pg.quad = UiRect::MinMax({pen + g.left, line.baseline + g.top - static_cast<float>(g.height)},
                                         {pen + g.left + static_cast<float>(g.width), line.baseline + g.top});
                pg.atlas = {static_cast<float>(g.atlasX), static_cast<float>(g.atlasY), static_cast<float>(g.width),
                            static_cast<float>(g.height)};
                out.glyphs.push_back(pg);
            }
            pen += g.advance;
        }
        out.lines.push_back(std::move(line));
    }
    return out;
}

Text::Text() { set_color({0.196f, 0.196f, 0.196f, 1}); }

void Text::set_text(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    Dirty();
}

void Text::set_font(std::shared_ptr<Font> f) {
    font_ = std::move(f);
    Dirty();
}

void Text::set_fontAsset(Ref<Font> f) { set_font(SharedFrom(f)); }

// Clamped to at least 1, since LayoutText returns an empty layout for sizes of zero or less.
void Text::set_fontSize(int s) {
    settings_.fontSize = std::max(1, s);
    Dirty();
}

void Text::set_alignment(TextAnchor a) {
    settings_.alignment = a;
    Dirty();
}

void Text::set_horizontalOverflow(HorizontalWrapMode m) {
    settings_.horizontalOverflow = m;
    Dirty();
}

void Text::set_verticalOverflow(VerticalWrapMode m) {
    settings_.verticalOverflow = m;
    Dirty();
}

void Text::set_lineSpacing(float s) {
    settings_.lineSpacing = s;
    Dirty();
}

// settings_.font stays null; each layout works on a copy of the settings with this font filled in.
Font* Text::usedFont() const { return font_ ? font_.get() : Font::Default().get(); }

const TextLayout& Text::layout() const {
    const RectTransform* rt = rectTransform();
    return LayoutIn(rt ? rt->rect() : UiRect{});
}

// The returned reference is to the shared cache, so a later call with another rect overwrites what
// it shows. Moving the rect also forces a new layout, because glyph positions include the rect's
// origin.
const TextLayout& Text::LayoutIn(const UiRect& r) const {
    if (dirty_ || !(r == laidOutIn_)) {
        TextSettings s = settings_;
        s.font = usedFont();
        layout_ = LayoutText(text_, s, r);
        laidOutIn_ = r;
        dirty_ = false;
        // The first layout gets serial 1, so the initial screenSerial_ of 0 cannot match it.
        ++layoutSerial_;
    }
    return layout_;
}

float Text::preferredWidth() const {
    TextSettings s = settings_;
    s.font = usedFont();
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    // The rect passed below is empty, so truncation would drop the lines before they are measured.
    s.verticalOverflow = VerticalWrapMode::Overflow;
    float w = 0;
    for (const auto& line : LayoutText(text_, s, {}).lines) w = std::max(w, line.width);
    return w;
}

float Text::preferredHeight() const {
    TextSettings s = settings_;
    s.font = usedFont();
    s.verticalOverflow = VerticalWrapMode::Overflow;
    const RectTransform* rt = rectTransform();
    return LayoutText(text_, s, rt ? rt->rect() : UiRect{}).height;
}

void Text::Populate(std::vector<UiDrawQuad>& out, const UiRect& rect) const {
    const TextLayout& l = LayoutIn(rect);
    Font* font = usedFont();
    if (!font || l.glyphs.empty()) return;
    const Texture2D* atlas = font->atlasTexture();
    const float w = static_cast<float>(font->atlasWidth()), h = static_cast<float>(font->atlasHeight());
    const Color c = drawColor();
    const uint64_t version = font->atlasVersion();
    for (const auto& g : l.glyphs) {
        // Atlas pixels become fractions of the atlas size: x 64 in a 512-wide atlas is 0.125.
        AddQuad(out, g.quad, {g.atlas.x / w, g.atlas.y / h, g.atlas.width / w, g.atlas.height / h}, c, atlas);
        out.back().glyphs = true;
        out.back().textureVersion = version;
    }
}

void Text::PopulateForScreen(std::vector<UiDrawQuad>& out, const UiRect& rect, float pixelScale) const {
    // Beyond this a glyph would not fit the atlas's width: such text is drawn from the layout's own
    // (smaller) glyphs, scaled.
    constexpr float kLargestRaster = 256.0f;
    const float size = static_cast<float>(settings_.fontSize) * pixelScale;
    // Written as !(x > 0) so that a NaN scale also takes the plain path.
    if (!(pixelScale > 0.0f) || std::abs(pixelScale - 1.0f) < 1e-4f || size > kLargestRaster || size < 1.0f) {
        Populate(out, rect);
        return;
    }
    const TextLayout& l = LayoutIn(rect);
    Font* font = usedFont();
    if (!font || l.glyphs.empty()) return;
    const int px = static_cast<int>(std::lround(size));
    // Colour and atlas size are not part of the key because they are applied afresh on each call
    // below.
    if (screenSerial_ != layoutSerial_ || screenScale_ != pixelScale || screenFont_ != font) {
        // Each glyph keeps the layout's pen position, so the text stands where the layout says;
        // its bitmap comes at the screen's size, one atlas pixel to one screen pixel.
        screenGlyphs_.clear();
        // Converts raster pixels back to rect units: at scale 1.5, a bitmap 30 pixels wide covers
        // 20 units.
        const float unit = 1.0f / pixelScale;
        for (const auto& pg : l.glyphs) {
            const Font::Glyph& g = font->GetGlyph(pg.codepoint, px);
            if (g.width <= 0 || g.height <= 0) continue;
            const float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
            ScreenGlyph sg;
            sg.quad = {pg.origin.x + g.left * unit, pg.origin.y + (g.top - h) * unit, w * unit, h * unit};
            sg.atlas = {static_cast<float>(g.atlasX), static_cast<float>(g.atlasY), w, h};
            screenGlyphs_.push_back(sg);
        }
        screenSerial_ = layoutSerial_;
        screenScale_ = pixelScale;
        screenFont_ = font;
    }
    const Texture2D* atlas = font->atlasTexture();
    const float w = static_cast<float>(font->atlasWidth()), h = static_cast<float>(font->atlasHeight());
    const Color c = drawColor();
    const uint64_t version = font->atlasVersion();
    for (const ScreenGlyph& g : screenGlyphs_) {
        AddQuad(out, g.quad, {g.atlas.x / w, g.atlas.y / h, g.atlas.width / w, g.atlas.height / h}, c, atlas);
        out.back().glyphs = true;
        out.back().textureVersion = version;
    }
}

}  // namespace engine
