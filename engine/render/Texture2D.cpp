/*
 * Keeps a picture's size and its RGBA bytes in step, whether the bytes come ready, from a deferred
 * source or from a later decoder. Ready bytes are checked against the size on entry, while a
 * deferred source's bytes can only be checked when it runs. Reads and writes of single pixels go
 * through pixels(), which calls MakePixels while a source is pending. That is why the pixel fields
 * are mutable and a const read can change them.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/math/Mathf.h"

namespace engine {

namespace {
// Negative sizes are refused before the casts, which would turn them into huge values. The product
// is taken in size_t, so large sizes don't overflow int. 0 x 0 matches an empty buffer.
bool SizeMatches(int width, int height, size_t bytes) {
    return width >= 0 && height >= 0 && bytes == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}
uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

Texture2D::Texture2D(int width, int height, std::string name)
    : Object(std::move(name)),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255) {}

std::shared_ptr<Texture2D> Texture2D::FromPixels(int width, int height, std::vector<uint8_t> rgba, std::string name) {
    if (!SizeMatches(width, height, rgba.size())) return nullptr;
    auto tex = std::shared_ptr<Texture2D>(new Texture2D());
    tex->set_name(std::move(name));
    tex->width_ = width;
    tex->height_ = height;
    tex->pixels_ = std::move(rgba);
    return tex;
}

std::shared_ptr<Texture2D> Texture2D::Deferred(int width, int height, PixelSource source, std::string name) {
    auto tex = std::shared_ptr<Texture2D>(new Texture2D());
    if (!tex->SetDeferredPixelData(width, height, std::move(source))) return nullptr;
    tex->set_name(std::move(name));
    return tex;
}

std::shared_ptr<Texture2D> Texture2D::FromSourcePath(const std::string& path) {
    auto tex = std::shared_ptr<Texture2D>(new Texture2D());
    tex->set_name(std::filesystem::path(path).stem().string());
    tex->sourcePath_ = path;
    return tex;
}

bool Texture2D::SetPixelData(int width, int height, std::vector<uint8_t> rgba) {
    if (!SizeMatches(width, height, rgba.size())) return false;
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    // A source left pending would run on the next pixels() call and overwrite these bytes.
    pending_ = nullptr;
    pixelError_.clear();
    return true;
}

bool Texture2D::SetDeferredPixelData(int width, int height, PixelSource source) {
    if (width < 0 || height < 0 || !source) return false;
    width_ = width;
    height_ = height;
    pixels_.clear();
    pending_ = std::move(source);
    pixelError_.clear();
    return true;
}

void Texture2D::MakePixels() const {
    // Taken out first: whatever the source does, it runs once.
    PixelSource source = std::move(pending_);
    // A moved-from std::function may still test as set, and pixels() decides by that test.
    pending_ = nullptr;
    std::vector<uint8_t> rgba;
    std::string error;
    if (source(&rgba, &error) && SizeMatches(width_, height_, rgba.size())) {
        pixels_ = std::move(rgba);
        return;
    }
    // Reached with no message when, say, a 2 x 2 source reports success but gives 12 bytes instead
    // of 16.
    if (error.empty())
        error = "its pixels came to " + std::to_string(rgba.size()) + " bytes, not those of " + std::to_string(width_) +
                " x " + std::to_string(height_) + " pixels";
    pixelError_ = error;
    Debug::LogError("texture '" + name() + "': " + error);
    // Filled to the full size, so the offsets GetPixel and SetPixel compute stay inside the
    // buffer.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255);
}

Color Texture2D::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
    const std::vector<uint8_t>& px = pixels();
    if (px.empty()) return Color::clear();
    // With width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &px[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // The pixels() call also makes deferred pixels before pixels_ is written directly. It comes
    // after the bounds tests, so a write outside the texture triggers no decoding.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels().empty()) return;
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

}  // namespace engine
