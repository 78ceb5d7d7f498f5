#pragma once
// Decodes animated GIF pictures (GIF87a and GIF89a) into one texture per frame, each the whole
// logical screen as it looks once that frame is drawn (transparency, frame rectangles and the three
// disposal methods applied), with the frame's delay. GIFs come from outside (promotion artwork), so
// the screen size, every frame's rectangle and the pixels of all frames together are held to the
// picture caps of ResourceLimits before anything is allocated, and every code is checked.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"

namespace engine {

struct GifFrame {
    /// The whole screen after this frame, RGBA rows from the bottom up.
    std::shared_ptr<Texture2D> texture;
    /// How long it shows, in seconds (a delay under 0.02 s counts as 0.1 s, as browsers do).
    float delay = 0.1f;
};

/// Outcome of a decode: `frames` (at least one) only when `success`; `error` says why not.
struct GifDecodeResult {
    bool success = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<GifFrame> frames;
};

/// Most frames one GIF may hold.
inline constexpr size_t kMaxGifFrames = 512;

/// True when `bytes` start as a GIF does.
bool IsGif(std::span<const uint8_t> bytes);

/// Decodes `bytes`. A stream that ends early keeps the frames completed before it (an error when
/// there are none).
GifDecodeResult DecodeGif(std::span<const uint8_t> bytes, const std::string& name = {});

}  // namespace engine
