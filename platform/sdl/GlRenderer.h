#pragma once
// Draws the engine's scene with OpenGL 3.3 core (through libepoxy) into an off-screen frame the
// size of the game's screen, multisampled where the context allows it and resolved at the end of
// the frame, which Present then puts into the window's letterbox and ReadFrame reads back. It
// joins the frame loop's render stage after the particle step and draws what RenderSystem lists:
//  - every enabled camera by depth: its clear flags and background colour (or gradient), its
//    projection, the layers of its culling mask;
//  - every MeshRenderer with a MeshFilter: renderers that share a mesh and a material are drawn
//    in one instanced call (a renderer with its own material instance gets a call of its own),
//    lit by up to four directional lights plus the ambient light ("Unlit" shaders are not lit),
//    with the material's colour and main texture, and the fog of RenderSettings; materials from
//    the AlphaTest queue discard below `_Cutoff`, Transparent ones blend, back to front; the first
//    directional light with shadows casts them from lit opaque renderers onto lit ones, through a
//    shadow map fitted to the first `shadowDistance` units of the camera's view;
//  - live particles as camera-facing quads of their size and colour, fading over their life.
// Fog is reckoned for every pixel. Lighting and fog work on the colours as written (sRGB values),
// and an opaque surface shows the colour so reckoned; blended draws mix with what lies beneath on
// linear light, through an sRGB frame, where the context gives one.
// Meshes and textures are uploaded once and again when they change; decoding a texture that
// names its file happens here on first use (SDL_image).
// Needs the GL context current on the calling thread for every call; main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "platform/sdl/Letterbox.h"

namespace engine {
class Camera;
class Light;
class Material;
class Mesh;
}  // namespace engine

namespace platform {

class GlRenderer final : public engine::Subsystem {
public:
    /// What the last frame took.
    struct Stats {
        int drawCalls = 0;
        /// Mesh instances drawn (after culling).
        int instances = 0;
        /// Renderers left out because they were outside the view.
        int culled = 0;
        int particles = 0;
        /// Mesh instances drawn into the shadow map (not counted in the above).
        int shadowCasters = 0;
    };

    GlRenderer() = default;
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders and makes the GL objects; false, with the reason, when the context
    /// cannot (or is older than 3.3).
    bool Init(std::string* error);
    /// Samples per pixel asked of the scene's frame (default 4; 0 or 1: none). The context may give
    /// fewer, or none; takes effect when the frame is next made (Init, a new size).
    void SetRequestedSamples(int samples);
    /// Samples per pixel of the scene's frame as made (0: not multisampled).
    int samples() const { return samples_; }
    /// Whether blended draws (transparent materials, particles) are to blend on linear light
    /// (default true): the frame is then sRGB and decodes, blends and encodes around them, while
    /// every colour drawn opaque stays as written. Takes effect when the frame is next made.
    void SetRequestedLinearBlending(bool on);
    /// Whether the frame as made blends on linear light (false: on the colours as written, when
    /// not asked for or the context refuses an sRGB frame; the log says which).
    bool linearBlending() const { return linearBlending_; }
    /// Frees every GL object (before the context goes).
    void Shutdown();
    bool initialized() const { return ready_; }

    /// The size of the frame the scene is drawn into, pixels (the letterbox's viewport).
    void SetTargetSize(int width, int height);
    int targetWidth() const { return width_; }
    int targetHeight() const { return height_; }

    /// Draws the frame (the engine's render stage).
    void Render() override;
    /// Forgets the uploaded meshes and textures (Engine::Reset).
    void Reset() override;

    /// Binds this frame's plain (resolved) frame buffer and its viewport for a pass drawn over the
    /// scene (the UI); false before a frame has been drawn.
    bool BeginOverlay();
    /// Puts the last frame into the window's back buffer: black bars, the frame in the viewport.
    void Present(const Letterbox& letterbox);
    /// The last frame's pixels, rows bottom-up (nullptr before the first frame).
    std::shared_ptr<engine::Texture2D> ReadFrame() const;

    const Stats& stats() const { return stats_; }
    /// "OpenGL <version> (<renderer>)" of the context.
    const std::string& description() const { return description_; }

private:
    struct MeshGl {
        std::weak_ptr<const engine::Mesh> mesh;
        unsigned vao = 0, vbo = 0, ebo = 0;
        int indexCount = 0;
        uint64_t hash = 0;
        uint64_t checkedFrame = 0;
        engine::Vector3 center;  // bounding sphere, mesh space
        float radius = 0;
    };
    struct TextureGl {
        std::weak_ptr<engine::Texture2D> texture;
        unsigned id = 0;
        const uint8_t* data = nullptr;
        int width = 0, height = 0;
        bool failed = false;  // a file that does not decode is reported once
    };
    struct Instance {
        float model[16];
        float depth;  // distance along the view (transparent sorting)
    };
    struct Batch {
        MeshGl* mesh = nullptr;
        engine::Material* material = nullptr;
        bool mirrored = false;
        int queue = 0;
        int sortingOrder = 0;
        float farthest = 0;
        std::vector<Instance> instances;
    };
    /// Draws `b`'s instances, whose matrices start at `firstInstance` in the uploaded instance buffer.
    void DrawBatch(const Batch& b, size_t firstInstance);
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> uniforms;
        int U(const char* name);
    };

    void DrawCamera(engine::Camera& camera);
    void DrawGradient(engine::Color bottom, engine::Color top);
    /// Draws the shadow map for `camera` from the first shadowing directional light; false when
    /// there is none (or nothing casts).
    bool DrawShadowMap(engine::Camera& camera);
    void UploadInstances();
    /// Fills `batches_` with the visible mesh renderers of the layers in `mask`, in drawing order.
    void GatherBatches(const engine::Matrix4x4& view, const engine::Matrix4x4& viewProj, uint32_t mask,
                       bool castersOnly = false);
    void DrawBatches(const engine::Matrix4x4& view, const engine::Matrix4x4& viewProj);
    void DrawParticles(const engine::Matrix4x4& view, const engine::Matrix4x4& viewProj, uint32_t mask);
    void SetFrameUniforms(Program& p, const engine::Matrix4x4& view, const engine::Matrix4x4& viewProj);
    MeshGl* MeshFor(const std::shared_ptr<const engine::Mesh>& mesh);
    unsigned TextureFor(const std::shared_ptr<engine::Texture2D>& texture);
    void UploadMesh(MeshGl& gl, const engine::Mesh& mesh);
    void EnsureTarget();
    /// Resolves the multisampled frame into the plain one, once per frame.
    void Resolve() const;
    bool MakeMultisampleTarget(int samples);
    /// Gives the plain frame its colour buffer, sRGB or not; false when that cannot be made.
    bool AttachColor(bool srgb);
    /// The colour buffers' format (sRGB while the frame blends on linear light).
    unsigned ColorFormat() const;
    /// Turns the frame's sRGB blending on or off (on only where the frame blends on linear light)
    /// and tells `p`'s shader which colour to write.
    void LinearBlending(Program& p, bool on);
    void EnsureShadowMap();
    void Sweep();

    bool ready_ = false;
    std::string description_;
    Program lit_, particle_, depth_, sky_;
    unsigned instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    unsigned quadVao_ = 0, quadVbo_ = 0, particleVbo_ = 0;
    unsigned emptyVao_ = 0;  // for draws whose vertices come from gl_VertexID
    size_t particleCapacity_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    unsigned msFbo_ = 0, msColorRb_ = 0, msDepthRb_ = 0;
    int requestedSamples_ = 4;
    int samples_ = 0;
    mutable bool resolved_ = true;
    std::string sampleNote_;  // what was last logged about multisampling
    bool requestedLinearBlending_ = true;
    bool linearBlending_ = false;
    std::string blendNote_;  // what was last logged about blending
    unsigned shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    bool shadowed_ = false;  // the shadow map holds this camera's shadows
    engine::Matrix4x4 shadowMatrix_;
    float shadowTexel_ = 0;  // world size of a shadow-map texel
    float shadowStrength_ = 0;
    const engine::Light* shadowLight_ = nullptr;
    int width_ = 0, height_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
    bool drawn_ = false;
    uint64_t frame_ = 0;
    std::unordered_map<uint64_t, MeshGl> meshes_;       // by the mesh's instance id
    std::unordered_map<uint64_t, TextureGl> textures_;  // by the texture's instance id
    std::vector<Batch> batches_;
    std::vector<float> upload_;
    Stats stats_;
};

}  // namespace platform
