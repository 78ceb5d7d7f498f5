/*
 * Turns picture bytes into bottom-up RGBA textures and writes such textures back out as PNG or
 * JPEG. Loading runs through LoadBytes, which has the header inspected before SDL_image sees the
 * data, and then through FromSurface, which converts the pixel format and flips the rows. Writing
 * goes the other way: SurfaceOf flips the rows back into a temporary surface that the writer
 * frees. Failures travel as text in the result; the LoadSprite overloads log it instead and return
 * nullptr.
 */
#include "platform/sdl/SdlImage.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Debug.h"

namespace platform {

namespace {

// The comma expression discards the mask IMG_Init returns and stores true, so the static's
// initialiser runs on the first call only.
void EnsureInit() {
    // Loads the PNG and JPEG codecs once; formats that fail to load are reported by the decode.
    static const bool done = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG), true);
    (void)done;
}

// Takes ownership of `surface` (may be null: the SDL error is reported).
engine::ImageDecodeResult FromSurface(SDL_Surface* surface, std::string name) {
    engine::ImageDecodeResult result;
    if (surface == nullptr) {
        result.error = IMG_GetError();
        // A failed result must carry a reason, even when the library left its error text empty.
        if (result.error.empty()) result.error = "unreadable picture";
        return result;
    }
    // RGBA32 means the bytes R, G, B, A in memory order on either endianness, so rows can be
    // copied as raw bytes. The source is freed before the null check, so both outcomes release it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (rgba == nullptr) {
        result.error = SDL_GetError();
        return result;
    }
    const int w = rgba->w, h = rgba->h;
    // Rows in the texture are packed, while the surface's pitch may include padding, so each copy
    // takes `row` bytes but steps the source by `pitch`. For a 3x2 picture `row` is 12: source row
    // 0 lands at offset 12 and row 1 at offset 0.
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> pixels(row * static_cast<size_t>(h));
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    // SDL surfaces run top-down; textures bottom-up.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(h - 1 - y) * row, src + static_cast<size_t>(y) * rgba->pitch,
                    row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    result.texture = engine::Texture2D::FromPixels(w, h, std::move(pixels), std::move(name));
    result.success = result.texture != nullptr;
    if (!result.success) result.error = "picture size mismatch";
    return result;
}

}  // namespace

engine::ImageDecodeResult SdlImage::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {false, path + ": the file cannot be read", nullptr};
    // The whole file is held in memory for the decode. An empty file is not caught here; it goes
    // on as an empty vector for InspectImage to judge.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Checked against the file's own name; the texture is named after the file alone.
    engine::ImageDecodeResult result = LoadBytes(bytes, std::filesystem::path(path).filename().string());
    // Only the last extension is dropped: "a.b.png" names the texture "a.b". A failed result has
    // no texture to rename and gets the path put before its error instead.
    if (result.success) result.texture->set_name(std::filesystem::path(path).stem().string());
    else result.error = path + ": " + result.error;
    return result;
}

engine::ImageDecodeResult SdlImage::LoadBytes(std::span<const uint8_t> bytes, std::string name) {
    // SDL_image picks a decoder from the bytes or, for formats without a signature (TGA), from the
    // file's extension: it is handed only what InspectImage passed, within the size caps, and told
    // which one format to read it as.
    const engine::ImageInfo info = engine::InspectImage(bytes, name);
    if (!info.success) return {false, info.error, nullptr};
    EnsureInit();
    // The stream reads `bytes` in place without copying, so the span has to stay valid until the
    // decode below is done. The cast to int relies on the size caps checked above.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return {false, SDL_GetError(), nullptr};
    // Anything InspectImage accepts that is not PNG is read as JPEG, so accepting a further format
    // there needs a case here too.
    const char* type = info.format == engine::ImageFormat::Png ? "PNG" : "JPG";
    // The 1 makes SDL_image close `rw` whether or not the decode works, so it must not be closed
    // again here.
    engine::ImageDecodeResult result = FromSurface(IMG_LoadTyped_RW(rw, 1, type), engine::ImageTextureName(name));
    // The decoded size has to agree with the header that was inspected: a header saying 64x64 over
    // a 64x32 result is refused.
    if (result.success && (result.texture->width() != info.width || result.texture->height() != info.height))
        return {false, "picture size mismatch", nullptr};
    return result;
}

// A texture that already has pixels returns before the disk is touched. When the load fails, the
// texture is left as it was and `error`, which may be null, gets the reason.
bool SdlImage::Decode(engine::Texture2D& texture, std::string* error) {
    if (texture.isDecoded()) return true;
    engine::ImageDecodeResult decoded = LoadFile(texture.sourcePath());
    if (!decoded.success) {
        if (error) *error = decoded.error;
        return false;
    }
    const engine::Texture2D& t = *decoded.texture;
    return texture.SetPixelData(t.width(), t.height(), std::vector<uint8_t>(t.pixels()));
}

std::shared_ptr<engine::Sprite> SdlImage::LoadSprite(const std::string& path) {
    engine::ImageDecodeResult decoded = LoadFile(path);
    if (!decoded.success) {
        // LoadFile has already put the path into the message; the overload for bytes has to add
        // the name itself.
        engine::Debug::LogError(decoded.error);
        return nullptr;
    }
    return engine::Sprite::Create(decoded.texture);
}

std::shared_ptr<engine::Sprite> SdlImage::LoadSprite(std::span<const uint8_t> bytes, std::string name) {
    // `name` is copied rather than moved because the error message below still needs it.
    engine::ImageDecodeResult decoded = LoadBytes(bytes, name);
    if (!decoded.success) {
        engine::Debug::LogError(name + ": " + decoded.error);
        return nullptr;
    }
    return engine::Sprite::Create(decoded.texture);
}

namespace {

// The texture's pixels as a top-down RGBA surface (what the writers take); nullptr with `error` set
// when there is nothing to write.
SDL_Surface* SurfaceOf(const engine::Texture2D& texture, const std::string& path, std::string* error) {
    // `error` is written without a null check, so callers must pass a real string. The size test
    // protects the row copies below from reading past the pixels: 405x720 needs exactly 1,166,400
    // bytes, and any other length is refused. Widening before multiplying keeps large sizes from
    // overflowing int.
    const int w = texture.width(), h = texture.height();
    if (w <= 0 || h <= 0 || texture.pixels().size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        *error = path + ": no pixels to write";
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        *error = path + ": " + SDL_GetError();
        return nullptr;
    }
    const size_t row = static_cast<size_t>(w) * 4;
    SDL_LockSurface(surface);
    auto* dst = static_cast<uint8_t*>(surface->pixels);
    // The same flip as in FromSurface, in reverse: the texture's last row becomes the surface's
    // first. The caller owns the returned surface.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(surface->pitch),
                    texture.pixels().data() + static_cast<size_t>(h - 1 - y) * row, row);
    SDL_UnlockSurface(surface);
    return surface;
}

}  // namespace

ImageWriteResult SdlImage::WritePng(const engine::Texture2D& texture, const std::string& path) {
    EnsureInit();
    std::string error;
    SDL_Surface* surface = SurfaceOf(texture, path, &error);
    if (surface == nullptr) return {false, error};
    const int rc = IMG_SavePNG(surface, path.c_str());
    // Freed before the result is looked at, so a failed save does not leak the surface.
    SDL_FreeSurface(surface);
    if (rc != 0) return {false, path + ": " + IMG_GetError()};
    return {true, {}};
}

ImageWriteResult SdlImage::WriteJpeg(const engine::Texture2D& texture, const std::string& path, int quality) {
    EnsureInit();
    std::string error;
    SDL_Surface* surface = SurfaceOf(texture, path, &error);
    if (surface == nullptr) return {false, error};
    // Out-of-range qualities are pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
    const int rc = IMG_SaveJPG(surface, path.c_str(), std::clamp(quality, 1, 100));
    SDL_FreeSurface(surface);
    if (rc != 0) return {false, path + ": " + IMG_GetError()};
    return {true, {}};
}

SdlImage::FileFormat SdlImage::FormatOf(const std::string& path) {
    // Only the last extension counts, with its dot: "one.JPEG" gives ".JPEG", then ".jpeg". A file
    // named just ".png" has no extension by std::filesystem's rules and comes out as Unknown. The
    // lambda takes unsigned char because std::tolower is undefined for negative values.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return FileFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return FileFormat::Jpeg;
    return FileFormat::Unknown;
}

ImageWriteResult SdlImage::WriteFile(const engine::Texture2D& texture, const std::string& path) {
    switch (FormatOf(path)) {
    case FileFormat::Png: return WritePng(texture, path);
    case FileFormat::Jpeg: return WriteJpeg(texture, path);
    // Leaves the switch for the error below, before any file is created.
    case FileFormat::Unknown: break;
    }
    return {false, path + ": pictures are written as .png or .jpg/.jpeg files"};
}

}  // namespace platform
