#pragma once
// The 2D pass: draws every enabled root canvas's draw list (engine::Canvas::drawList) over the 3D
// frame, canvases by sorting order and each list in its order, in the render stage right after the
// canvases have built their lists (slot UiDraw, joined after the engine's list builder).
//  - Textures are copied with premultiplied alpha into one shared texture, the page (a font's
//    glyph atlas as white with its coverage, sprite atlases as they are, and a white block for
//    plain colours), side by side with their edges repeated once around them; a region is copied
//    again when its texture changes: a glyph atlas when a quad carries a newer `textureVersion`,
//    any other texture when its pixel buffer is replaced. A texture too big for the page keeps a GL
//    texture of its own (with mipmaps).
//  - All quads of a frame go into one dynamic vertex buffer, texture coordinates moved into the
//    page. A run of quads is drawn with one call; it ends only where the clip rectangle changes or
//    a quad's texture is not the run's (a texture of its own, or the page after one).
//  - Masks' clip rectangles become scissor rectangles; blending is premultiplied
//    (ONE, ONE_MINUS_SRC_ALPHA); the shader is one texture lookup times the colour.
// Draws into GlRenderer's frame (BeginOverlay), so the window and read-backs show the UI. Needs
// the GL context current for every call; main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"

namespace platform {

class GlRenderer;

class UiRenderer final : public engine::Subsystem {
public:
    /// The page's largest side, pixels; a texture goes into it when it is at most half as wide and
    /// as tall as this.
    static constexpr int kPageMax = 4096;

    /// What the last frame's pass did.
    struct Stats {
        int canvases = 0;
        int quads = 0;
        int drawCalls = 0;
        /// Textures copied to the GL this frame (into the page or their own; first uses and changes).
        int textureUploads = 0;
        /// Distinct textures the quads used, and of them those drawn from the page.
        int textures = 0;
        int paged = 0;
    };

    UiRenderer() = default;
    ~UiRenderer() override = default;
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Compiles the program and makes the buffers; draws into `target`'s frame (not owned, must
    /// outlive this). False, with the reason, when the context cannot.
    bool Init(GlRenderer* target, std::string* error);
    /// Frees every GL object (before the context goes).
    void Shutdown();
    bool initialized() const { return program_ != 0; }

    /// Draws the canvases (the engine's render stage).
    void Render() override;
    /// Forgets the uploaded textures (Engine::Reset).
    void Reset() override;

    const Stats& stats() const { return stats_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;  // premultiplied
    };
    /// A texture as this frame draws it.
    struct Used {
        const engine::Texture2D* texture = nullptr;
        bool glyphs = false;
        uint64_t version = 0;  // the newest among its quads (glyph atlases)
        // Where its texture coordinates go: the GL texture and u' = u0 + u * su (v likewise).
        unsigned id = 0;
        float u0 = 0, v0 = 0, su = 1, sv = 1;
    };
    /// A texture's place in the page (pixels; its repeated edge lies one pixel around it).
    struct Region {
        int x = 0, y = 0, w = 0, h = 0;
        const uint8_t* data = nullptr;
        uint64_t version = 0;
    };
    struct OwnTexture {
        unsigned id = 0;
        const uint8_t* data = nullptr;
        int width = 0, height = 0;
        uint64_t version = 0;
        uint64_t usedFrame = 0;
    };
    struct Run {
        size_t firstQuad = 0, quads = 0;
        unsigned texture = 0;
        bool clipped = false;
        int scissor[4] = {};
    };

    /// Gives each texture of `used_` its place: the page for those that fit, else a texture of
    /// its own; copies what is new or changed.
    void PlaceTextures();
    /// Lays this frame's pageable textures out anew in a page big enough for them; false when they
    /// do not fit together (the rest then draw from textures of their own).
    bool Repack();
    void EnsurePage(int width, int height);
    void CopyToPage(const Region& r, const engine::Texture2D& t, bool glyphs);
    unsigned OwnTextureFor(const Used& u);
    void EnsureIndices(size_t quads);
    void Sweep();

    GlRenderer* target_ = nullptr;
    unsigned program_ = 0;
    int screenUniform_ = -1;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
    size_t indexQuads_ = 0;
    uint64_t frame_ = 0;
    unsigned page_ = 0;
    int pageWidth_ = 0, pageHeight_ = 0;
    int nextX_ = 0;                                 // where the next region goes in the page
    std::unordered_map<uint64_t, Region> regions_;  // by the texture's instance id
    std::unordered_map<uint64_t, OwnTexture> own_;  // by the texture's instance id
    std::unordered_set<uint64_t> unpaged_;          // left out of the page at its last layout
    std::vector<Used> used_;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<uint8_t> staging_;
    Stats stats_;
};

}  // namespace platform
