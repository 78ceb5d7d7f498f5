#pragma once
// UI text: UTF-8 (CJK included) in a font at a size in reference pixels, aligned in its rect at one of
// nine anchors, wrapped at word breaks (and between CJK characters) or overflowing, with lines that
// do not fit cut off or shown, and a line spacing. The layout (line breaks, glyph places, preferred
// size) is computed here with the font's metrics, the same headless and windowed.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// How a text is laid out.
struct TextSettings {
    Font* font = nullptr;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
};

/// A laid-out text, in the rect's space (y up).
struct TextLayout {
    struct Line {
        /// The line's characters, as UTF-8, without the spaces or line break it ended at.
        std::string text;
        float width = 0;
        float baseline = 0;
        float x = 0;
    };
    struct PlacedGlyph {
        char32_t codepoint = 0;
        /// The pen on the baseline where the glyph is drawn from.
        Vector2 origin;
        UiRect quad;
        /// Pixels of the font's atlas.
        UiRect atlas;
    };
    std::vector<Line> lines;
    std::vector<PlacedGlyph> glyphs;
    /// Lines the text has before truncation.
    int totalLines = 0;
    /// The height of the shown lines (ascender of the first to descender of the last).
    float height = 0;
};

/// Lays `utf8` out in `rect`. Invalid UTF-8 shows as U+FFFD.
TextLayout LayoutText(std::string_view utf8, const TextSettings& settings, const UiRect& rect);

class Text final : public Graphic {
public:
    Text();

    const std::string& text() const { return text_; }
    void set_text(std::string t);
    /// Unset: the default font.
    const std::shared_ptr<Font>& font() const { return font_; }
    void set_font(std::shared_ptr<Font> f);
    /// The font as a file reference (a resource path).
    Ref<Font> fontAsset() const { return Ref<Font>(font_.get()); }
    void set_fontAsset(Ref<Font> f);
    /// Reference pixels.
    int fontSize() const { return settings_.fontSize; }
    void set_fontSize(int s);
    TextAnchor alignment() const { return settings_.alignment; }
    void set_alignment(TextAnchor a);
    HorizontalWrapMode horizontalOverflow() const { return settings_.horizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return settings_.verticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode m);
    float lineSpacing() const { return settings_.lineSpacing; }
    void set_lineSpacing(float s);

    /// The layout in the current rect.
    const TextLayout& layout() const;
    /// The width of the longest line without wrapping.
    float preferredWidth() const;
    /// The height of all lines wrapped at the current width.
    float preferredHeight() const;

    void Populate(std::vector<UiDrawQuad>& out, const UiRect& rect) const override;
    /// The layout's glyphs rastered at `fontSize * pixelScale` pixels, each drawn pixel for pixel
    /// from its place on the layout's pen line: crisp on a canvas scaled to the screen.
    void PopulateForScreen(std::vector<UiDrawQuad>& out, const UiRect& rect, float pixelScale) const override;

private:
    /// A glyph as the screen shows it: its quad in the rect's space and its pixels in the atlas.
    struct ScreenGlyph {
        UiRect quad;
        UiRect atlas;
    };

    Font* usedFont() const;
    const TextLayout& LayoutIn(const UiRect& r) const;
    void Dirty() { dirty_ = true; }

    std::string text_;
    std::shared_ptr<Font> font_;
    TextSettings settings_;
    mutable TextLayout layout_;
    mutable bool dirty_ = true;
    mutable UiRect laidOutIn_;
    mutable uint64_t layoutSerial_ = 0;  // counts layouts made
    // The layout's glyphs at the last screen scale drawn, for layout `screenSerial_`.
    mutable std::vector<ScreenGlyph> screenGlyphs_;
    mutable float screenScale_ = 0;
    mutable uint64_t screenSerial_ = 0;
    mutable const Font* screenFont_ = nullptr;
};

}  // namespace engine
