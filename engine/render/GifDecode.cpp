/*
 * Parses GIF block by block and composites its images onto one persistent RGBA canvas, copying out
 * a full-screen texture after each image. DecodeGif drives the loop: a bounds-checked cursor feeds
 * it bytes, colour tables are read where flags announce them, and the LZW routine turns an image's
 * sub-blocks into palette indices. A graphic control block sets delay, transparency and disposal
 * for the image that follows, so these values live outside the loop and are reset after each
 * frame. Once the loop has started, an error ends it but keeps the frames already finished.
 */
#include "engine/render/GifDecode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/resources/ResourceLimits.h"

namespace engine {
namespace {

// A forward-only cursor over bytes it does not own. `at_` must never pass the end, because Has
// subtracts it from an unsigned size and would otherwise wrap to a huge remainder.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Has(size_t n) const { return bytes_.size() - at_ >= n; }
    // Past the end this yields 0 without moving, so callers that must tell a real zero from a
    // missing byte ask Has first.
    uint8_t U8() { return Has(1) ? bytes_[at_++] : 0; }
    // Little-endian: the bytes 0x2C 0x01 give 300. The low byte is read in its own statement so
    // that the order of the two reads is fixed.
    uint16_t U16() {
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    bool Skip(size_t n) {
        if (!Has(n)) return false;
        at_ += n;
        return true;
    }
    void SkipAll() { at_ = bytes_.size(); }
    // Does no check of its own: call Has(n) first. The span points into the input and copies
    // nothing.
    std::span<const uint8_t> Take(size_t n) {
        auto s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }
    /// Skips data sub-blocks up to and including the terminator; false when the stream ends first.
    bool SkipSubBlocks() {
        while (Has(1)) {
            const uint8_t n = U8();
            if (n == 0) return true;
            if (!Skip(n)) return false;
        }
        return false;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

using Palette = std::vector<std::array<uint8_t, 3>>;

// The low three bits of `packed` give the entry count as 2 << n, so 0 means 2 colours and 7 means
// 256 (768 bytes). The length is tested before `out` is resized.
bool readPalette(Reader& r, uint8_t packed, Palette& out) {
    const size_t count = size_t{2} << (packed & 7);
    if (!r.Has(count * 3)) return false;
    out.resize(count);
    for (auto& c : out) c = {r.U8(), r.U8(), r.U8()};
    return true;
}

/// LZW-decodes the image data into `out` (exactly its size; what the data leaves out stays 0).
/// False with `*error` on a code no table could hold.
bool decodeLzw(Reader& r, int minCodeSize, std::vector<uint8_t>& out, std::string* error) {
    constexpr int kMaxCodes = 4096;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    // One slot more than the table, for the root symbol pushed after a chain of the greatest
    // length allowed.
    std::array<uint8_t, kMaxCodes + 1> stack{};
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int codeSize = minCodeSize + 1;
    // The clear and end codes take the two numbers after the roots. With a minimum size of 2,
    // roots are 0 to 3, clear is 4, end is 5, the first new entry is 6 and codes start 3 bits
    // wide.
    int next = clear + 2;
    int previous = -1;
    uint8_t first = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    size_t written = 0;
    for (int i = 0; i < clear; ++i) suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    bool ended = false;
    while (!ended) {
        if (!r.Has(1)) break;  // the stream ends inside the image: keep what came
        const uint8_t blockSize = r.U8();
        if (blockSize == 0) break;
        if (!r.Has(blockSize)) {
            r.SkipAll();  // cut off inside a block: nothing after it can be read
            break;
        }
        for (uint8_t byte : r.Take(blockSize)) {
            if (ended) break;  // the rest of the block after the end code is not read
            // Codes are packed from the lowest bit up and may straddle bytes and sub-blocks, so
            // `bits` and `bitCount` outlive both loops. Fewer than 12 bits are left over here, so
            // 32 bits are ample.
            bits |= static_cast<uint32_t>(byte) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize && !ended) {
                const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    // Old entries are not erased. Resetting `next` is enough, since codes above it
                    // are refused until the entries are written again.
                    codeSize = minCodeSize + 1;
                    next = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == end) {
                    ended = true;
                    break;
                }
                // The first code after a clear must be a root. It is output as it stands and adds
                // no entry, as there is no earlier string to extend.
                if (previous < 0) {
                    if (code >= clear) {
                        *error = "a code before any entry";
                        return false;
                    }
                    if (written < out.size()) out[written++] = static_cast<uint8_t>(code);
                    previous = code;
                    first = static_cast<uint8_t>(code);
                    continue;
                }
                if (code > next || (code == next && next >= kMaxCodes)) {
                    *error = "a code beyond the table";
                    return false;
                }
                size_t depth = 0;
                int walk = code;
                // The code names the entry about to be created, which is the previous string plus
                // that string's own first symbol. For example, with minimum size 2, the codes 4,
                // 1, 6 reach this with `next` at 6 and `previous` at 1, and code 6 outputs 1 1.
                if (code == next) {
                    stack[depth++] = first;
                    walk = previous;
                }
                // Following prefixes yields the string from last symbol to first, so it is stacked
                // and then popped in output order.
                while (walk >= clear) {
                    if (depth >= kMaxCodes) {
                        *error = "a looping code";
                        return false;
                    }
                    stack[depth++] = suffix[static_cast<size_t>(walk)];
                    walk = prefix[static_cast<size_t>(walk)];
                }
                stack[depth++] = static_cast<uint8_t>(walk);
                first = static_cast<uint8_t>(walk);
                while (depth > 0) {
                    const uint8_t v = stack[--depth];
                    // Surplus pixels are dropped, but decoding goes on so that the end code is
                    // still found.
                    if (written < out.size()) out[written++] = v;
                }
                // The new entry is the previous string plus the first symbol of the current one.
                // When the table is full nothing is added, and codes stay 12 bits wide until a
                // clear.
                if (next < kMaxCodes) {
                    prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(previous);
                    suffix[static_cast<size_t>(next)] = first;
                    ++next;
                    // Codes widen as soon as the next free number no longer fits: when `next`
                    // reaches 8, 3-bit codes become 4-bit ones.
                    if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
                }
                previous = code;
            }
        }
    }
    // Whatever follows the end code inside the image's blocks is skipped.
    if (ended) r.SkipSubBlocks();
    return true;
}

}  // namespace

bool IsGif(std::span<const uint8_t> bytes) {
    return bytes.size() >= 6 &&
           (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

GifDecodeResult DecodeGif(std::span<const uint8_t> bytes, const std::string& name) {
    GifDecodeResult result;
    // Drops all frames, so it serves only cases where nothing is to be kept.
    auto fail = [&](const std::string& why) {
        result.success = false;
        result.frames.clear();
        result.error = (name.empty() ? std::string("GIF") : name) + ": " + why;
        return result;
    };
    if (!IsGif(bytes)) return fail("not a GIF");
    Reader r(bytes);
    r.Skip(6);
    if (!r.Has(7)) return fail("cut off in its header");
    const int width = r.U16();
    const int height = r.U16();
    const uint8_t packed = r.U8();
    r.Skip(2);  // background colour, aspect
    const ResourceLimits limits = ResourceLimits::Get();
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (width <= 0 || height <= 0 || width > limits.maxPictureWidth || height > limits.maxPictureHeight ||
        pixels > limits.maxPicturePixels)
        return fail("a screen of " + std::to_string(width) + " x " + std::to_string(height) + " is outside the caps");
    // Stays empty without a global table. A frame with no table of its own then draws nothing,
    // because every index is out of range.
    Palette global;
    if ((packed & 0x80) && !readPalette(r, packed, global)) return fail("cut off in its colour table");
    result.width = width;
    result.height = height;

    std::vector<uint8_t> canvas(static_cast<size_t>(pixels) * 4, 0);  // top row first while drawing
    std::vector<uint8_t> saved;
    int transparent = -1;
    int disposal = 0;
    float delay = 0.1f;
    // Each frame is charged for its full-screen texture plus its own rectangle: a 50 x 50 frame on
    // a 100 x 100 screen costs 12,500.
    uint64_t budget = limits.maxPicturePixels;  // the pixels of all frames together
    std::string stopped;
    while (stopped.empty()) {
        if (!r.Has(1)) {
            stopped = "cut off";
            break;
        }
        const uint8_t block = r.U8();
        if (block == 0x3B) break;  // trailer
        if (block == 0x21) {
            const uint8_t label = r.U8();
            // Six bytes are the size, flags, two of delay, the transparent index and the
            // terminator. The terminator is left for SkipSubBlocks below, which also passes over
            // every other extension whole.
            if (label == 0xF9 && r.Has(6)) {
                const uint8_t size = r.U8();
                if (size != 4) {
                    stopped = "a bad graphic control block";
                    break;
                }
                const uint8_t flags = r.U8();
                const uint16_t centiseconds = r.U16();
                const uint8_t index = r.U8();
                // Flags of 0x09 give disposal 2 with transparency on. An index of -1 matches no
                // pixel.
                disposal = (flags >> 2) & 7;
                transparent = (flags & 1) ? index : -1;
                delay = centiseconds < 2 ? 0.1f : centiseconds / 100.0f;
            }
            if (!r.SkipSubBlocks()) stopped = "cut off in an extension";
            continue;
        }
        if (block != 0x2C) {
            stopped = "an unknown block";
            break;
        }
        if (!r.Has(9)) {
            stopped = "cut off in a frame";
            break;
        }
        const int fx = r.U16(), fy = r.U16(), fw = r.U16(), fh = r.U16();
        const uint8_t fpacked = r.U8();
        Palette local;
        if ((fpacked & 0x80) && !readPalette(r, fpacked, local)) {
            stopped = "cut off in a colour table";
            break;
        }
        const Palette& palette = (fpacked & 0x80) ? local : global;
        const uint64_t framePixels = uint64_t(fw) * uint64_t(fh);
        if (framePixels > limits.maxPicturePixels || fw > limits.maxPictureWidth || fh > limits.maxPictureHeight) {
            stopped = "a frame outside the caps";
            break;
        }
        if (result.frames.size() >= kMaxGifFrames || budget < pixels + framePixels) {
            stopped = "more frames than the caps allow";
            break;
        }
        budget -= pixels + framePixels;
        const int minCodeSize = r.U8();
        // The upper bound keeps the first code width within 12 bits and the roots inside the
        // 4096-entry tables. A missing byte reads as 0 and is refused here too.
        if (minCodeSize < 2 || minCodeSize > 11) {
            stopped = "a bad code size";
            break;
        }
        std::vector<uint8_t> indices(static_cast<size_t>(framePixels), 0);
        std::string error;
        if (!decodeLzw(r, minCodeSize, indices, &error)) {
            stopped = error;
            break;
        }
        // Must precede drawing, as disposal 3 puts back the canvas as it was before this frame.
        if (disposal == 3) saved = canvas;
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2,
        // every 2nd from 1.
        std::vector<int> rowOrder;
        rowOrder.reserve(static_cast<size_t>(fh));
        if (fpacked & 0x40) {
            // For a height of 10 the stored rows land on 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < fh; y += step) rowOrder.push_back(y);
        } else {
            for (int y = 0; y < fh; ++y) rowOrder.push_back(y);
        }
        for (int i = 0; i < fh; ++i) {
            const int y = fy + rowOrder[static_cast<size_t>(i)];
            // Frames may reach beyond the screen. The row is skipped rather than ending the loop,
            // since interlaced rows do not arrive in rising order.
            if (y >= height) continue;
            for (int x = 0; x < fw && fx + x < width; ++x) {
                const uint8_t index = indices[static_cast<size_t>(i) * fw + x];
                // Skipped pixels keep what earlier frames left on the canvas.
                if (index == transparent || index >= palette.size()) continue;
                uint8_t* p = &canvas[(static_cast<size_t>(y) * width + (fx + x)) * 4];
                p[0] = palette[index][0];
                p[1] = palette[index][1];
                p[2] = palette[index][2];
                p[3] = 255;
            }
        }
        // A flipped copy is handed over, so the canvas stays top-down for the next frame.
        std::vector<uint8_t> rgba(canvas.size());
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(&rgba[static_cast<size_t>(height - 1 - y) * row], &canvas[static_cast<size_t>(y) * row], row);
        result.frames.push_back({Texture2D::FromPixels(width, height, std::move(rgba)), delay});
        // What the frame leaves for the next one.
        if (disposal == 2) {
            for (int y = fy; y < std::min(height, fy + fh); ++y)
                for (int x = fx; x < std::min(width, fx + fw); ++x)
                    std::memset(&canvas[(static_cast<size_t>(y) * width + x) * 4], 0, 4);
        } else if (disposal == 3 && !saved.empty()) {
            canvas = saved;
        }
        // A control block governs one image only, so the next one starts from the defaults.
        transparent = -1;
        disposal = 0;
        delay = 0.1f;
    }
    if (result.frames.empty()) return fail(stopped.empty() ? "no frame" : stopped);
    result.success = true;
    // A successful result can still carry an error, which tells why later frames are missing; test
    // `success`, not an empty `error`.
    if (!stopped.empty()) result.error = (name.empty() ? std::string("GIF") : name) + ": " + stopped;
    return result;
}

}  // namespace engine
