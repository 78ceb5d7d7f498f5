// GIF bytes as promotion artwork arrives: decoded or refused within the picture caps, never a crash;
// every frame decoded is the whole screen.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/GifDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const engine::GifDecodeResult r = engine::DecodeGif(std::span<const uint8_t>(data, size));
    if (r.success && r.frames.empty()) __builtin_trap();
    for (const engine::GifFrame& f : r.frames)
        if (!f.texture || f.texture->width() != r.width || f.texture->height() != r.height ||
            f.texture->pixels().size() != size_t(r.width) * r.height * 4 || !(f.delay > 0))
            __builtin_trap();
    return 0;
}
