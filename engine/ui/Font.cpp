#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Debug.h"

namespace engine {
namespace {

FT_Library library() {
    // One library for the process, never freed: faces may outlive any scope that would own it.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            Debug::LogError("FreeType could not start; UI text will be empty");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return lib;
}

// Height doublings summed over all fonts; it only rises, so a stored value that differs from the
// current one means some atlas has grown since.
uint64_t growths = 0;

constexpr int kAtlasStart = 512;
// Limits the height alone, which doubles from 512 up to 8192. The width stays at its start value,
// so a pixel's index in the atlas never changes.
constexpr int kAtlasMax = 8192;
// Empty pixels to the right of and above each glyph, so that sampling between pixels at those
// edges does not pick up a neighbour.
constexpr int kPadding = 1;

}  // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    std::string bytes;  // a memory face reads from these for its whole life
    // 0 until a size has been set; lets repeated requests at one size skip FreeType.
    int currentSize = 0;
    std::unordered_map<uint64_t, Glyph> glyphs;
    std::unordered_map<int, Metrics> metrics;

    int width = kAtlasStart, height = kAtlasStart;
    std::vector<uint8_t> alpha = std::vector<uint8_t>(static_cast<size_t>(kAtlasStart) * kAtlasStart, 0);
    struct Shelf {
        int y, height, x;
    };
    std::vector<Shelf> shelves;
    int shelfTop = 0;
    // Starts ahead of uploaded, so the first atlasTexture call fills the texture even when no
    // glyph has been placed.
    uint64_t version = 1;
    uint64_t uploaded = 0;
    std::shared_ptr<Texture2D> texture;

    ~Impl() {
        // Runs before the members are destroyed, so the bytes a memory face reads are still there.
        if (face) FT_Done_Face(face);
    }

    bool SetSize(int px) {
        if (!face) return false;
        if (px == currentSize) return true;
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return false;
        currentSize = px;
        return true;
    }

    /// A free place of w x h pixels, growing the atlas upwards when full; false when it cannot grow.
    bool Place(int w, int h, int* x, int* y) {
        // The first shelf that is tall enough and has room wins. A 10 x 12 glyph in an empty atlas
        // lands at (0, 0), the next one at (11, 0), and one 14 high opens a new shelf at y = 13.
        for (Shelf& s : shelves)
            if (h <= s.height && s.x + w + kPadding <= width) {
                *x = s.x;
                *y = s.y;
                s.x += w + kPadding;
                return true;
            }
        // Growing adds rows only, so it could not help a glyph that is too wide.
        if (w + kPadding > width) return false;
        while (shelfTop + h + kPadding > height) {
            if (height * 2 > kAtlasMax) return false;
            height *= 2;  // rows are appended at the top: every placed glyph keeps its pixels
            alpha.resize(static_cast<size_t>(width) * height, 0);
            ++growths;
        }
        // A shelf keeps the height of the glyph that opened it; taller ones can never join it.
        shelves.push_back({shelfTop, h, w + kPadding});
        *x = 0;
        *y = shelfTop;
        shelfTop += h + kPadding;
        return true;
    }
};

Font::Font(std::string name) : Object(std::move(name)), impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

const char* Font::DefaultPath() { return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"; }

std::shared_ptr<Font> Font::Default() {
    // Runs once, whatever the result: after a failed load every later call returns the same null
    // without trying again.
    static std::shared_ptr<Font> font = [] {
        std::string error;
        std::unique_ptr<Font> f = FromFile(DefaultPath(), 0, &error);
        if (!f) Debug::LogError("The default UI font did not load: " + error);
        return std::shared_ptr<Font>(std::move(f));
    }();
    return font;
}

std::unique_ptr<Font> Font::FromFile(const std::string& path, int faceIndex, std::string* error) {
    FT_Library lib = library();
    if (!lib) {
        if (error) *error = "FreeType is not available";
        return nullptr;
    }
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path becomes
    // the name.
    std::unique_ptr<Font> font(new Font(path.substr(path.find_last_of('/') + 1)));
    if (FT_New_Face(lib, path.c_str(), faceIndex, &font->impl_->face) != 0) {
        // Keeps the destructor from closing a face that never opened.
        font->impl_->face = nullptr;
        if (error) *error = "cannot read the font file " + path;
        return nullptr;
    }
    return font;
}

std::unique_ptr<Font> Font::FromMemory(std::string bytes, std::string name, int faceIndex, std::string* error) {
    FT_Library lib = library();
    if (!lib) {
        if (error) *error = "FreeType is not available";
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font(std::move(name)));
    // The bytes move to their final home before the face opens, because FreeType reads the buffer
    // in place and does not copy it.
    font->impl_->bytes = std::move(bytes);
    const std::string& b = font->impl_->bytes;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(b.data()), static_cast<FT_Long>(b.size()), faceIndex,
                           &font->impl_->face) != 0) {
        font->impl_->face = nullptr;
        if (error) *error = "not a font: " + font->name();
        return nullptr;
    }
    return font;
}

Font::Metrics Font::GetMetrics(int pixelSize) {
    auto it = impl_->metrics.find(pixelSize);
    if (it != impl_->metrics.end()) return it->second;
    Metrics m;
    // When the size cannot be set, the metrics stay zero and are cached like any others.
    if (impl_->SetSize(pixelSize)) {
        const FT_Size_Metrics& sm = impl_->face->size->metrics;
        // FreeType counts these in 1/64 pixel: 1152 becomes 18.0.
        m.ascender = static_cast<float>(sm.ascender) / 64.0f;
        m.descender = static_cast<float>(sm.descender) / 64.0f;
        m.lineHeight = static_cast<float>(sm.height) / 64.0f;
    }
    impl_->metrics[pixelSize] = m;
    return m;
}

bool Font::HasGlyph(char32_t codepoint) const { return impl_->face && FT_Get_Char_Index(impl_->face, codepoint) != 0; }

const Font::Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
    // Size in the upper half, codepoint in the lower: size 16 with 0x41 gives 0x1000000041.
    const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    auto it = impl_->glyphs.find(key);
    if (it != impl_->glyphs.end()) return it->second;
    Glyph g;
    Impl& im = *impl_;
    if (im.SetSize(pixelSize) && FT_Load_Char(im.face, codepoint, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot slot = im.face->glyph;
        g.advance = static_cast<float>(slot->advance.x) / 64.0f;
        g.left = static_cast<float>(slot->bitmap_left);
        g.top = static_cast<float>(slot->bitmap_top);
        const FT_Bitmap& bm = slot->bitmap;
        int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        // A space has an advance but no bitmap, so it stays 0 x 0. A glyph that finds no place
        // ends the same way: it still moves the pen but has nothing to draw.
        if (w > 0 && h > 0 && im.Place(w, h, &g.atlasX, &g.atlasY)) {
            g.width = w;
            g.height = h;
            // The bitmap's first row is its top; the atlas counts rows from the bottom.
            for (int row = 0; row < h; ++row) {
                // The pitch is the byte step between rows and may differ from the width, so rows
                // are copied one at a time.
                const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
                uint8_t* dst = &im.alpha[static_cast<size_t>(g.atlasY + h - 1 - row) * im.width + g.atlasX];
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // Eight pixels to a byte, the leftmost in the highest bit: x = 10 tests byte 1
                    // with mask 0x20.
                    for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    std::memcpy(dst, src, static_cast<size_t>(w));
                }
            }
            ++im.version;
        }
    }
    // Failed glyphs are cached too, so they are not tried again. References into an unordered_map
    // survive later inserts, so the result stays valid as long as the font does.
    return im.glyphs.emplace(key, g).first->second;
}

const Texture2D* Font::atlasTexture() {
    Impl& im = *impl_;
    if (im.texture && im.uploaded == im.version && im.texture->width() == im.width && im.texture->height() == im.height)
        return im.texture.get();
    // The RGBA picture is made when its pixels are read (a renderer's upload, a test), once for all
    // the glyphs added since: texts ask for the atlas as they are placed, headless runs never read it.
    // It shows the atlas as it is then, within the size it has now (the atlas grows by rows added at
    // the top, so these are its first pixels). The texture is the Impl's alone: the Impl outlives it.
    const size_t count = static_cast<size_t>(im.width) * static_cast<size_t>(im.height);
    Texture2D::PixelSource expand = [&im, count](std::vector<uint8_t>* rgba, std::string*) {
        rgba->assign(count * 4, 255);
        for (size_t i = 0; i < count; ++i) (*rgba)[i * 4 + 3] = im.alpha[i];
        return true;
    };
    if (!im.texture) im.texture = Texture2D::Deferred(im.width, im.height, std::move(expand), name() + " glyphs");
    else im.texture->SetDeferredPixelData(im.width, im.height, std::move(expand));
    im.uploaded = im.version;
    return im.texture.get();
}

int Font::atlasWidth() const { return impl_->width; }
int Font::atlasHeight() const { return impl_->height; }
// Neither term ever falls, so the sum cannot return to an earlier value.
uint64_t Font::atlasVersion() const { return impl_->version + static_cast<uint64_t>(impl_->height); }
uint64_t Font::atlasGrowths() { return growths; }

}  // namespace engine
