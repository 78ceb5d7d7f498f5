#pragma once
// A 2D picture for materials and sprites: RGBA pixels in memory, or a reference to a picture file
// that a decoder (the desktop backend's) fills in later. Held by std::shared_ptr.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {

class Texture2D : public Object {
public:
    /// A `width` x `height` texture, every pixel opaque white.
    Texture2D(int width, int height, std::string name = {});

    /// A texture made from 8-bit RGBA pixels, rows from the bottom up; nullptr when the pixel
    /// count does not match the size.
    static std::shared_ptr<Texture2D> FromPixels(int width, int height, std::vector<uint8_t> rgba,
                                                 std::string name = {});
    /// A texture that names its picture file and has no pixels until a decoder calls SetPixelData.
    /// Its name is the file name without folder and extension.
    static std::shared_ptr<Texture2D> FromSourcePath(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    /// 4 bytes per pixel (R, G, B, A), row by row from the bottom row up; empty while not decoded.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    /// The picture file this texture stands for (empty for textures made in memory).
    const std::string& sourcePath() const { return sourcePath_; }
    /// False for a file reference whose pixels have not been decoded yet.
    bool isDecoded() const { return sourcePath_.empty() || !pixels_.empty(); }

    /// Replaces size and pixels (a decoder's result). False, and nothing changes, when the pixel
    /// count does not match the size.
    bool SetPixelData(int width, int height, std::vector<uint8_t> rgba);
    /// The pixel at column `x`, row `y` (row 0 at the bottom); clear outside the texture.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);

private:
    Texture2D() = default;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    std::string sourcePath_;
};

}  // namespace engine
