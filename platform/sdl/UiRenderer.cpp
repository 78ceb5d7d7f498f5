#include "platform/sdl/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "engine/render/Screen.h"
#include "platform/sdl/GlRenderer.h"

namespace platform {

namespace {

constexpr uint64_t kSweepEveryFrames = 300;
// A texture no canvas has drawn for this many frames is let go.
constexpr uint64_t kUnusedFrames = 600;

const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in int aSlot;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out int vSlot;
void main() {
    vUv = aUv;
    vColor = aColor;
    vSlot = aSlot;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Samplers of an array can only be picked by a constant in GLSL 3.30: one branch per slot (a
// quad's fragments all take the same one).
const char* kFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in int vSlot;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform sampler2D uTex2;
uniform sampler2D uTex3;
out vec4 fragColor;
void main() {
    vec4 t = vec4(1.0);
    if (vSlot == 0) t = texture(uTex0, vUv);
    else if (vSlot == 1) t = texture(uTex1, vUv);
    else if (vSlot == 2) t = texture(uTex2, vUv);
    else if (vSlot == 3) t = texture(uTex3, vUv);
    fragColor = t * vColor;
}
)";
static_assert(UiRenderer::kTextureSlots == 4, "the fragment shader has one branch per slot");

unsigned Compile(GLenum type, const char* source, std::string* error) {
    const unsigned s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        *error = std::string("the UI shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

/// Pixels whose centres lie inside `r`: x, y, width, height.
void ScissorOf(const engine::UiRect& r, int out[4]) {
    const int x0 = static_cast<int>(std::ceil(r.xMin() - 0.5f)), x1 = static_cast<int>(std::ceil(r.xMax() - 0.5f));
    const int y0 = static_cast<int>(std::ceil(r.yMin() - 0.5f)), y1 = static_cast<int>(std::ceil(r.yMax() - 0.5f));
    out[0] = x0;
    out[1] = y0;
    out[2] = std::max(0, x1 - x0);
    out[3] = std::max(0, y1 - y0);
}

}  // namespace

UiRenderer::~UiRenderer() {
    // GL objects need the context; Shutdown frees them while it is there. Without one, they go
    // with the context.
}

bool UiRenderer::Init(GlRenderer* target, std::string* error) {
    if (initialized()) return true;
    target_ = target;
    const unsigned vs = Compile(GL_VERTEX_SHADER, kVs, error);
    if (!vs) return false;
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, kFs, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    const unsigned p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        *error = std::string("the UI program does not link: ") + log;
        glDeleteProgram(p);
        return false;
    }
    program_ = p;
    glUseProgram(p);
    const char* samplers[kTextureSlots] = {"uTex0", "uTex1", "uTex2", "uTex3"};
    for (int i = 0; i < kTextureSlots; ++i) glUniform1i(glGetUniformLocation(p, samplers[i]), i);
    screenUniform_ = glGetUniformLocation(p, "uScreen");
    glUseProgram(0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 1, GL_INT, stride, reinterpret_cast<void*>(offsetof(Vertex, slot)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    indexQuads_ = 0;
    return true;
}

void UiRenderer::Shutdown() {
    if (!initialized()) return;
    Reset();
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    program_ = vao_ = vbo_ = ebo_ = 0;
    indexQuads_ = 0;
    target_ = nullptr;
}

void UiRenderer::Reset() {
    if (!initialized()) return;
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.id);
    textures_.clear();
}

void UiRenderer::Sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (frame_ - it->second.usedFrame > kUnusedFrames) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void UiRenderer::EnsureIndices(size_t quads) {
    if (quads <= indexQuads_) return;
    size_t capacity = std::max<size_t>(indexQuads_ * 2, 1024);
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(capacity * 6);
    for (size_t i = 0; i < capacity; ++i) {
        const auto v = static_cast<uint32_t>(i * 4);
        // Two triangles, 0-1-2 and 0-2-3: a quad whose last corner repeats the third is a triangle.
        const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(quad, quad + 6, indices.begin() + static_cast<ptrdiff_t>(i * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    indexQuads_ = capacity;
}

void UiRenderer::Upload(TextureGl& gl, const engine::Texture2D& texture, bool glyphs) {
    const int w = texture.width(), h = texture.height();
    const std::vector<uint8_t>& src = texture.pixels();
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    const bool fresh = gl.id == 0 || gl.width != w || gl.height != h;
    if (!gl.id) glGenTextures(1, &gl.id);
    glBindTexture(GL_TEXTURE_2D, gl.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are bottom-up, as GL expects them.
    if (glyphs) {
        // White with coverage in alpha: one channel, read back as (a, a, a, a), which is white
        // premultiplied.
        staging_.resize(n);
        for (size_t i = 0; i < n; ++i) staging_[i] = src[i * 4 + 3];
        if (fresh) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, staging_.data());
            const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_RED};
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            // Glyphs are rastered at their size on the screen and drawn pixel for pixel.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, staging_.data());
        }
    } else {
        staging_.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &src[i * 4];
            const unsigned a = p[3];
            uint8_t* d = &staging_[i * 4];
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
            d[3] = static_cast<uint8_t>(a);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
        // Kit pictures are drawn at about half their size on a phone-sized window: mipmaps keep
        // them smooth, and premultiplied texels filter without dark fringes.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl.data = src.data();
    gl.width = w;
    gl.height = h;
    ++stats_.textureUploads;
}

unsigned UiRenderer::TextureFor(const engine::UiDrawQuad& q, uint64_t version) {
    const engine::Texture2D& t = *q.texture;
    if (t.width() <= 0 || t.height() <= 0 ||
        t.pixels().size() != static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()) * 4)
        return 0;
    TextureGl& gl = textures_[t.GetInstanceID()];
    gl.usedFrame = frame_;
    // A glyph atlas says when it changed; any other texture changes by getting new pixels.
    const bool changed = gl.id == 0 || gl.width != t.width() || gl.height != t.height() ||
                         (q.glyphs ? version != gl.version : gl.data != t.pixels().data());
    if (changed) {
        Upload(gl, t, q.glyphs);
        gl.version = version;
    }
    return gl.id;
}

void UiRenderer::Render() {
    stats_ = {};
    if (!initialized() || !target_) return;
    ++frame_;
    if (frame_ % kSweepEveryFrames == 0) Sweep();
    const std::vector<engine::Canvas*> canvases = engine::Canvas::RootCanvases();
    size_t total = 0;
    // The newest version among a glyph atlas's quads: its pixels are at least that new.
    std::vector<std::pair<const engine::Texture2D*, uint64_t>> versions;
    for (const engine::Canvas* c : canvases) {
        const auto& list = c->drawList();
        total += list.size();
        for (const engine::UiDrawQuad& q : list) {
            if (!q.glyphs || !q.texture) continue;
            auto it =
                std::find_if(versions.begin(), versions.end(), [&](const auto& e) { return e.first == q.texture; });
            if (it == versions.end()) versions.emplace_back(q.texture, q.textureVersion);
            else it->second = std::max(it->second, q.textureVersion);
        }
    }
    stats_.canvases = static_cast<int>(canvases.size());
    if (total == 0) return;  // nothing to draw: the 3D frame stays as it is (and resolves straight into the window)
    if (!target_->BeginOverlay()) return;

    vertices_.clear();
    vertices_.reserve(total * 4);
    runs_.clear();
    const engine::Texture2D* lastTexture = nullptr;
    unsigned lastId = 0;
    size_t quad = 0;
    for (const engine::Canvas* c : canvases) {
        for (const engine::UiDrawQuad& q : c->drawList()) {
            unsigned id = 0;
            if (q.texture) {
                if (q.texture == lastTexture) {
                    id = lastId;
                } else {
                    uint64_t version = 0;
                    if (q.glyphs)
                        for (const auto& [t, v] : versions)
                            if (t == q.texture) version = v;
                    id = TextureFor(q, version);
                    lastTexture = q.texture;
                    lastId = id;
                }
            }
            int scissor[4] = {};
            if (q.clipped) {
                ScissorOf(q.clip, scissor);
                if (scissor[2] == 0 || scissor[3] == 0) continue;
            }
            Run* run = runs_.empty() ? nullptr : &runs_.back();
            if (run && (run->clipped != q.clipped || (q.clipped && !std::equal(scissor, scissor + 4, run->scissor))))
                run = nullptr;
            int slot = -1;
            if (run && id) {
                for (int i = 0; i < run->slotsUsed; ++i)
                    if (run->textures[i] == id) slot = i;
                if (slot < 0 && run->slotsUsed < kTextureSlots) {
                    slot = run->slotsUsed++;
                    run->textures[slot] = id;
                }
                if (slot < 0) run = nullptr;
            }
            if (!run) {
                Run r;
                r.firstQuad = quad;
                r.clipped = q.clipped;
                std::copy(scissor, scissor + 4, r.scissor);
                if (id) {
                    r.textures[0] = id;
                    r.slotsUsed = 1;
                    slot = 0;
                }
                runs_.push_back(r);
                run = &runs_.back();
            }
            ++run->quads;
            ++quad;
            const engine::Color& k = q.color;
            const uint8_t r = Byte(k.r * k.a), g = Byte(k.g * k.a), b = Byte(k.b * k.a), a = Byte(k.a);
            for (int i = 0; i < 4; ++i)
                vertices_.push_back({q.position[i].x, q.position[i].y, q.uv[i].x, q.uv[i].y, r, g, b, a, slot});
        }
    }
    stats_.quads = static_cast<int>(quad);
    if (quad == 0) return;

    EnsureIndices(quad);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    // A new store each frame: the driver need not wait for the last frame's draws to finish with it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);

    glUseProgram(program_);
    glUniform2f(screenUniform_, static_cast<float>(engine::Screen::width()),
                static_cast<float>(engine::Screen::height()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    unsigned bound[kTextureSlots] = {};
    for (const Run& r : runs_) {
        for (int i = 0; i < r.slotsUsed; ++i)
            if (bound[i] != r.textures[i]) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
                glBindTexture(GL_TEXTURE_2D, r.textures[i]);
                bound[i] = r.textures[i];
            }
        if (r.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.scissor[0], r.scissor[1], r.scissor[2], r.scissor[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(r.firstQuad * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace platform
