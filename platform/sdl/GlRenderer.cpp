/*
 * Draws the engine's cameras into an off-screen frame with OpenGL and copies it to the window or
 * into a texture. Init must succeed first; Render then takes the enabled cameras by depth through
 * a shadow pass, an instanced mesh pass and a particle pass. The two mesh passes share batches_,
 * upload_ and the instance buffer, so one must finish before the next refills them. Meshes and
 * textures are uploaded on first use, cached by instance ID and swept once their engine objects
 * are gone. While msFbo_ exists the scene is drawn there, and resolved_ tells whether fbo_ holds
 * the same picture.
 */
#include "platform/sdl/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "platform/sdl/GlProgram.h"
#include "platform/sdl/SdlImage.h"

namespace platform {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

namespace {

// Must match the size of uLightDir and uLightColor in the lit fragment shader, which is written
// there as a plain 4.
constexpr int kMaxLights = 4;
// At 60 frames a second, caches are swept about every five seconds.
constexpr uint64_t kSweepEveryFrames = 300;
// Texels along each side of the square map. DrawShadowMap derives the world size of a texel from
// it, and with that the snapping step and the lookup offset.
constexpr int kShadowMapSize = 1024;
// How far towards the light, beyond the shadowed slice of the view, casters still count (a tall
// prop standing outside the view can shade the path in it).
constexpr float kShadowCasterReach = 60.0f;

// Distance fog as the platform defines it, shared by both programs. The distance is taken for each
// fragment from its interpolated view-space position: a distance interpolated between the corners
// of a large face would be too far everywhere inside it (a big sheet would drown in fog colour).
const char* kFogGlsl = R"(
uniform int uFogMode;      // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;   // start, end, density
vec3 applyFog(vec3 rgb, float dist) {
    float f = 1.0;
    if (uFogMode == 1) {
        f = clamp((uFogParams.y - dist) / (uFogParams.y - uFogParams.x), 0.0, 1.0);
    } else if (uFogMode == 2) {
        f = exp(-uFogParams.z * dist);
    } else if (uFogMode == 3) {
        float d = uFogParams.z * dist;
        f = exp(-d * d);
    }
    return mix(uFogColor, rgb, f);
}
)";

// What a fragment writes. Blended draws go to an sRGB frame that decodes what lies beneath, blends
// on linear light and encodes the sum: they hand it linear colour, decoded from the colour as
// lit and fogged (which stays as written: lighting and fog keep working on sRGB values, as the
// levels' palettes were chosen with them). Opaque draws write the colour as it is.
const char* kOutputGlsl = R"(
uniform int uLinearOut;
vec4 frameColor(vec3 rgb, float a) {
    if (uLinearOut != 0) {
        rgb = clamp(rgb, 0.0, 1.0);
        rgb = mix(rgb / 12.92, pow((rgb + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), rgb));
    }
    return vec4(rgb, a);
}
)";

// Locations 0 to 2 are the per-vertex attributes set in UploadMesh, 3 to 6 the columns of the
// model matrix set in DrawBatch; a change here must be made there too. The normal goes through the
// inverse transpose, which keeps it perpendicular to the surface under uneven scaling.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;
out vec3 vNormal;
out vec2 vUv;
out vec3 vViewPos;
out vec3 vShadowPos;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vUv = aUv;
    vViewPos = (uView * world).xyz;
    // Looked up a little off the surface, along its normal, so that a face does not shade itself.
    float len = length(vNormal);
    vec3 offset = len > 0.0 ? vNormal * (uShadowOffset / len) : vec3(0.0);
    vShadowPos = (uShadowMatrix * vec4(world.xyz + offset, 1.0)).xyz;
    gl_Position = uViewProj * world;
}
)";

// Init joins this head, the fog and output functions and the main part, in that order: the version
// line has to come first, and GLSL needs applyFog and frameColor declared before main calls them.
// A point outside the shadow map counts as lit.
const char* kLitFsHead = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec3 vViewPos;
in vec3 vShadowPos;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uLit;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec3 uLightDir[4];
uniform vec3 uLightColor[4];
uniform float uCutoff;       // below 0: no alpha test
uniform int uBlend;
uniform sampler2DShadow uShadowMap;
uniform int uShadowLight;       // the light that shadows take away from; -1: none
uniform float uShadowStrength;
out vec4 fragColor;
// One comparison with linear filtering: the driver blends the results of the four nearest texels,
// which softens the edge enough at this map's size; more taps cost llvmpipe too much per pixel.
float shadowVisibility() {
    vec3 p = vShadowPos;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    return 1.0 - uShadowStrength * (1.0 - texture(uShadowMap, p));
}
)";

// Lighting comes first, then fog, then the conversion in frameColor, so fog also covers shaded
// faces. A shadow takes away from the one light it belongs to; the ambient part and the other
// lights stay. Without blending the alpha written is 1, whatever the texture holds.
const char* kLitFsMain = R"(
void main() {
    vec4 albedo = uColor * texture(uMainTex, vUv);
    if (albedo.a < uCutoff) discard;
    vec3 rgb = albedo.rgb;
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        vec3 light = uAmbient;
        for (int i = 0; i < uLightCount; ++i) {
            float lambert = max(dot(n, -uLightDir[i]), 0.0);
            if (i == uShadowLight && lambert > 0.0) lambert *= shadowVisibility();
            light += uLightColor[i] * lambert;
        }
        rgb *= light;
    }
    fragColor = frameColor(applyFog(rgb, length(vViewPos)), uBlend != 0 ? albedo.a : 1.0);
}
)";

// Turns a unit quad into a billboard: the corner is moved from the particle's centre along the
// camera's right and up vectors, scaled by the size in aCenterSize.w. A corner of (0.5, 0.5) with
// size 2 lies one unit right and one unit up of the centre.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uView;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec3 vViewPos;
void main() {
    vec3 world = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenterSize.w;
    vColor = aColor;
    vViewPos = (uView * vec4(world, 1.0)).xyz;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// Joined like the lit shader: this head, fog, output, then the main part.
const char* kParticleFsHead = R"(#version 330 core
in vec4 vColor;
in vec3 vViewPos;
out vec4 fragColor;
)";

const char* kParticleFsMain = R"(
void main() { fragColor = frameColor(applyFog(vColor.rgb, length(vViewPos)), vColor.a); }
)";

// Only depth: the shadow map's pass.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0); }
)";

// Writes no colour, because the shadow frame buffer has no colour attachment; the depth is stored
// by the rasteriser itself.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// One triangle over the whole view, coloured from the bottom row to the top one.
const char* kSkyVs = R"(#version 330 core
out float vHeight;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// With four rows the centres lie at heights 0.125, 0.375, 0.625 and 0.875, which become 0, 1/3,
// 2/3 and 1. The inner max keeps a one-row view from dividing by zero.
const char* kSkyFs = R"(#version 330 core
in float vHeight;
uniform vec3 uBottom;
uniform vec3 uTop;
uniform float uRows;
out vec4 fragColor;
void main() {
    // Pixel centres from the bottom row's (0) to the top row's (1), so both ends show their colour.
    float h = clamp((vHeight * uRows - 0.5) / max(uRows - 1.0, 1.0), 0.0, 1.0);
    fragColor = vec4(mix(uBottom, uTop, h), 1.0);
}
)";

// A word-at-a-time hash: cheap enough to run over every drawn mesh once a frame, so that a mesh
// changed in place is uploaded again without the mesh having to say so.
uint64_t HashBytes(uint64_t h, const void* data, size_t bytes) {
    // Whole eight-byte words are mixed first and the remaining bytes one at a time. The copy
    // through memcpy avoids reading a word from an address that may not be aligned for it. The
    // length is mixed in at the end, so runs of different length tend to differ even where their
    // bytes hash alike.
    const auto* p = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    for (; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ bytes;
}

// Chains the four arrays through one running hash, so a change in any of them changes the result,
// barring a collision. MeshFor compares it with the hash of the last upload.
uint64_t HashMesh(const engine::Mesh& m) {
    uint64_t h = 0xCBF29CE484222325ull;
    h = HashBytes(h, m.vertices.data(), m.vertices.size() * sizeof(Vector3));
    h = HashBytes(h, m.normals.data(), m.normals.size() * sizeof(Vector3));
    h = HashBytes(h, m.uv.data(), m.uv.size() * sizeof(engine::Vector2));
    return HashBytes(h, m.triangles.data(), m.triangles.size() * sizeof(uint32_t));
}

// A point is on the inner side where a*x + b*y + c*z + d is zero or more.
struct Plane {
    float a, b, c, d;
};

// The six clip planes of a view-projection matrix (column-major m[column][row]), normalised.
void FrustumPlanes(const Matrix4x4& vp, Plane out[6]) {
    // A clip-space point is inside when -w <= x <= w, and likewise for y and z. With w in row 3
    // and x in row 0, the left side reads (row 3 + row 0) · p >= 0 and the right side (row 3 - row
    // 0) · p >= 0; the other pairs follow the same pattern.
    auto row = [&](int r) { return Plane{vp.m[0][r], vp.m[1][r], vp.m[2][r], vp.m[3][r]}; };
    const Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto add = [](Plane x, Plane y, float s) {
        return Plane{x.a + s * y.a, x.b + s * y.b, x.c + s * y.c, x.d + s * y.d};
    };
    out[0] = add(r3, r0, 1);
    out[1] = add(r3, r0, -1);
    out[2] = add(r3, r1, 1);
    out[3] = add(r3, r1, -1);
    out[4] = add(r3, r2, 1);
    out[5] = add(r3, r2, -1);
    for (int i = 0; i < 6; ++i) {
        // With a unit normal the plane equation gives a distance in the space the matrix starts
        // from, which SphereVisible can compare with a radius. A plane without a direction is left
        // as it is, to avoid dividing by zero.
        const float len = std::sqrt(out[i].a * out[i].a + out[i].b * out[i].b + out[i].c * out[i].c);
        if (len > 0) out[i] = {out[i].a / len, out[i].b / len, out[i].c / len, out[i].d / len};
    }
}

// Rejects a sphere that lies wholly behind one plane: with radius 3, a centre 2 behind still
// counts as visible and one 4 behind does not. The test errs towards visible, since a sphere
// beyond a corner of the view may be behind no single plane by its full radius.
bool SphereVisible(const Plane planes[6], Vector3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (planes[i].a * c.x + planes[i].b * c.y + planes[i].c * c.z + planes[i].d < -r) return false;
    return true;
}

// The shader's name alone decides this. An unlit material skips the lighting in the lit program
// and casts no shadow.
bool IsUnlit(const std::string& shader) { return shader.find("Unlit") != std::string::npos; }

void SetMatrix(int location, const Matrix4x4& m) { glUniformMatrix4fv(location, 1, GL_FALSE, m.data()); }

// Takes uniform locations, not names, and writes to the program in use, so the caller has to
// select that program first. The engine's fog mode is passed on as a number and must agree with
// the modes 1 to 3 that applyFog tests.
void SetFogUniforms(int mode, int color, int params) {
    int fogMode = 0;
    if (engine::RenderSettings::fog()) fogMode = static_cast<int>(engine::RenderSettings::fogMode());
    const float start = engine::RenderSettings::fogStartDistance();
    // Keep the linear ramp's divisor away from zero; an empty ramp is a hard edge.
    const float end = std::max(engine::RenderSettings::fogEndDistance(), start + 1e-4f);
    const Color fc = engine::RenderSettings::fogColor();
    glUniform1i(mode, fogMode);
    glUniform3f(color, fc.r, fc.g, fc.b);
    glUniform3f(params, start, end, engine::RenderSettings::fogDensity());
}

// Renderers with equal keys are drawn by one instanced call. Mirrored models need their own batch
// because the winding order is set per draw, and sortingOrder is 0 for opaque materials so that it
// does not split them.
struct BatchKey {
    uint64_t mesh;
    const engine::Material* material;
    bool mirrored;
    int sortingOrder;
    bool operator==(const BatchKey&) const = default;
};
// Combines the same four fields that equality compares, so equal keys get equal hashes.
struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const {
        size_t h = std::hash<uint64_t>()(k.mesh);
        h = h * 31 + std::hash<const void*>()(k.material);
        h = h * 31 + static_cast<size_t>(k.mirrored);
        return h * 31 + std::hash<int>()(k.sortingOrder);
    }
};

}  // namespace

// Asks the driver once per name and keeps the answer. A name the program does not use gives -1,
// which is cached too and which glUniform calls ignore. Locations belong to one linked program, so
// resetting the whole Program on deletion also drops this cache.
int GlRenderer::Program::U(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    const int loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
}

GlRenderer::~GlRenderer() {
    // Shutdown needs the context; the owner calls it while the context lives. Here the handles
    // are only forgotten.
}

// Needs a current context. A second call after success does nothing, and a failed call deletes the
// programs it had linked, so it can be tried again.
bool GlRenderer::Init(std::string* error) {
    if (ready_) return true;
    // epoxy gives the version as ten times the major number plus the minor one: 33 stands for 3.3,
    // and 46 is split into "4" and "6" for the message.
    if (epoxy_gl_version() < 33) {
        if (error)
            *error = "OpenGL 3.3 is needed, the context has " + std::to_string(epoxy_gl_version() / 10) + "." +
                     std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description_ = std::string("OpenGL ") + (version ? version : "?") + " (" + (renderer ? renderer : "?") + ")";

    lit_.id = LinkGlProgram(kLitVs, std::string(kLitFsHead) + kFogGlsl + kOutputGlsl + kLitFsMain, error);
    if (!lit_.id) return false;
    particle_.id =
        LinkGlProgram(kParticleVs, std::string(kParticleFsHead) + kFogGlsl + kOutputGlsl + kParticleFsMain, error);
    if (!particle_.id) {
        glDeleteProgram(lit_.id);
        lit_ = {};
        return false;
    }

    depth_.id = LinkGlProgram(kDepthVs, kDepthFs, error);
    // Skipped when the depth program failed, so that the error text stays the one from the first
    // failure.
    sky_.id = depth_.id ? LinkGlProgram(kSkyVs, kSkyFs, error) : 0;
    if (!depth_.id || !sky_.id) {
        for (Program* p : {&lit_, &particle_, &depth_, &sky_})
            if (p->id) glDeleteProgram(p->id);
        lit_ = particle_ = depth_ = sky_ = {};
        return false;
    }
    // The core profile refuses to draw without a vertex array bound, even for the gradient, whose
    // shader builds its corners from gl_VertexID and reads no attributes.
    glGenVertexArrays(1, &emptyVao_);

    glGenBuffers(1, &instanceVbo_);

    // Stands in for a missing texture: multiplying by white leaves the material's colour
    // unchanged, so the shader needs no separate path. The filters are set because the default
    // minifying filter expects mipmaps, and this texture has none.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // One unit quad for every particle; per particle: centre and size, colour.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &quadVao_);
    glBindVertexArray(quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glEnableVertexAttribArray(1);
    // A particle takes eight floats: centre x, y, z and size, then red, green, blue and alpha from
    // byte 16 on. The divisor of 1 moves these attributes on once per particle, while the corner
    // attribute moves on per vertex. DrawParticles packs its data in this order.
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    ready_ = true;
    EnsureShadowMap();
    EnsureTarget();
    return true;
}

// Needs the context current. Reset has to run while ready_ is still set, since it returns at once
// otherwise. Handles, sizes and capacities go back to zero, so a later Init makes its objects anew
// and does not trust storage that is gone.
void GlRenderer::Shutdown() {
    if (!ready_) return;
    Reset();
    for (Program* p : {&lit_, &particle_, &depth_, &sky_}) glDeleteProgram(p->id);
    lit_ = particle_ = depth_ = sky_ = {};
    glDeleteVertexArrays(1, &emptyVao_);
    emptyVao_ = 0;
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (msColorRb_) glDeleteRenderbuffers(1, &msColorRb_);
    if (msDepthRb_) glDeleteRenderbuffers(1, &msDepthRb_);
    msFbo_ = msColorRb_ = msDepthRb_ = 0;
    samples_ = 0;
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = shadowTex_ = 0;
    shadowSize_ = 0;
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteBuffers(1, &quadVbo_);
    glDeleteBuffers(1, &particleVbo_);
    glDeleteVertexArrays(1, &quadVao_);
    glDeleteTextures(1, &whiteTexture_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
    if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
    instanceVbo_ = quadVbo_ = particleVbo_ = quadVao_ = whiteTexture_ = fbo_ = colorRb_ = depthRb_ = 0;
    instanceCapacity_ = particleCapacity_ = 0;
    fboWidth_ = fboHeight_ = 0;
    drawn_ = false;
    ready_ = false;
}

// Negative sizes become 0, and for a size of 0 EnsureTarget leaves the existing frame as it is.
void GlRenderer::SetTargetSize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (ready_) EnsureTarget();
}

// Zeroing the recorded size makes EnsureTarget see a mismatch and rebuild the frame although its
// dimensions are unchanged.
void GlRenderer::SetRequestedLinearBlending(bool on) {
    requestedLinearBlending_ = on;
    fboWidth_ = fboHeight_ = 0;  // made again on the next frame
    if (ready_) EnsureTarget();
}

// Rebuilds the whole target, not just the multisampled part, because the sample count also takes
// part in the choice between linear and plain blending. EnsureTarget clears drawn_, so Present
// shows black until the next Render.
void GlRenderer::SetRequestedSamples(int samples) {
    requestedSamples_ = std::max(samples, 0);
    fboWidth_ = fboHeight_ = 0;  // made again on the next frame
    if (ready_) EnsureTarget();
}

// Makes or resizes the multisampled frame and tells whether there is one. Other methods test
// msFbo_ to learn this, so on every refusal it must end up 0. The colour format follows
// linearBlending_, which the caller has to set first.
bool GlRenderer::MakeMultisampleTarget(int samples) {
    std::string note;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    samples_ = 0;
    if (samples < 2) {
        note = "the frame is not multisampled (none asked for)";
    } else if (most < 2) {
        note = "the frame is not multisampled: the context offers no multisampling";
    } else {
        // Asking for 8 samples where the context allows 4 gives 4.
        const int want = std::min(samples, static_cast<int>(most));
        // Empties the queue of earlier errors, so the check further down reports on these calls
        // alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        if (!msFbo_) glGenFramebuffers(1, &msFbo_);
        if (!msColorRb_) glGenRenderbuffers(1, &msColorRb_);
        if (!msDepthRb_) glGenRenderbuffers(1, &msDepthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, msColorRb_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, ColorFormat(), width_, height_);
        // The driver may pick another count than the one asked for, so the count it reports is the
        // one kept.
        GLint got = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepthRb_);
        // Asks for the same number of samples as the colour buffer, since a frame buffer whose
        // attachments differ in sample count is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, want, GL_DEPTH24_STENCIL8, width_, height_);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorRb_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepthRb_);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (glGetError() == GL_NO_ERROR && complete && got >= 2) {
            samples_ = got;
            note = "the frame is multisampled, " + std::to_string(got) + " samples per pixel";
        } else {
            note =
                "the frame is not multisampled: the context refused a " + std::to_string(want) + "-sample frame buffer";
        }
    }
    // Covers both the refusals and a multisampled frame left from an earlier setting that is no
    // longer wanted.
    if (samples_ == 0) {
        if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
        if (msColorRb_) glDeleteRenderbuffers(1, &msColorRb_);
        if (msDepthRb_) glDeleteRenderbuffers(1, &msDepthRb_);
        msFbo_ = msColorRb_ = msDepthRb_ = 0;
    }
    // Once per change, not at every resize.
    if (note != sampleNote_) engine::Debug::Log(note);
    sampleNote_ = note;
    return samples_ > 0;
}

// firstInstance counts matrices, not bytes. For instance 10 and column 2 the offset is 10 * 64 + 2
// * 16 = 672 bytes. UploadInstances must have packed the current batches_ before this, and the
// caller must walk them in the same order.
void GlRenderer::DrawBatch(const Batch& b, size_t firstInstance) {
    glBindVertexArray(b.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The model matrix is four vec4 attributes (3..6), read from this batch's run of the instance buffer.
    for (GLuint a = 0; a < 4; ++a)
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                              reinterpret_cast<void*>(firstInstance * 16 * sizeof(float) + a * 4 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(b.instances.size()));
}

// Does its work once, as the size is constant. It leaves the default frame buffer bound, so it
// belongs in setup and not in the middle of a pass.
void GlRenderer::EnsureShadowMap() {
    if (shadowFbo_ && shadowSize_ == kShadowMapSize) return;
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a comparison gives each lookup a 2x2 blend of results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Turns lookups into comparisons, as sampler2DShadow requires: the result is 1 where the
    // fragment's depth is at most the stored one, meaning nothing nearer to the light covers it,
    // and 0 where something does.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The map has no colour attachment, so drawing and reading colour are switched off; otherwise
    // the frame buffer would count as incomplete in OpenGL 3.3.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        engine::Debug::LogError("the shadow map's frame buffer is incomplete");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize_ = kShadowMapSize;
}

// The multisampled colour buffer takes its format from here, so it matches the plain one that
// Resolve copies it into.
unsigned GlRenderer::ColorFormat() const { return linearBlending_ ? GL_SRGB8_ALPHA8 : GL_RGBA8; }

// Gives colorRb_ new storage and attaches it to fbo_; both must already exist. Errors from earlier
// calls are drained first, so that the result speaks for this attempt alone and EnsureTarget can
// fall back to the other format.
bool GlRenderer::AttachColor(bool srgb) {
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Being complete does not prove that the attachment is treated as sRGB, so its encoding is
    // asked for. If it were linear, the shader's decoded colours would be stored without being
    // encoded again and look too dark.
    if (ok && srgb) {
        GLint encoding = GL_LINEAR;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
        ok = encoding == GL_SRGB;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR && ok;
}

// Rebuilds the plain and the multisampled frame when the size differs from the one last built.
// Depth is attached first, so that AttachColor can judge the complete frame buffer in either
// format.
void GlRenderer::EnsureTarget() {
    if (fboWidth_ == width_ && fboHeight_ == height_ && fbo_) return;
    if (width_ <= 0 || height_ <= 0) return;
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    if (!colorRb_) glGenRenderbuffers(1, &colorRb_);
    if (!depthRb_) glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::string note;
    linearBlending_ = false;
    if (!requestedLinearBlending_) {
        note = "blending runs on the colours as written (linear blending not asked for)";
    } else if (AttachColor(true)) {
        linearBlending_ = true;
        note = "blending runs on linear light (an sRGB frame)";
    } else {
        note = "blending runs on the colours as written: the context refused an sRGB frame buffer";
    }
    if (!linearBlending_ && !AttachColor(false)) engine::Debug::LogError("the frame buffer is incomplete");
    MakeMultisampleTarget(requestedSamples_);
    // MakeMultisampleTarget reads the format through linearBlending_, so the flag is cleared
    // before the second try. If the plain format gets no multisampling either, nothing was gained
    // by giving up sRGB, and it is attached again.
    if (linearBlending_ && !msFbo_ && requestedSamples_ >= 2) {
        // Multisampling matters more than linear blending: try it again on a plain frame.
        linearBlending_ = false;
        if (!AttachColor(false)) engine::Debug::LogError("the frame buffer is incomplete");
        if (MakeMultisampleTarget(requestedSamples_))
            note = "blending runs on the colours as written: the context refused a multisampled sRGB frame buffer";
        else linearBlending_ = AttachColor(true);
    }
    if (note != blendNote_) engine::Debug::Log(note);
    blendNote_ = note;
    fboWidth_ = width_;
    fboHeight_ = height_;
    // The new storage holds no picture yet, so Present, BeginOverlay and ReadFrame must wait for a
    // Render.
    drawn_ = false;
}

// Drops the cached GL copies; the next Render uploads again what it needs. batches_ is emptied
// too, because its entries point at the mesh records deleted here.
void GlRenderer::Reset() {
    if (!ready_) return;
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    meshes_.clear();
    for (auto& [id, t] : textures_)
        if (t.id) glDeleteTextures(1, &t.id);
    textures_.clear();
    batches_.clear();
}

// Frees the GL copies of meshes and textures whose engine objects are gone. The cache watches
// those objects without keeping them alive. Render calls this after the last camera, when the mesh
// pointers in batches_ are no longer used; GatherBatches clears them before the next pass.
void GlRenderer::Sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.expired()) {
            if (it->second.id) glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// --- resources ---------------------------------------------------------------------------------

void GlRenderer::UploadMesh(MeshGl& gl, const engine::Mesh& mesh) {
    // Packs eight floats per vertex: position, normal, texture coordinates. A mesh with too few
    // normals gets "up" for the rest, and one with too few coordinates gets zeros, so the buffer
    // has a full record for each position.
    const size_t n = mesh.vertices.size();
    std::vector<float> data(n * 8);
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < n; ++i) {
        const Vector3 p = mesh.vertices[i];
        const Vector3 nr = i < mesh.normals.size() ? mesh.normals[i] : Vector3::up();
        const engine::Vector2 t = i < mesh.uv.size() ? mesh.uv[i] : engine::Vector2{};
        float* d = &data[i * 8];
        d[0] = p.x, d[1] = p.y, d[2] = p.z, d[3] = nr.x, d[4] = nr.y, d[5] = nr.z, d[6] = t.x, d[7] = t.y;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // Indices that point past the vertices would read outside the buffer: drop such triangles.
    std::vector<uint32_t> indices;
    indices.reserve(mesh.triangles.size());
    // Takes whole triangles only: of seven indices the first six are used and the last is ignored.
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
        if (mesh.triangles[i] < n && mesh.triangles[i + 1] < n && mesh.triangles[i + 2] < n)
            indices.insert(indices.end(), mesh.triangles.begin() + static_cast<std::ptrdiff_t>(i),
                           mesh.triangles.begin() + static_cast<std::ptrdiff_t>(i + 3));
    if (!gl.vao) {
        glGenVertexArrays(1, &gl.vao);
        glGenBuffers(1, &gl.vbo);
        glGenBuffers(1, &gl.ebo);
    }
    // The vertex array records the attribute layout and the index buffer set while it is bound, so
    // DrawBatch later has to set nothing but the instance pointers.
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(6 * sizeof(float)));
    // This binding is part of the vertex array's state, so it has to be made before the array is
    // unbound below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    // The four matrix columns advance once per instance. Their pointers are left to DrawBatch,
    // since the place in the shared instance buffer changes from batch to batch.
    for (GLuint a = 3; a < 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    gl.indexCount = static_cast<int>(indices.size());
    // Without vertices lo and hi still hold their huge starting values, which would give a
    // meaningless sphere.
    if (n == 0) {
        gl.center = {};
        gl.radius = 0;
    } else {
        // A sphere around the bounding box, in model space. A box from -1 to 1 on all axes gives
        // centre 0 and radius √12 / 2, about 1.73. It can be larger than the tightest sphere,
        // which costs some culling but hides nothing that should be seen.
        gl.center = (lo + hi) * 0.5f;
        gl.radius = (hi - lo).magnitude() * 0.5f;
    }
}

// Gives the up-to-date GL copy of a mesh that must not be null. The cache entry is made on the
// first request and filled by UploadMesh.
GlRenderer::MeshGl* GlRenderer::MeshFor(const std::shared_ptr<const engine::Mesh>& mesh) {
    MeshGl& gl = meshes_[mesh->GetInstanceID()];
    // Many renderers, the shadow pass and further cameras can ask for the same mesh in one frame;
    // the hash runs on the first request and the rest take this way out. A mesh changed in the
    // middle of Render is therefore noticed in the next frame.
    if (gl.checkedFrame == frame_ && gl.vao) return &gl;
    gl.checkedFrame = frame_;
    const uint64_t hash = HashMesh(*mesh);
    if (!gl.vao || hash != gl.hash) {
        UploadMesh(gl, *mesh);
        gl.hash = hash;
        gl.mesh = mesh;
    }
    return &gl;
}

// Gives a texture that can be bound in any case: the white one stands in when there is no texture,
// when decoding fails or when the size is empty. An upload leaves the texture bound to the active
// unit, so the caller has to have chosen the unit.
unsigned GlRenderer::TextureFor(const std::shared_ptr<engine::Texture2D>& texture) {
    if (!texture) return whiteTexture_;
    TextureGl& gl = textures_[texture->GetInstanceID()];
    if (gl.failed) return whiteTexture_;
    if (!texture->isDecoded()) {
        std::string error;
        if (!SdlImage::Decode(*texture, &error)) {
            engine::Debug::LogError("cannot decode texture " + texture->name() + ": " + error);
            // Remembered so that a broken texture is decoded and logged once instead of in every
            // frame. The mark lasts until the entry is dropped by Reset, or by Sweep once the
            // texture is gone.
            gl.failed = true;
            gl.texture = texture;
            return whiteTexture_;
        }
    }
    if (texture->width() <= 0 || texture->height() <= 0) return whiteTexture_;
    // A new pixel buffer or size means new pixels (SetPixelData); changes made in place with
    // SetPixel leave both as they were and are not seen.
    if (gl.id && gl.data == texture->pixels().data() && gl.width == texture->width() && gl.height == texture->height())
        return gl.id;
    if (!gl.id) glGenTextures(1, &gl.id);
    glBindTexture(GL_TEXTURE_2D, gl.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are bottom-up, as GL expects them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->pixels().data());
    // The minifying filter set below reads the smaller levels, so they are rebuilt after each
    // upload; otherwise distant surfaces would keep showing the previous pixels.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.texture = texture;
    // The address is kept for comparison with the next request and is not read through.
    gl.data = texture->pixels().data();
    gl.width = texture->width();
    gl.height = texture->height();
    return gl.id;
}

// --- drawing -----------------------------------------------------------------------------------

void GlRenderer::Render() {
    if (!ready_) return;
    EnsureTarget();
    if (!fbo_) return;
    // Raised before any camera is drawn, because MeshFor uses it to tell whether a mesh was
    // already checked in this frame.
    ++frame_;
    stats_ = {};
    // The shadow pass reads this binding back and restores it, so the cameras below keep drawing
    // into whichever frame is chosen here.
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    // glClear leaves the depth buffer alone while depth writes are off, so they are switched on
    // before it.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    std::vector<engine::Camera*> cameras;
    for (engine::Camera* c : engine::RenderSystem::Instance().cameras())
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    // Lower depths are drawn first and higher ones over them. The stable sort keeps cameras of
    // equal depth in the order the render system lists them.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const engine::Camera* a, const engine::Camera* b) { return a->depth() < b->depth(); });
    for (engine::Camera* c : cameras) DrawCamera(*c);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    drawn_ = true;
    // A multisampled frame is resolved where it is used: straight into the window when it fits
    // the letterbox unscaled (one pass instead of two), into the plain frame for a read-back.
    resolved_ = !msFbo_;
    if (frame_ % kSweepEveryFrames == 0) Sweep();
}

// glUniform calls reach the program in use, so the program is selected here before anything is
// set. It stays selected, and callers go on to set their own uniforms.
void GlRenderer::SetFrameUniforms(Program& p, const Matrix4x4& view, const Matrix4x4& viewProj) {
    glUseProgram(p.id);
    SetMatrix(p.U("uViewProj"), viewProj);
    SetMatrix(p.U("uView"), view);
    SetFogUniforms(p.U("uFogMode"), p.U("uFogColor"), p.U("uFogParams"));
}

// Clears as the camera asks, then draws its shadows, meshes and particles in that order. Particles
// come last because they blend over what is there and test against the depth the opaque meshes
// have left.
void GlRenderer::DrawCamera(engine::Camera& camera) {
    switch (camera.clearFlags()) {
    case engine::CameraClearFlags::Skybox:
    case engine::CameraClearFlags::SolidColor: {
        // A skybox camera is treated like one with a solid colour: the background colour fills the
        // view, and the gradient, if the camera has one, is painted over it.
        const Color bg = camera.backgroundColor();
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (camera.backgroundGradient()) DrawGradient(bg, camera.backgroundTopColor());
        break;
    }
    case engine::CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case engine::CameraClearFlags::Nothing: break;
    }
    // Goes first for two reasons: the lit pass samples the map it draws, and it uses batches_ for
    // the casters, which GatherBatches then replaces with what the camera sees.
    shadowed_ = DrawShadowMap(camera);
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 viewProj = camera.projectionMatrix() * view;
    GatherBatches(view, viewProj, camera.cullingMask());
    DrawBatches(view, viewProj);

    engine::Transform* ct = camera.transform();
    // These two are set ahead of DrawParticles, which is not given the camera. Uniform values stay
    // with their program, so they survive the switch back to it there.
    glUseProgram(particle_.id);
    glUniform3f(particle_.U("uRight"), ct->right().x, ct->right().y, ct->right().z);
    glUniform3f(particle_.U("uUp"), ct->up().x, ct->up().y, ct->up().z);
    DrawParticles(view, viewProj, camera.cullingMask());

    // Whatever draws after the scene (clears, the interface) writes and blends as before.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Switches the frame's encoding and the shader's decoding together, since one without the other
// would shift the colours. The program must be in use. On linear light, half-transparent black
// over white gives 0.5, stored as about 188 of 255, where blending the written values would give
// about 128.
void GlRenderer::LinearBlending(Program& p, bool on) {
    on = on && linearBlending_;
    if (on) glEnable(GL_FRAMEBUFFER_SRGB);
    else glDisable(GL_FRAMEBUFFER_SRGB);
    glUniform1i(p.U("uLinearOut"), on ? 1 : 0);
}

// Paints the background after the clear and before the scene. Depth is neither tested nor written,
// so the cleared depth stays as it was and later geometry covers the gradient. Depth writes are
// switched on again because clears and opaque draws depend on them.
void GlRenderer::DrawGradient(Color bottom, Color top) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_.id);
    glUniform3f(sky_.U("uBottom"), bottom.r, bottom.g, bottom.b);
    glUniform3f(sky_.U("uTop"), top.r, top.g, top.b);
    glUniform1f(sky_.U("uRows"), static_cast<float>(height_));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

// Draws the depth map for one light and tells whether the lit pass should use it. shadowLight_ is
// set at the very end, so each early return leaves it null and the scene is drawn without shadows.
bool GlRenderer::DrawShadowMap(engine::Camera& camera) {
    shadowLight_ = nullptr;
    const engine::Light* light = nullptr;
    int directional = 0;
    for (engine::Light* l : engine::RenderSystem::Instance().lights()) {
        if (!l->isActiveAndEnabled() || l->type() != engine::LightType::Directional) continue;
        // Compares before counting, so the search stops at the fifth enabled directional light.
        // DrawBatches takes the first four by the same filter, and a light chosen beyond them
        // would have no slot in the shader.
        if (directional++ == kMaxLights) break;
        if (l->shadows() && l->shadowStrength() > 0 && l->intensity() > 0) {
            light = l;
            break;
        }
    }
    if (!light) return false;

    // The slice of the view that gets shadows, as a sphere: its size does not change as the camera
    // turns, and with the centre moved in whole texels the shadows' edges keep still.
    const float zNear = camera.nearClipPlane();
    // The slice ends at the far plane or the light's shadow distance, whichever is nearer, but
    // lies at least 0.001 beyond the near plane so that it has some depth.
    const float zFar = std::max(std::min(camera.farClipPlane(), light->shadowDistance()), zNear + 1e-3f);
    Vector3 corners[8];
    Vector3 centre{};
    // The bits of i pick the corner: bit 0 right, bit 1 top, bit 2 far. For example i = 5 is the
    // lower right corner of the far end. The weights of 0.125 add up to the average of all eight.
    for (int i = 0; i < 8; ++i) {
        corners[i] = camera.ViewportToWorldPoint(
            {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), (i & 4) ? zFar : zNear});
        centre = centre + corners[i] * 0.125f;
    }
    float radius = 0;
    for (const Vector3& c : corners) radius = std::max(radius, (c - centre).magnitude());
    radius = std::max(radius, 1e-3f);
    // Uses the light's rotation alone and the origin as the viewpoint, so where a directional
    // light stands makes no difference to its shadows.
    const Matrix4x4 lightView = Matrix4x4::View({}, light->transform()->rotation());
    Vector3 c = lightView.MultiplyPoint(centre);
    // The map spans 2 * radius. With a radius of 32 a texel covers 64 / 1024 = 0.0625 units, and a
    // centre at x = 10.1 is moved down to 161 * 0.0625 = 10.0625.
    const float texel = 2.0f * radius / static_cast<float>(kShadowMapSize);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Depth grows away from the light, so the extra reach is taken off the near end. With a radius
    // of 32 and a centre depth of 0 the range runs from -92 to 32.
    const float zn = c.z - radius - kShadowCasterReach, zf = c.z + radius;
    Matrix4x4 proj;
    // An orthographic projection: x and y within one radius of the centre and depths from zn to zf
    // are mapped to -1 to 1. With the range -92 to 32, the depth -92 gives -184 / 124 + 60 / 124 =
    // -1.
    proj.m[0][0] = 1.0f / radius;
    proj.m[1][1] = 1.0f / radius;
    proj.m[2][2] = 2.0f / (zf - zn);
    proj.m[3][0] = -c.x / radius;
    proj.m[3][1] = -c.y / radius;
    proj.m[3][2] = -(zf + zn) / (zf - zn);
    const Matrix4x4 lightViewProj = proj * lightView;

    GatherBatches(lightView, lightViewProj, camera.cullingMask(), true);
    // Returns before any frame buffer or depth state has changed, so there is nothing to restore.
    if (batches_.empty()) return false;
    UploadInstances();

    // The scene's frame may be the multisampled or the plain one, so the current binding is read
    // and put back afterwards instead of being assumed.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both faces: planes and quads cast from either side.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Pushes the stored depths slightly away from the light, more on faces that slope steeply to
    // it, so that rounding does not make a lit face shade itself. It works together with the
    // offset along the normal in the lit shader.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth_.id);
    SetMatrix(depth_.U("uViewProj"), lightViewProj);
    // Counts instances through the buffer in the order in which UploadInstances packed them.
    size_t offset = 0;
    for (const Batch& b : batches_) {
        DrawBatch(b, offset);
        offset += b.instances.size();
        stats_.shadowCasters += static_cast<int>(b.instances.size());
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width_, height_);

    // From world space to the map's [0, 1] coordinates and depth.
    Matrix4x4 bias;
    // Halving and adding 0.5 takes -1 to 0 and 1 to 1, the range in which the texture is addressed
    // and its depth is stored.
    bias.m[0][0] = bias.m[1][1] = bias.m[2][2] = 0.5f;
    bias.m[3][0] = bias.m[3][1] = bias.m[3][2] = 0.5f;
    shadowMatrix_ = bias * lightViewProj;
    shadowTexel_ = texel;
    shadowStrength_ = light->shadowStrength();
    shadowLight_ = light;
    return true;
}

// Fills batches_ with what the given view can see, in drawing order. The shadow pass calls it with
// the light's matrices and castersOnly, the lit pass with the camera's. The previous contents are
// lost.
void GlRenderer::GatherBatches(const Matrix4x4& view, const Matrix4x4& viewProj, uint32_t mask, bool castersOnly) {
    Plane planes[6];
    FrustumPlanes(viewProj, planes);
    // One batch per mesh, material, handedness (and drawing order for blended ones).
    batches_.clear();
    std::unordered_map<BatchKey, size_t, BatchKeyHash> index;
    for (engine::Renderer* r : engine::RenderSystem::Instance().renderers()) {
        auto* mr = dynamic_cast<engine::MeshRenderer*>(r);
        if (!mr || !mr->isActiveAndEnabled()) continue;
        engine::GameObject* go = mr->gameObject();
        const int layer = go->layer();
        // The range is checked before the shift, because shifting a 32-bit value by 32 or more is
        // undefined. Layer 5 tests the bit with value 32.
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) continue;
        const auto& materials = mr->sharedMaterials();
        // The first material is used for the whole mesh.
        if (materials.empty() || !materials.front()) continue;
        engine::MeshFilter* mf = go->GetComponent<engine::MeshFilter>();
        if (!mf) continue;
        std::shared_ptr<const engine::Mesh> mesh = mf->sharedMesh();
        if (!mesh || mesh->triangles.empty()) continue;
        MeshGl* gl = MeshFor(mesh);
        if (gl->indexCount == 0) continue;

        const Matrix4x4 model = go->transform()->localToWorldMatrix();
        // The first three columns are the model's axes in world space. Their greatest length is
        // the largest scaling along an axis, and the bounding sphere's radius is multiplied by it.
        const Vector3 cx{model.m[0][0], model.m[0][1], model.m[0][2]};
        const Vector3 cy{model.m[1][0], model.m[1][1], model.m[1][2]};
        const Vector3 cz{model.m[2][0], model.m[2][1], model.m[2][2]};
        const float scale = std::max({cx.magnitude(), cy.magnitude(), cz.magnitude()});
        const Vector3 center = model.MultiplyPoint(gl->center);
        if (!SphereVisible(planes, center, gl->radius * scale)) {
            if (!castersOnly) ++stats_.culled;
            continue;
        }
        engine::Material* material = materials.front().get();
        // Cut-out, blended and unlit materials cast no shadow. The depth shader reads no texture,
        // so a cut-out would cast the shape of its whole face.
        if (castersOnly &&
            (material->renderQueue() >= engine::RenderQueue::AlphaTest || IsUnlit(material->shaderName())))
            continue;
        const bool blended = material->renderQueue() >= engine::RenderQueue::Transparent;
        // The triple product of the axes is negative when the model is mirrored: a scale of (-1,
        // 1, 1) gives -1. Two negative scales cancel out and count as unmirrored.
        const BatchKey key{mesh->GetInstanceID(), material, Vector3::Dot(Vector3::Cross(cx, cy), cz) < 0,
                           blended ? mr->sortingOrder() : 0};
        // The value stored for a new key is the position its batch is about to take. Positions are
        // kept, not pointers, because batches_ may move its elements as it grows.
        auto [it, added] = index.try_emplace(key, batches_.size());
        if (added) {
            Batch b;
            b.mesh = gl;
            b.material = material;
            b.mirrored = key.mirrored;
            b.queue = material->renderQueue();
            b.sortingOrder = key.sortingOrder;
            batches_.push_back(std::move(b));
        }
        Batch& batch = batches_[it->second];
        Instance inst;
        std::memcpy(inst.model, model.data(), sizeof inst.model);
        // Distance along the view direction, larger being farther away. The sphere's centre is
        // measured, not the object's origin.
        inst.depth = view.MultiplyPoint(center).z;
        batch.instances.push_back(inst);
        // Lets blended batches be ordered among each other by their most distant instance.
        batch.farthest = std::max(batch.farthest, inst.depth);
    }

    // Opaque first (by queue), then blended by queue, order and distance, far to near.
    for (Batch& b : batches_) {
        // Blending depends on the order, so instances in a blended batch go far to near. Opaque
        // ones are sorted out by the depth test and keep the order in which they were gathered.
        if (b.queue >= engine::RenderQueue::Transparent)
            std::sort(b.instances.begin(), b.instances.end(),
                      [](const Instance& x, const Instance& y) { return x.depth > y.depth; });
    }
    std::stable_sort(batches_.begin(), batches_.end(), [](const Batch& x, const Batch& y) {
        if (x.queue != y.queue) return x.queue < y.queue;
        // Opaque batches of one queue compare as equal, and the stable sort then leaves them in
        // gathering order.
        if (x.queue < engine::RenderQueue::Transparent) return false;
        if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
        return x.farthest > y.farthest;
    });
}

void GlRenderer::UploadInstances() {
    // Every instance of the pass goes up at once; the buffer is orphaned so that the driver need
    // not wait for the previous pass's draws.
    upload_.clear();
    for (const Batch& b : batches_)
        for (const Instance& inst : b.instances) upload_.insert(upload_.end(), inst.model, inst.model + 16);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t bytes = upload_.size() * sizeof(float);
    // The capacity is in bytes and at least doubles when it grows: from 1000, a need of 1200 gives
    // 2000 and a need of 3000 gives 3000. It does not shrink between frames, so a steady scene
    // settles on one size.
    if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
}

// Draws batches_ as GatherBatches ordered them, so that call has to come right before. It relies
// on shadowed_ and the shadow fields from this camera's DrawShadowMap.
void GlRenderer::DrawBatches(const Matrix4x4& view, const Matrix4x4& viewProj) {
    UploadInstances();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SetFrameUniforms(lit_, view, viewProj);
    const Color ambient = engine::RenderSettings::ambientLight();
    glUniform3f(lit_.U("uAmbient"), ambient.r, ambient.g, ambient.b);
    float dirs[kMaxLights * 3] = {}, colors[kMaxLights * 3] = {};
    int lights = 0, shadowLight = -1;
    // Must walk and filter the lights as DrawShadowMap does, so that the shadow's light is found
    // again and gets its slot number.
    for (engine::Light* l : engine::RenderSystem::Instance().lights()) {
        if (lights == kMaxLights) break;
        if (!l->isActiveAndEnabled() || l->type() != engine::LightType::Directional) continue;
        // This is the direction in which the light travels; the shader negates it before comparing
        // it with the surface normal.
        const Vector3 d = l->transform()->forward().normalized();
        const Color c = l->color() * l->intensity();
        dirs[lights * 3] = d.x, dirs[lights * 3 + 1] = d.y, dirs[lights * 3 + 2] = d.z;
        colors[lights * 3] = c.r, colors[lights * 3 + 1] = c.g, colors[lights * 3 + 2] = c.b;
        if (shadowed_ && l == shadowLight_) shadowLight = lights;
        ++lights;
    }
    glUniform1i(lit_.U("uLightCount"), lights);
    glUniform3fv(lit_.U("uLightDir"), kMaxLights, dirs);
    glUniform3fv(lit_.U("uLightColor"), kMaxLights, colors);
    glUniform1i(lit_.U("uShadowLight"), shadowLight);
    SetMatrix(lit_.U("uShadowMatrix"), shadowMatrix_);
    // One and a half texels off the surface: past the map's own steps on slanted faces.
    glUniform1f(lit_.U("uShadowOffset"), shadowLight >= 0 ? 1.5f * shadowTexel_ : 0.0f);
    glUniform1f(lit_.U("uShadowStrength"), shadowStrength_);
    glUniform1i(lit_.U("uShadowMap"), 1);
    glActiveTexture(GL_TEXTURE1);
    // A depth texture always, so that the comparison sampler is never bound to a colour one.
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glUniform1i(lit_.U("uMainTex"), 0);
    // Back to unit 0, because TextureFor and the draw loop bind to the active unit and would
    // otherwise replace the shadow map.
    glActiveTexture(GL_TEXTURE0);

    size_t offset = 0;
    bool blending = false;
    LinearBlending(lit_, false);
    for (const Batch& b : batches_) {
        const engine::Material& m = *b.material;
        const bool blend = b.queue >= engine::RenderQueue::Transparent;
        // Changes state only where opaque and blended batches meet. Since the batches are sorted
        // by queue, that happens at most once per call.
        if (blend != blending) {
            blending = blend;
            if (blend) {
                glEnable(GL_BLEND);
                // Alpha has its own factors: drawing 0.3 onto 1 gives 0.3 + 1 * 0.7 = 1. With the
                // colour factors it would be 0.09 + 0.7 = 0.79, and the frame would turn partly
                // transparent.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);  // the frame stays opaque
                // Blended surfaces still test against the opaque depth but leave none of their
                // own, so they do not cut out others drawn after them.
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            LinearBlending(lit_, blend);
        }
        const Color c = m.color();
        glUniform4f(lit_.U("uColor"), c.r, c.g, c.b, c.a);
        glUniform1i(lit_.U("uLit"), IsUnlit(m.shaderName()) ? 0 : 1);
        glUniform1i(lit_.U("uBlend"), blend ? 1 : 0);
        // Queues from AlphaTest up to Transparent are cut out at the material's "_Cutoff", or at
        // 0.5 if it has none. For all others -1 switches the test off, as alpha does not fall
        // below it.
        const bool cutout = b.queue >= engine::RenderQueue::AlphaTest && !blend;
        glUniform1f(lit_.U("uCutoff"), cutout ? (m.HasProperty("_Cutoff") ? m.GetFloat("_Cutoff") : 0.5f) : -1.0f);
        glBindTexture(GL_TEXTURE_2D, TextureFor(m.mainTexture()));
        // The model matrix turns triangles' winding when it mirrors.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);

        DrawBatch(b, offset);
        offset += b.instances.size();
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(b.instances.size());
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
}

// Gathers the particles of all visible systems into one list and draws them with a single
// instanced call. The caller must have set uRight and uUp before.
void GlRenderer::DrawParticles(const Matrix4x4& view, const Matrix4x4& viewProj, uint32_t mask) {
    struct P {
        float data[8];
        float depth;
    };
    std::vector<P> ps;
    for (engine::ParticleSystem* sys : engine::RenderSystem::Instance().particleSystems()) {
        if (!sys->isActiveAndEnabled() || sys->particleCount() == 0) continue;
        const int layer = sys->gameObject()->layer();
        if (layer < 0 || layer > 31 || !(mask & (1u << layer))) continue;
        for (const engine::Particle& p : sys->particles()) {
            // Fades a particle out over its life: at age 0.5 of a lifetime of 2 its alpha is
            // multiplied by 0.75. A lifetime of 0 or less means no fading and avoids the division.
            const float life = p.lifetime > 0 ? std::clamp(1.0f - p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            ps.push_back(
                {{p.position.x, p.position.y, p.position.z, p.size, p.color.r, p.color.g, p.color.b, p.color.a * life},
                 view.MultiplyPoint(p.position).z});
        }
    }
    if (ps.empty()) return;
    // Sorted across systems, not within each, so that overlapping effects blend far to near.
    std::sort(ps.begin(), ps.end(), [](const P& a, const P& b) { return a.depth > b.depth; });
    // The scratch vector is shared with UploadInstances; its earlier contents are already in the
    // instance buffer.
    upload_.clear();
    for (const P& p : ps) upload_.insert(upload_.end(), p.data, p.data + 8);
    const size_t bytes = upload_.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    if (bytes > particleCapacity_) particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());

    SetFrameUniforms(particle_, view, viewProj);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);  // the frame stays opaque
    glDepthMask(GL_FALSE);
    LinearBlending(particle_, true);
    glBindVertexArray(quadVao_);
    // The four corners go round the quad in order, so a fan makes the two triangles without an
    // index buffer.
    glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(ps.size()));
    glBindVertexArray(0);
    ++stats_.drawCalls;
    stats_.particles += static_cast<int>(ps.size());
}

// Copies the last frame into the letterbox's area of the window. The clear covers the whole
// drawable first, which makes the bars black and leaves a black window when no frame has been
// drawn yet.
void GlRenderer::Present(const Letterbox& letterbox) {
    if (!ready_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, letterbox.drawableWidth(), letterbox.drawableHeight());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!drawn_ || !fbo_) return;
    const Viewport& vp = letterbox.viewport();
    // GL refuses to scale while it resolves a multisampled frame, so a frame of another size is
    // resolved into fbo_ first and scaled from there.
    const bool unscaled = fboWidth_ == vp.width && fboHeight_ == vp.height;
    if (!unscaled) Resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_ ? fbo_ : msFbo_);
    glBlitFramebuffer(0, 0, fboWidth_, fboHeight_, vp.x, vp.y, vp.x + vp.width, vp.y + vp.height, GL_COLOR_BUFFER_BIT,
                      unscaled ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// Prepares for drawing over the finished scene and leaves fbo_ bound for the caller. The frame
// counts as resolved from then on, so Present and ReadFrame take the picture with the overlay, and
// no later resolve writes over it.
bool GlRenderer::BeginOverlay() {
    if (!ready_ || !drawn_ || !fbo_) return false;
    Resolve();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, fboWidth_, fboHeight_);
    return true;
}

// Copies the multisampled picture into the plain frame, at most once per Render. When it copies it
// leaves the default frame buffer bound, so callers bind what they need afterwards.
void GlRenderer::Resolve() const {
    if (resolved_ || !msFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, fboWidth_, fboHeight_, 0, 0, fboWidth_, fboHeight_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    resolved_ = true;
}

// Returns the last drawn frame as a new texture, or null when there is none, for instance right
// after a resize. It waits for the GPU, so it holds up the frame it is called in.
std::shared_ptr<engine::Texture2D> GlRenderer::ReadFrame() const {
    if (!ready_ || !drawn_ || !fbo_) return nullptr;
    std::vector<uint8_t> pixels(static_cast<size_t>(fboWidth_) * static_cast<size_t>(fboHeight_) * 4);
    Resolve();
    // llvmpipe draws on worker threads, and a read right after the frame (and its swap) can see the
    // frame before it: wait until everything submitted has been drawn.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // The scene's own frame, not whatever buffer the window's framebuffer last read from.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Packs rows without padding, matching the size of the vector: width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fboWidth_, fboHeight_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL reads from the bottom row up, which is how textures keep their rows.
    return engine::Texture2D::FromPixels(fboWidth_, fboHeight_, std::move(pixels), "Frame");
}

}  // namespace platform
