#pragma once
// Writes small GIFs for tests, byte by byte as the format lays them out.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

/// Writes GIFs with a four-colour table and image data of literal codes only: three-bit codes, a
/// clear code after every second literal, so the code size never grows.
struct GifWriter {
    std::vector<uint8_t> bytes;
    void u8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(int v) {
        u8(v & 255);
        u8(v >> 8);
    }
    GifWriter(int w, int h) {
        for (char c : std::string("GIF89a")) u8(c);
        u16(w);
        u16(h);
        u8(0x81);  // a global table of 4 colours
        u8(0);
        u8(0);
        for (int c : {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}) {
            u8(c >> 16);
            u8((c >> 8) & 255);
            u8(c & 255);
        }
    }
    void control(int disposal, int centiseconds, int transparent = -1) {
        u8(0x21);
        u8(0xF9);
        u8(4);
        u8((disposal << 2) | (transparent >= 0 ? 1 : 0));
        u16(centiseconds);
        u8(transparent >= 0 ? transparent : 0);
        u8(0);
    }
    /// A frame; `codes` are raw codes when `raw`, else the pixels' colour indices.
    void frame(int x, int y, int w, int h, const std::vector<int>& values, bool interlaced = false, bool raw = false) {
        u8(0x2C);
        u16(x);
        u16(y);
        u16(w);
        u16(h);
        u8(interlaced ? 0x40 : 0);
        u8(2);  // minimum code size
        std::vector<int> codes;
        if (raw) {
            codes = values;
        } else {
            for (size_t i = 0; i < values.size(); ++i) {
                if (i % 2 == 0) codes.push_back(4);  // clear
                codes.push_back(values[i]);
            }
            codes.push_back(5);  // end
        }
        std::vector<uint8_t> data;
        uint32_t bits = 0;
        int count = 0;
        for (int c : codes) {
            bits |= static_cast<uint32_t>(c) << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<uint8_t>(bits & 255));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data.push_back(static_cast<uint8_t>(bits));
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            u8(static_cast<int>(n));
            bytes.insert(bytes.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        }
        u8(0);
    }
    std::vector<uint8_t> done() {
        u8(0x3B);
        return bytes;
    }
};

}  // namespace testing_support
