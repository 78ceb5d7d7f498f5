#pragma once
// Picture files through SDL_image (PNG and JPEG, and whatever else the library reads): decoded
// into textures and sprites from files or from bytes, file-reference textures filled in, and
// frames written out as PNG or JPEG. Rows are kept bottom-up, as Texture2D keeps them. Main thread or
// any one thread at a time (SDL_image keeps no per-call state, but its init is process-wide).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/ImageDecode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace platform {

/// Outcome of writing a file: `error` says why when `success` is false.
struct ImageWriteResult {
    bool success = false;
    std::string error;
};

class SdlImage {
public:
    /// Decodes the picture at `path` into an RGBA texture named after the file (no folder or
    /// extension). Errors name the file.
    static engine::ImageDecodeResult LoadFile(const std::string& path);
    /// Decodes a picture held in memory (a bundle entry, a download); `bytes` is read during the
    /// call only.
    static engine::ImageDecodeResult LoadBytes(std::span<const uint8_t> bytes, std::string name = {});
    /// Fills a texture that names its picture file (Texture2D::FromSourcePath) with the decoded
    /// pixels. True when it holds pixels afterwards (already decoded ones included).
    static bool Decode(engine::Texture2D& texture, std::string* error = nullptr);

    /// A sprite over the whole picture at `path`, pivot at the centre; nullptr (and the error in
    /// the log) when the file cannot be decoded.
    static std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path);
    static std::shared_ptr<engine::Sprite> LoadSprite(std::span<const uint8_t> bytes, std::string name);

    /// Writes `texture`'s pixels (which must be decoded) as a PNG file at `path`.
    static ImageWriteResult WritePng(const engine::Texture2D& texture, const std::string& path);
    /// Writes `texture`'s pixels as a JPEG file at `path` (quality 1 to 100; alpha is dropped).
    static ImageWriteResult WriteJpeg(const engine::Texture2D& texture, const std::string& path, int quality = 90);

    /// The formats a picture can be written in, chosen by the file name's extension.
    enum class FileFormat { Unknown, Png, Jpeg };
    /// ".png" is PNG, ".jpg" and ".jpeg" are JPEG (any letter case); anything else is Unknown.
    static FileFormat FormatOf(const std::string& path);
    /// Writes `texture` in the format its name asks for (FormatOf); an unknown extension is an error.
    static ImageWriteResult WriteFile(const engine::Texture2D& texture, const std::string& path);
};

}  // namespace platform
