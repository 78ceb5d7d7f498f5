#pragma once
// A typeface for UI text (FreeType underneath): line metrics and glyphs at a pixel size, each glyph
// rasterised once into the font's glyph atlas, a CPU-side picture that grows on demand and that a
// renderer uploads when its version changes. Measurement comes from here, so headless runs and the
// window lay text out the same. The default font is WenQuanYi Micro Hei (Latin and CJK).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Font final : public Object {
public:
    /// Metrics of a line at a pixel size, in pixels (descender below the baseline, negative).
    struct Metrics {
        float ascender = 0, descender = 0, lineHeight = 0;
    };
    /// A glyph at a pixel size: its advance, its bitmap's place relative to the pen on the baseline
    /// (left, top) and its place in the atlas (pixels, rows counted from the bottom).
    struct Glyph {
        float advance = 0;
        float left = 0, top = 0;
        int width = 0, height = 0;
        int atlasX = 0, atlasY = 0;
    };

    /// The system's default font (WenQuanYi Micro Hei, face 0), loaded once; null (logged) when the
    /// file is missing.
    static std::shared_ptr<Font> Default();
    /// The default font's file.
    static const char* DefaultPath();
    /// A font file (TrueType, OpenType or a collection, face `faceIndex`); null with `*error` set.
    static std::unique_ptr<Font> FromFile(const std::string& path, int faceIndex = 0, std::string* error = nullptr);
    /// A font from the file's bytes (a resource or a bundle entry).
    static std::unique_ptr<Font> FromMemory(std::string bytes, std::string name, int faceIndex = 0,
                                            std::string* error = nullptr);

    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    Metrics GetMetrics(int pixelSize);
    /// The glyph of `codepoint` (the font's missing-glyph box when it has none), rasterised into the
    /// atlas on first use.
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
    /// Whether the font has a glyph of its own for `codepoint`.
    bool HasGlyph(char32_t codepoint) const;

    /// The glyph atlas as a texture: white, coverage in alpha, rows from the bottom up.
    const Texture2D* atlasTexture();
    int atlasWidth() const;
    int atlasHeight() const;
    /// Changes whenever glyphs are added or the atlas grows.
    uint64_t atlasVersion() const;

    /// Counts atlas enlargements of every font (texture coordinates made before one are stale).
    static uint64_t atlasGrowths();

private:
    explicit Font(std::string name);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
