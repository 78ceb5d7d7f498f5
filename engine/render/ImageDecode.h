#pragma once
// Decodes picture files (PNG and JPEG) into textures, in memory, on any thread: the headless backend
// and the game's file tools need pixels without a window. Pictures come from outside (bundles,
// downloads), so each is inspected before any pixel is decoded: it is decoded only as the format its
// bytes and its name agree on, and only within the picture size caps of ResourceLimits.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture2D.h"

namespace engine {

/// The formats pictures are decoded from.
enum class ImageFormat { Png, Jpeg };

/// What a picture's bytes say about it before it is decoded: `format`, `width` and `height` are set
/// only when `success` is; `error` says why not.
struct ImageInfo {
    bool success = false;
    std::string error;
    ImageFormat format = ImageFormat::Png;
    int width = 0;
    int height = 0;
};

/// Outcome of a decode: `texture` is set only when `success` is; `error` says why not.
struct ImageDecodeResult {
    bool success = false;
    std::string error;
    std::shared_ptr<Texture2D> texture;
};

/// Checks `bytes` before decoding: they must start as a PNG or a JPEG does, be the format that the
/// extension of `name` names (".png", ".jpg", ".jpeg", any case; a name without one leaves it to the
/// bytes), and state a size within ResourceLimits' picture caps.
ImageInfo InspectImage(std::span<const uint8_t> bytes, std::string_view name);

/// `name` without a picture extension ("tail.png" -> "tail"): the name its texture gets.
std::string ImageTextureName(std::string_view name);

/// Decodes `bytes` to an RGBA texture (rows bottom-up, as Texture2D keeps them) once InspectImage
/// passes them. `name` is the picture's file name or just a name; the texture is named
/// ImageTextureName(name).
ImageDecodeResult DecodeImage(std::span<const uint8_t> bytes, std::string name = {});

/// The texture DecodeImage would make, with its pixels decoded on the first access to them
/// (Texture2D::Deferred): what InspectImage refuses fails here, at once; data that fails only while
/// it is decoded (a damaged PNG stream, a cut-off JPEG) fails on that access, where the error is
/// logged and kept in the texture's pixelError() and the texture is opaque white.
ImageDecodeResult DecodeImageDeferred(std::vector<uint8_t> bytes, std::string name = {});

}  // namespace engine
