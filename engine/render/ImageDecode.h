#pragma once
// Decodes picture files (PNG, JPEG, and the other formats stb_image reads) into textures, in memory,
// on any thread: the headless backend and the game's file tools need pixels without a window.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/Texture2D.h"

namespace engine {

/// Outcome of a decode: `texture` is set only when `success` is; `error` says why not.
struct ImageDecodeResult {
    bool success = false;
    std::string error;
    std::shared_ptr<Texture2D> texture;
};

/// Decodes `bytes` to an RGBA texture named `name` (rows bottom-up, as Texture2D keeps them).
ImageDecodeResult DecodeImage(std::span<const uint8_t> bytes, std::string name = {});

}  // namespace engine
