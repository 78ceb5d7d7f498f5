#pragma once
// A 2D picture for materials and sprites: RGBA pixels in memory, pixels made on first access (a
// picture loaded from the resources is decoded when something first reads its pixels; its size is
// known from the file's header at once), or a reference to a picture file that a decoder (the desktop
// backend's) fills in later. Held by std::shared_ptr. Textures are main-thread objects, as the rest of
// the object tree: the pixels of a deferred texture are made inside the first access, with no lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {

class Texture2D : public Object {
public:
    /// Makes a deferred texture's pixels: fills `rgba` with width x height x 4 bytes (rows from the
    /// bottom up), or returns false with `*error` set.
    using PixelSource = std::function<bool(std::vector<uint8_t>* rgba, std::string* error)>;

    /// A `width` x `height` texture, every pixel opaque white.
    Texture2D(int width, int height, std::string name = {});

    /// A texture made from 8-bit RGBA pixels, rows from the bottom up; nullptr when the pixel
    /// count does not match the size.
    static std::shared_ptr<Texture2D> FromPixels(int width, int height, std::vector<uint8_t> rgba,
                                                 std::string name = {});
    /// A `width` x `height` texture whose pixels `source` makes on the first access to them (pixels(),
    /// GetPixel, SetPixel), once. When it fails, or makes the wrong number of bytes, the error is
    /// logged and kept in pixelError() and the texture is opaque white, as a texture made without
    /// pixels is; its size stays. Nullptr for a negative size or no source.
    static std::shared_ptr<Texture2D> Deferred(int width, int height, PixelSource source, std::string name = {});
    /// A texture that names its picture file and has no pixels until a decoder calls SetPixelData.
    /// Its name is the file name without folder and extension.
    static std::shared_ptr<Texture2D> FromSourcePath(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    /// 4 bytes per pixel (R, G, B, A), row by row from the bottom row up; made here when deferred;
    /// empty for a file reference that is not decoded.
    const std::vector<uint8_t>& pixels() const {
        if (pending_) MakePixels();
        return pixels_;
    }
    /// The picture file this texture stands for (empty for textures made in memory).
    const std::string& sourcePath() const { return sourcePath_; }
    /// False for a file reference whose pixels have not been decoded yet. A deferred texture makes
    /// its pixels itself on access and counts as decoded.
    bool isDecoded() const { return sourcePath_.empty() || !pixels_.empty(); }
    /// Deferred pixels that no access has made yet.
    bool hasPendingPixels() const { return static_cast<bool>(pending_); }
    /// Why the deferred pixels could not be made; empty when they were (or still wait to be).
    const std::string& pixelError() const { return pixelError_; }

    /// Replaces size and pixels (a decoder's result). False, and nothing changes, when the pixel
    /// count does not match the size.
    bool SetPixelData(int width, int height, std::vector<uint8_t> rgba);
    /// Replaces size and pixels with pixels that `source` makes on the next access, as Deferred's
    /// do. False, and nothing changes, for a negative size or no source.
    bool SetDeferredPixelData(int width, int height, PixelSource source);
    /// The pixel at column `x`, row `y` (row 0 at the bottom); clear outside the texture.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);

private:
    Texture2D() = default;
    void MakePixels() const;

    int width_ = 0;
    int height_ = 0;
    mutable std::vector<uint8_t> pixels_;
    mutable PixelSource pending_;
    mutable std::string pixelError_;
    std::string sourcePath_;
};

}  // namespace engine
