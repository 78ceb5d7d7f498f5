#pragma once
// The 2D pass: draws every enabled root canvas's draw list (engine::Canvas::drawList) over the 3D
// frame, canvases by sorting order and each list in its order, in the render stage right after the
// canvases have built their lists (slot UiDraw, joined after the engine's list builder).
//  - Textures are uploaded on first use with premultiplied alpha (sprite atlases with mipmaps, a
//    font's glyph atlas as one coverage channel) and again when they change: a glyph atlas when a
//    quad carries a newer `textureVersion`, any other texture when its pixel buffer is replaced.
//  - All quads of a frame go into one dynamic vertex buffer. A run of quads is drawn with one call;
//    it ends only where the clip rectangle changes or a quad's texture is not among the run's
//    texture slots (kTextureSlots, so a kit atlas and a glyph atlas interleave in one run).
//  - Masks' clip rectangles become scissor rectangles; blending is premultiplied
//    (ONE, ONE_MINUS_SRC_ALPHA).
// Draws into GlRenderer's frame (BeginOverlay), so the window and read-backs show the UI. Needs
// the GL context current for every call; main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"

namespace platform {

class GlRenderer;

class UiRenderer final : public engine::Subsystem {
public:
    /// Textures one draw call can sample.
    static constexpr int kTextureSlots = 4;

    /// What the last frame's pass did.
    struct Stats {
        int canvases = 0;
        int quads = 0;
        int drawCalls = 0;
        /// Textures sent to the GL this frame (first uses and changes).
        int textureUploads = 0;
    };

    UiRenderer() = default;
    ~UiRenderer() override;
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
        int32_t slot;        // texture slot, -1: the colour alone
    };
    struct TextureGl {
        unsigned id = 0;
        const uint8_t* data = nullptr;
        int width = 0, height = 0;
        uint64_t version = 0;
        uint64_t usedFrame = 0;
    };
    struct Run {
        size_t firstQuad = 0, quads = 0;
        unsigned textures[kTextureSlots] = {};
        int slotsUsed = 0;
        bool clipped = false;
        int scissor[4] = {};
    };

    /// The GL texture for a quad's texture, uploaded when new or changed.
    unsigned TextureFor(const engine::UiDrawQuad& q, uint64_t version);
    void Upload(TextureGl& gl, const engine::Texture2D& texture, bool glyphs);
    void EnsureIndices(size_t quads);
    void Sweep();

    GlRenderer* target_ = nullptr;
    unsigned program_ = 0;
    int screenUniform_ = -1;
    unsigned vao_ = 0, vbo_ = 0, ebo_ = 0;
    size_t indexQuads_ = 0;
    uint64_t frame_ = 0;
    std::unordered_map<uint64_t, TextureGl> textures_;  // by the texture's instance id
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<uint8_t> staging_;
    Stats stats_;
};

}  // namespace platform
