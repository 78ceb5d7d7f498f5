// Picture bytes under the names a bundle or a download gives them: the engine's decoder and the
// desktop backend's decode them, or refuse them, within the size caps; never a crash or a huge
// allocation. No window is opened.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/ImageDecode.h"
#include "platform/sdl/SdlImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (const char* name : {"picture.png", "picture.jpg", "picture"}) {
        const engine::ImageDecodeResult r = engine::DecodeImage(bytes, name);
        if (r.success &&
            (!r.texture || r.texture->pixels().size() != size_t(r.texture->width()) * r.texture->height() * 4))
            __builtin_trap();
    }
    platform::SdlImage::LoadBytes(bytes, "picture");
    return 0;
}
