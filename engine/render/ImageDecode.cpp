#include "engine/render/ImageDecode.h"

#include <cstring>
#include <limits>
#include <vector>

// The implementation is compiled here with internal linkage, so it can never clash with another copy
// (the system's libstb, or a backend's own).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace engine {

ImageDecodeResult DecodeImage(std::span<const uint8_t> bytes, std::string name) {
    ImageDecodeResult result;
    if (bytes.empty()) {
        result.error = "no picture data";
        return result;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        result.error = "picture data too large";
        return result;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        result.error = reason != nullptr ? reason : "unreadable picture";
        return result;
    }
    // stb_image hands rows top-down; textures keep them bottom-up.
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> rgba(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + static_cast<size_t>(height - 1 - y) * row, pixels + static_cast<size_t>(y) * row, row);
    stbi_image_free(pixels);
    result.texture = Texture2D::FromPixels(width, height, std::move(rgba), std::move(name));
    result.success = result.texture != nullptr;
    if (!result.success) result.error = "picture size mismatch";
    return result;
}

}  // namespace engine
