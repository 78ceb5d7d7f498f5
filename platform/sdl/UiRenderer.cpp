/*
 * Draws the root canvases' quad lists over the 3D frame, batched into few draw calls. Render
 * collects each texture the quads use once, has PlaceTextures give it either a region of one
 * shared page or a GL texture of its own, then turns the quads into vertices and runs of equal
 * texture and clip, each run one draw call. Colours are premultiplied by alpha all the way: in the
 * uploads, the vertices and the blend mode. Init needs a current GL context and comes first. Reset
 * drops the textures but keeps the program and buffers, so the next Render fills the page again.
 */
#include "platform/sdl/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Screen.h"
#include "platform/sdl/GlProgram.h"
#include "platform/sdl/GlRenderer.h"

namespace platform {

namespace {

// With this interval and the limit below, an unused texture goes 601 to 900 frames after its last
// use: used in frame 299 it is deleted in frame 900, used in frame 300 it lasts until 1200.
constexpr uint64_t kSweepEveryFrames = 300;
// A texture of its own that no canvas has drawn for this many frames is let go.
constexpr uint64_t kUnusedFrames = 600;

// Positions arrive in screen pixels with y upwards and are scaled to clip space: x = 270 on a
// screen 1080 wide becomes 270 / 1080 * 2 - 1 = -0.5.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Texel and vertex colour are both premultiplied, so their plain product is premultiplied too, as
// the blend function in Render expects.
const char* kFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uTex, vUv) * vColor;
}
)";

// The page's white block (plain colours sample its middle), at its bottom-left corner.
constexpr int kWhite = 4;

// Doubles from 256, so small requests still get 256, and 300 gives 512.
int PowerOfTwoAtLeast(int n) {
    int p = 256;
    while (p < n) p *= 2;
    return p;
}

// Clamped before the cast, so a colour beyond 1 saturates rather than wraps; 0.5 gives 127.5,
// rounded to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

/// Pixels whose centres lie inside `r`: x, y, width, height.
void ScissorOf(const engine::UiRect& r, int out[4]) {
    // A pixel's centre is at its index plus a half. An edge from 10.5 to 20.5 gives ceil(10) = 10
    // and ceil(20) = 20, pixels 10 to 19: the low edge is included and the high one is not, so
    // clips that touch share no pixel.
    const int x0 = static_cast<int>(std::ceil(r.xMin() - 0.5f)), x1 = static_cast<int>(std::ceil(r.xMax() - 0.5f));
    const int y0 = static_cast<int>(std::ceil(r.yMin() - 0.5f)), y1 = static_cast<int>(std::ceil(r.yMax() - 0.5f));
    out[0] = x0;
    out[1] = y0;
    // An empty or inverted rectangle gives zero here, as GL rejects a negative scissor size;
    // Render skips quads whose clip has no pixels.
    out[2] = std::max(0, x1 - x0);
    out[3] = std::max(0, y1 - y0);
}

}  // namespace

bool UiRenderer::Init(GlRenderer* target, std::string* error) {
    if (initialized()) return true;
    target_ = target;
    const unsigned p = LinkGlProgram(kVs, kFs, error);
    if (!p) {
        if (error) *error = "the UI program: " + *error;
        return false;
    }
    program_ = p;
    glUseProgram(p);
    // The sampler stays on texture unit 0, the unit Render makes active before it binds. A uniform
    // can be set only while its program is in use.
    glUniform1i(glGetUniformLocation(p, "uTex"), 0);
    screenUniform_ = glGetUniformLocation(p, "uScreen");
    glUseProgram(0);

    vertexBytes_ = 0;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this binding, so the index buffer must be bound while the array is,
    // and must not be unbound before the array is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised: the bytes 0 to 255 reach the shader as 0.0 to 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Zero capacity makes the first EnsureIndices fill the new buffer; vertexBytes_ above does the
    // same for the vertex store.
    indexQuads_ = 0;
    return true;
}

void UiRenderer::Shutdown() {
    if (!initialized()) return;
    // Must run before the names are cleared, because Reset does nothing on a renderer that is not
    // initialised.
    Reset();
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ebo_);
    program_ = vao_ = vbo_ = ebo_ = 0;
    vertexBytes_ = 0;
    indexQuads_ = 0;
    target_ = nullptr;
}

void UiRenderer::Reset() {
    if (!initialized()) return;
    for (auto& [id, t] : own_) glDeleteTextures(1, &t.id);
    own_.clear();
    if (page_) glDeleteTextures(1, &page_);
    page_ = 0;
    pageWidth_ = pageHeight_ = nextX_ = 0;
    regions_.clear();
    unpaged_.clear();
}

// Covers only the textures outside the page. Regions of the page are not aged: they are given up
// when the page is laid out again or reset.
void UiRenderer::Sweep() {
    for (auto it = own_.begin(); it != own_.end();) {
        if (frame_ - it->second.usedFrame > kUnusedFrames) {
            glDeleteTextures(1, &it->second.id);
            it = own_.erase(it);
        } else {
            ++it;
        }
    }
}

// The index pattern is the same for any quads, so it is rebuilt only when more are needed than
// ever before. Capacity starts at 1024 and doubles: 1500 quads give 2048.
void UiRenderer::EnsureIndices(size_t quads) {
    if (quads <= indexQuads_) return;
    size_t capacity = std::max<size_t>(indexQuads_ * 2, 1024);
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(capacity * 6);
    // Quad i owns the vertices 4i to 4i + 3, in the order Render pushes them; quad 2 gets the
    // indices 8, 9, 10, 8, 10, 11.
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

namespace {

// Requires the full four bytes per pixel, 24 for a 2 by 3 texture, since the upload code reads
// that many without further checks. A texture that fails is drawn as a plain colour.
bool Usable(const engine::Texture2D& t) {
    return t.width() > 0 && t.height() > 0 &&
           t.pixels().size() == static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()) * 4;
}

// The 2 is the one-pixel border on each side. Anything beyond half the page's limit in either
// direction gets its own texture, so that one picture cannot fill the page.
bool Pageable(const engine::Texture2D& t) {
    return t.width() + 2 <= UiRenderer::kPageMax / 2 && t.height() + 2 <= UiRenderer::kPageMax / 2;
}

/// `t`'s pixels premultiplied (a glyph atlas: white with its coverage), with `border` pixels of
/// its edge repeated around them.
void Premultiplied(const engine::Texture2D& t, bool glyphs, int border, std::vector<uint8_t>* out) {
    const size_t w = static_cast<size_t>(t.width()), h = static_cast<size_t>(t.height());
    const size_t b = static_cast<size_t>(border), ow = w + 2 * b, oh = h + 2 * b;
    const uint8_t* src = t.pixels().data();
    out->resize(ow * oh * 4);
    for (size_t y = 0; y < oh; ++y) {
        // Clamps to the nearest source row: with a border of 1 and a height of 3, the output rows
        // read the source rows 0, 0, 1, 2, 2.
        const size_t sy = std::min(y < b ? 0 : y - b, h - 1);
        const uint8_t* row = src + sy * w * 4;
        // Points at the first real pixel, past the left border; the border loop below writes
        // backwards from it.
        uint8_t* d = out->data() + (y * ow + b) * 4;
        if (glyphs) {
            // White premultiplied by its coverage is the coverage in all four channels, so the
            // alpha byte is simply repeated.
            for (size_t x = 0; x < w; ++x) std::memset(d + x * 4, row[x * 4 + 3], 4);
        } else {
            for (size_t x = 0; x < w; ++x) {
                const uint8_t* p = row + x * 4;
                const unsigned a = p[3];
                // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 =
                // 100.
                d[x * 4 + 0] = static_cast<uint8_t>((p[0] * a + 127) / 255);
                d[x * 4 + 1] = static_cast<uint8_t>((p[1] * a + 127) / 255);
                d[x * 4 + 2] = static_cast<uint8_t>((p[2] * a + 127) / 255);
                d[x * 4 + 3] = static_cast<uint8_t>(a);
            }
        }
        // The edge columns repeated outwards.
        for (size_t x = 0; x < b; ++x) {
            // Runs after the row's own pixels are written, since it copies them. Border rows pass
            // through here as well, which fills the corners.
            std::memcpy(d - (x + 1) * 4, d, 4);
            std::memcpy(d + (w + x) * 4, d + (w - 1) * 4, 4);
        }
    }
}

}  // namespace

// Makes the page at least this large, up to kPageMax, and never smaller than it was. Growing
// replaces the whole image, so the white block is written again and the regions must be copied
// again.
void UiRenderer::EnsurePage(int width, int height) {
    if (page_ && width <= pageWidth_ && height <= pageHeight_) return;
    pageWidth_ = std::min(kPageMax, PowerOfTwoAtLeast(std::max(width, pageWidth_)));
    pageHeight_ = std::min(kPageMax, PowerOfTwoAtLeast(std::max(height, pageHeight_)));
    if (!page_) glGenTextures(1, &page_);
    glBindTexture(GL_TEXTURE_2D, page_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Cleared, so that nothing but the regions' repeated edges lies between them.
    staging_.assign(static_cast<size_t>(pageWidth_) * static_cast<size_t>(pageHeight_) * 4, 0);
    for (int y = 0; y < kWhite; ++y)
        std::fill_n(staging_.begin() + static_cast<ptrdiff_t>(y) * pageWidth_ * 4, kWhite * 4, uint8_t{255});
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pageWidth_, pageHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    // One lookup without mipmaps: the cheapest a software renderer offers, and glyphs are drawn
    // pixel for pixel; kit pictures shown at about half size stay smooth enough with it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Whatever the old page held is gone: every region is copied again.
    for (auto& [id, r] : regions_) r.data = nullptr;
}

// Lays this frame's textures out afresh in a single row after the white block; others lose their
// region until they are drawn again. Widths 100 and 50 get x = 6 and x = 108 and end at 159, so a
// width of 238 is asked for and a new page is 256 wide. Returns false when a texture did not fit.
bool UiRenderer::Repack() {
    regions_.clear();
    unpaged_.clear();
    int x = kWhite + 1, height = kWhite;
    bool all = true;
    for (const Used& u : used_) {
        if (!u.texture || !Usable(*u.texture) || !Pageable(*u.texture)) continue;
        const int w = u.texture->width(), h = u.texture->height();
        if (regions_.count(u.texture->GetInstanceID())) continue;
        if (x + w + 2 > kPageMax) {
            // Remembered so that PlaceTextures does not ask for a new layout every frame for a
            // texture that cannot fit. The loop goes on, as a narrower one may still fit.
            unpaged_.insert(u.texture->GetInstanceID());
            all = false;
            continue;
        }
        regions_[u.texture->GetInstanceID()] = Region{x + 1, 1, w, h};
        x += w + 2;
        height = std::max(height, h + 2);
    }
    nextX_ = x;
    // Room to the right for the textures that come later.
    EnsurePage(x + x / 2, height);
    // EnsurePage returns early when the page is already large enough, yet the regions have moved,
    // so they are marked for copying here as well.
    for (auto& [id, r] : regions_) r.data = nullptr;
    return all;
}

void UiRenderer::CopyToPage(const Region& r, const engine::Texture2D& t, bool glyphs) {
    Premultiplied(t, glyphs, 1, &staging_);
    glBindTexture(GL_TEXTURE_2D, page_);
    // The region names the picture without its border, hence the step back by one and the two
    // extra pixels below. The border keeps linear filtering at a picture's edge from mixing in its
    // neighbour.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are bottom-up, as GL expects them.
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x - 1, r.y - 1, r.w + 2, r.h + 2, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    ++stats_.textureUploads;
}

unsigned UiRenderer::OwnTextureFor(const Used& u) {
    const engine::Texture2D& t = *u.texture;
    OwnTexture& gl = own_[t.GetInstanceID()];
    gl.usedFrame = frame_;
    // A glyph atlas is compared by version, other pictures by the address of their pixels; a new
    // or resized texture is uploaded in either case.
    const bool changed = gl.id == 0 || gl.width != t.width() || gl.height != t.height() ||
                         (u.glyphs ? u.version != gl.version : gl.data != t.pixels().data());
    if (!changed) return gl.id;
    // No border is needed: nothing lies beside the picture, and clamping to the edge does the same
    // job.
    Premultiplied(t, u.glyphs, 0, &staging_);
    if (!gl.id) glGenTextures(1, &gl.id);
    glBindTexture(GL_TEXTURE_2D, gl.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, staging_.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, u.glyphs ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.data = t.pixels().data();
    gl.width = t.width();
    gl.height = t.height();
    gl.version = u.version;
    ++stats_.textureUploads;
    return gl.id;
}

void UiRenderer::PlaceTextures() {
    // The page must exist even in a frame without textures, because plain colours sample its white
    // block.
    EnsurePage(kWhite, kWhite);
    nextX_ = std::max(nextX_, kWhite);
    // New textures (or ones whose size changed) go to the right of the others; when the page
    // cannot take them there, this frame's textures are laid out anew.
    bool repack = false;
    for (const Used& u : used_) {
        if (!u.texture || !Usable(*u.texture) || !Pageable(*u.texture)) continue;
        const int w = u.texture->width(), h = u.texture->height();
        auto it = regions_.find(u.texture->GetInstanceID());
        // A resized texture falls through and gets a new region; its old area stays unused until
        // the next layout.
        if (it != regions_.end() && it->second.w == w && it->second.h == h) continue;
        // Left out when the page was last laid out: laying it out again would not take it either.
        if (it == regions_.end() && unpaged_.count(u.texture->GetInstanceID())) continue;
        // Checked against the present page, which grows only through Repack. On a fresh 256 page a
        // 300 wide texture needs 4 + 302 = 306, so the frame is laid out again and the page
        // becomes 512 wide.
        if (nextX_ + w + 2 > pageWidth_ || h + 2 > pageHeight_) {
            repack = true;
            break;
        }
        regions_[u.texture->GetInstanceID()] = Region{nextX_ + 1, 1, w, h};
        nextX_ += w + 2;
    }
    if (repack) Repack();
    // Read only now, as Repack may have changed the page's size and the coordinates below are
    // fractions of it.
    const float pw = static_cast<float>(pageWidth_), ph = static_cast<float>(pageHeight_);
    for (Used& u : used_) {
        if (!u.texture || !Usable(*u.texture)) {
            u.id = 0;  // drawn as a plain colour
            continue;
        }
        auto it = regions_.find(u.texture->GetInstanceID());
        if (it != regions_.end() && (it->second.w != u.texture->width() || it->second.h != u.texture->height())) {
            // Its texture grew past what the page takes: the region is stale.
            regions_.erase(it);
            it = regions_.end();
        }
        if (it == regions_.end()) {
            u.id = OwnTextureFor(u);
            u.u0 = u.v0 = 0;
            u.su = u.sv = 1;
            continue;
        }
        Region& r = it->second;
        const bool changed = !r.data || (u.glyphs ? u.version != r.version : r.data != u.texture->pixels().data());
        if (changed) {
            CopyToPage(r, *u.texture, u.glyphs);
            r.data = u.texture->pixels().data();
            r.version = u.version;
        }
        u.id = page_;
        // Maps the quad's 0 to 1 coordinates into the region: with x = 6 and a width of 100 on a
        // 256 page, 0.5 lands at (6 + 50) / 256 = 0.21875.
        u.u0 = static_cast<float>(r.x) / pw;
        u.v0 = static_cast<float>(r.y) / ph;
        u.su = static_cast<float>(r.w) / pw;
        u.sv = static_cast<float>(r.h) / ph;
        ++stats_.paged;
    }
    stats_.textures = static_cast<int>(used_.size());
}

void UiRenderer::Render() {
    stats_ = {};
    if (!initialized() || !target_) return;
    ++frame_;
    if (frame_ % kSweepEveryFrames == 0) Sweep();
    const std::vector<engine::Canvas*> canvases = engine::Canvas::RootCanvases();
    stats_.canvases = static_cast<int>(canvases.size());
    // The textures of the frame, each once, with the newest version among a glyph atlas's quads
    // (its pixels are at least that new).
    used_.clear();
    size_t total = 0;
    for (const engine::Canvas* c : canvases) {
        const auto& list = c->drawList();
        total += list.size();
        // Index of the last texture found. Neighbouring quads often share one, so the search runs
        // only when the texture changes.
        size_t last = 0;
        for (const engine::UiDrawQuad& q : list) {
            if (!q.texture) continue;
            if (last >= used_.size() || used_[last].texture != q.texture) {
                last = 0;
                while (last < used_.size() && used_[last].texture != q.texture) ++last;
                if (last == used_.size()) used_.push_back({q.texture, q.glyphs, q.textureVersion});
            }
            used_[last].version = std::max(used_[last].version, q.textureVersion);
        }
    }
    if (total == 0) return;  // nothing to draw: the 3D frame stays as it is (and resolves straight into the window)
    if (!target_->BeginOverlay()) return;
    // Must come before the vertices are built, since their texture coordinates depend on the final
    // layout and page size.
    PlaceTextures();

    vertices_.clear();
    vertices_.reserve(total * 4);
    runs_.clear();
    // The middle of the white block, two pixels in, so linear filtering reads nothing but white.
    const float whiteU = static_cast<float>(kWhite) * 0.5f / static_cast<float>(pageWidth_);
    const float whiteV = static_cast<float>(kWhite) * 0.5f / static_cast<float>(pageHeight_);
    size_t last = 0, quad = 0;
    for (const engine::Canvas* c : canvases) {
        for (const engine::UiDrawQuad& q : c->drawList()) {
            const Used* u = nullptr;
            if (q.texture) {
                if (last >= used_.size() || used_[last].texture != q.texture) {
                    // Needs no end check: the first pass put every texture of these same lists
                    // into used_, so the lists must not change between the two passes.
                    last = 0;
                    while (used_[last].texture != q.texture) ++last;
                }
                u = &used_[last];
                if (u->id == 0) u = nullptr;  // no pixels: a plain colour
            }
            // Plain colours use the page too, so they can share a run with pictures and glyphs on
            // it.
            const unsigned texture = u ? u->id : page_;
            int scissor[4] = {};
            if (q.clipped) {
                ScissorOf(q.clip, scissor);
                if (scissor[2] == 0 || scissor[3] == 0) continue;
            }
            // Only neighbouring quads are joined, so the drawing order holds and later quads cover
            // earlier ones. Page, own texture, page makes three runs, not two.
            if (runs_.empty() || runs_.back().texture != texture || runs_.back().clipped != q.clipped ||
                (q.clipped && !std::equal(scissor, scissor + 4, runs_.back().scissor))) {
                Run r;
                r.firstQuad = quad;
                r.texture = texture;
                r.clipped = q.clipped;
                std::copy(scissor, scissor + 4, r.scissor);
                runs_.push_back(r);
            }
            ++runs_.back().quads;
            ++quad;
            const engine::Color& k = q.color;
            // Premultiplied here: white at alpha 0.5 becomes 128 in all four bytes.
            const uint8_t r = Byte(k.r * k.a), g = Byte(k.g * k.a), b = Byte(k.b * k.a), a = Byte(k.a);
            for (int i = 0; i < 4; ++i) {
                const float tu = u ? u->u0 + q.uv[i].x * u->su : whiteU;
                const float tv = u ? u->v0 + q.uv[i].y * u->sv : whiteV;
                vertices_.push_back({q.position[i].x, q.position[i].y, tu, tv, r, g, b, a});
            }
        }
    }
    stats_.quads = static_cast<int>(quad);
    if (quad == 0) return;

    EnsureIndices(quad);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    // One store, grown when needed and written over each frame: a new store every frame costs a
    // software renderer a fresh allocation (and its page faults) per frame.
    const size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > vertexBytes_) {
        // At least doubles, so a slowly growing interface does not reallocate every frame. The
        // call below only reserves the store; the data follows in glBufferSubData.
        vertexBytes_ = std::max(bytes, vertexBytes_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());

    glUseProgram(program_);
    glUniform2f(screenUniform_, static_cast<float>(engine::Screen::width()),
                static_cast<float>(engine::Screen::height()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Source plus destination times (1 - alpha), the mode for premultiplied colours; the source
    // must not be multiplied by alpha a second time.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    // Zero is never a run's texture, so the first run always binds.
    unsigned bound = 0;
    for (const Run& r : runs_) {
        if (r.texture != bound) {
            glBindTexture(GL_TEXTURE_2D, r.texture);
            bound = r.texture;
        }
        if (r.clipped) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.scissor[0], r.scissor[1], r.scissor[2], r.scissor[3]);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // The last argument is an offset in bytes: a run that starts at quad 10 begins at index
        // 60, byte 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(r.firstQuad * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    // Scissor and depth mask also limit glClear, so leaving either as the runs set it would spoil
    // a later clear of the frame.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace platform
