#include "engine/render/ImageDecode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/resources/ResourceLimits.h"

namespace {

// The most one allocation of the decoder may take during the current decode. The size caps bound
// the picture, but stb_image grows its inflate buffer for as long as the compressed data goes on,
// so a tiny PNG could still inflate to gigabytes; with this cap it stops near the picture's size.
thread_local size_t decodeAllocationCap = std::numeric_limits<size_t>::max();
thread_local bool decodeAllocationRefused = false;

bool overCap(size_t n) {
    if (n <= decodeAllocationCap) return false;
    decodeAllocationRefused = true;
    return true;
}
void* cappedMalloc(size_t n) { return overCap(n) ? nullptr : std::malloc(n); }
void* cappedRealloc(void* p, size_t n) { return overCap(n) ? nullptr : std::realloc(p, n); }

}  // namespace

// The implementation is compiled here with internal linkage, so it can never clash with another copy
// (the system's libstb, or a backend's own). Only the two formats pictures are shipped in are built:
// the others (TGA above all, which has no magic bytes) would read almost any bytes as a picture.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MALLOC(n) cappedMalloc(n)
#define STBI_REALLOC(p, n) cappedRealloc(p, n)
#define STBI_FREE(p) std::free(p)
#include <stb/stb_image.h>

namespace engine {

namespace {

constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kJpegMagic[] = {0xFF, 0xD8, 0xFF};

bool startsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

const char* formatName(ImageFormat f) { return f == ImageFormat::Png ? "PNG" : "JPEG"; }

// The extension of the name's last part, lower case, without the dot; empty when there is none.
std::string extensionOf(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// stb_image 2.27 trusts three things in a JPEG that it must not: a Huffman table (DHT) may list more
// than 256 codes, which it writes past its tables; a scan may use a Huffman table that was never
// defined, which it reads as if it were; a component's sampling factors may not divide the largest
// ones, which overruns its planes. Every marker segment is walked here, between and after scans as
// well (progressive files put tables there), and such files are refused.
bool checkJpegSegments(std::span<const uint8_t> b, std::string* error) {
    // Past the end the decoder reads zeros, and so does this.
    auto at = [&](size_t k) -> size_t { return k < b.size() ? b[k] : 0; };
    bool defined[2][4] = {};  // Huffman tables by class (DC, AC) and number
    bool progressive = false;
    size_t i = 2;
    while (i < b.size()) {
        if (b[i] != 0xFF) {  // entropy-coded data, or padding that the decoder skips too
            ++i;
            continue;
        }
        while (i < b.size() && b[i] == 0xFF) ++i;
        if (i >= b.size()) break;
        const uint8_t marker = b[i++];
        // Stuffed zero, restart markers, TEM, SOI and EOI carry no segment.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) continue;
        const size_t length = at(i) << 8 | at(i + 1);
        if (length < 2) break;  // the decoder refuses it
        const size_t end = i + length;
        if (marker == 0xC4) {
            for (size_t t = i + 2; t < end;) {
                size_t codes = 0;
                for (size_t k = 1; k <= 16; ++k) codes += at(t + k);
                if ((at(t) >> 4) > 1 || (at(t) & 15) > 3 || codes > 256 || t + 17 + codes > end) {
                    *error = "a JPEG Huffman table is malformed";
                    return false;
                }
                defined[at(t) >> 4][at(t) & 15] = true;
                t += 17 + codes;
            }
        } else if (marker == 0xDA) {
            // A sequential scan decodes with both tables of each component; a progressive one with
            // the DC table in a first DC scan and the AC table in an AC scan.
            const size_t components = at(i + 2);
            const size_t spectralStart = at(i + 3 + 2 * components),
                         approximationHigh = at(i + 5 + 2 * components) >> 4;
            const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
            const bool usesAc = !progressive || spectralStart > 0;
            for (size_t c = 0; c < components; ++c) {
                const size_t tables = at(i + 4 + 2 * c);
                const size_t dc = tables >> 4, ac = tables & 15;
                if ((usesDc && (dc > 3 || !defined[0][dc])) || (usesAc && (ac > 3 || !defined[1][ac]))) {
                    *error = "a JPEG scan uses a Huffman table that is not defined";
                    return false;
                }
            }
        } else if (marker >= 0xC0 && marker <= 0xC2) {
            progressive = marker == 0xC2;
            const size_t components = at(i + 7);
            int hMax = 1, vMax = 1;
            for (size_t c = 0; c < components; ++c) {
                hMax = std::max(hMax, static_cast<int>(at(i + 9 + 3 * c) >> 4));
                vMax = std::max(vMax, static_cast<int>(at(i + 9 + 3 * c) & 15));
            }
            for (size_t c = 0; c < components; ++c) {
                const int h = static_cast<int>(at(i + 9 + 3 * c) >> 4), v = static_cast<int>(at(i + 9 + 3 * c) & 15);
                if (h == 0 || v == 0 || hMax % h != 0 || vMax % v != 0) {
                    *error = "a JPEG component's sampling factors do not divide the largest ones";
                    return false;
                }
            }
        }
        i = end;
    }
    return true;
}

struct RestoreCap {
    ~RestoreCap() { decodeAllocationCap = std::numeric_limits<size_t>::max(); }
};

}  // namespace

ImageInfo InspectImage(std::span<const uint8_t> bytes, std::string_view name) {
    ImageInfo info;
    if (bytes.empty()) {
        info.error = "no picture data";
        return info;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        info.error = "picture data too large";
        return info;
    }
    if (startsWith(bytes, kPngMagic)) {
        info.format = ImageFormat::Png;
    } else if (startsWith(bytes, kJpegMagic)) {
        info.format = ImageFormat::Jpeg;
    } else {
        info.error = "the data is not a PNG or JPEG picture";
        return info;
    }
    const std::string ext = extensionOf(name);
    const bool namedPng = ext == "png", namedJpeg = ext == "jpg" || ext == "jpeg";
    if ((namedPng && info.format != ImageFormat::Png) || (namedJpeg && info.format != ImageFormat::Jpeg)) {
        info.error =
            std::string("the name says ") + (namedPng ? "PNG" : "JPEG") + " but the data is " + formatName(info.format);
        return info;
    }
    const ResourceLimits limits = ResourceLimits::Get();
    auto withinLimits = [&](uint64_t width, uint64_t height) {
        if (width <= static_cast<uint64_t>(std::max(limits.maxPictureWidth, 0)) &&
            height <= static_cast<uint64_t>(std::max(limits.maxPictureHeight, 0)) &&
            width * height <= limits.maxPicturePixels)
            return true;
        info.error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, over the limit of " + std::to_string(limits.maxPictureWidth) + " x " +
                     std::to_string(limits.maxPictureHeight) + " and " + std::to_string(limits.maxPicturePixels) +
                     " pixels";
        return false;
    };
    // A PNG's size is the first thing after its signature. stb_image refuses some huge sizes itself,
    // but with a message that does not say why.
    constexpr uint8_t kIhdr[] = {'I', 'H', 'D', 'R'};
    if (info.format == ImageFormat::Jpeg && !checkJpegSegments(bytes, &info.error)) return info;
    if (info.format == ImageFormat::Png && bytes.size() >= 24 && std::equal(kIhdr, kIhdr + 4, bytes.begin() + 12)) {
        auto be32 = [&](size_t at) {
            return uint64_t{bytes[at]} << 24 | uint64_t{bytes[at + 1]} << 16 | uint64_t{bytes[at + 2]} << 8 |
                   bytes[at + 3];
        };
        if (!withinLimits(be32(16), be32(20))) return info;
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        info.error = std::string("unreadable ") + formatName(info.format) + " header" +
                     (reason ? std::string(": ") + reason : "");
        return info;
    }
    if (width <= 0 || height <= 0) {
        info.error = std::string("unreadable ") + formatName(info.format) + " header";
        return info;
    }
    if (!withinLimits(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) return info;
    info.width = width;
    info.height = height;
    info.success = true;
    return info;
}

std::string ImageTextureName(std::string_view name) {
    const std::string ext = extensionOf(name);
    if (ext == "png" || ext == "jpg" || ext == "jpeg") name.remove_suffix(ext.size() + 1);
    return std::string(name);
}

namespace {

// The pixels of a picture that InspectImage passed as `info`, rows bottom-up.
bool decodePixels(std::span<const uint8_t> bytes, const ImageInfo& info, std::vector<uint8_t>* rgba,
                  std::string* error) {
    // The largest buffer a decode of this size needs: 16-bit samples of four channels for a PNG
    // (plus a filter byte a row), JPEG planes padded to whole blocks; and the compressed data itself.
    const size_t paddedPixels = (static_cast<size_t>(info.width) + 16) * (static_cast<size_t>(info.height) + 16);
    decodeAllocationCap = paddedPixels * 8 + bytes.size() + (size_t{1} << 16);
    decodeAllocationRefused = false;
    RestoreCap restore;
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        if (decodeAllocationRefused)
            *error = "the picture's data needs more memory than a " + std::to_string(info.width) + " x " +
                     std::to_string(info.height) + " picture";
        else *error = reason != nullptr ? reason : "unreadable picture";
        return false;
    }
    if (width != info.width || height != info.height) {
        stbi_image_free(pixels);
        *error = "picture size mismatch";
        return false;
    }
    // stb_image hands rows top-down; textures keep them bottom-up.
    size_t row = static_cast<size_t>(width) * 4;
    rgba->resize(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba->data() + static_cast<size_t>(height - 1 - y) * row, pixels + static_cast<size_t>(y) * row,
                    row);
    stbi_image_free(pixels);
    return true;
}

}  // namespace

ImageDecodeResult DecodeImage(std::span<const uint8_t> bytes, std::string name) {
    ImageDecodeResult result;
    const ImageInfo info = InspectImage(bytes, name);
    if (!info.success) {
        result.error = info.error;
        return result;
    }
    std::vector<uint8_t> rgba;
    if (!decodePixels(bytes, info, &rgba, &result.error)) return result;
    result.texture = Texture2D::FromPixels(info.width, info.height, std::move(rgba), ImageTextureName(name));
    result.success = result.texture != nullptr;
    if (!result.success) result.error = "picture size mismatch";
    return result;
}

ImageDecodeResult DecodeImageDeferred(std::vector<uint8_t> bytes, std::string name) {
    ImageDecodeResult result;
    const ImageInfo info = InspectImage(bytes, name);
    if (!info.success) {
        result.error = info.error;
        return result;
    }
    // The bytes are the ones inspected, so they decode within the caps they were checked against.
    auto source = [bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), info](
                      std::vector<uint8_t>* rgba, std::string* error) {
        return decodePixels(*bytes, info, rgba, error);
    };
    result.texture = Texture2D::Deferred(info.width, info.height, std::move(source), ImageTextureName(name));
    result.success = result.texture != nullptr;
    if (!result.success) result.error = "picture size mismatch";
    return result;
}

}  // namespace engine
