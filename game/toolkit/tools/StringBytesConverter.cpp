/*
 * Converts between UTF-8 text and UTF-16 bytes by way of code points, leaving the decoding and the
 * surrogate pairs to the engine's Unicode helpers.
 */
#include "game/toolkit/tools/StringBytesConverter.h"

#include "engine/core/Unicode.h"

namespace game {

std::vector<uint8_t> StringBytesConverter::ConvertToBytes(std::string_view str) {
    std::u16string units = engine::ToUtf16(engine::DecodeUtf8(str));
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        // U+4E2D goes out as 2D, then 4E.
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

std::string StringBytesConverter::ConvertToString(const std::vector<uint8_t>& bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The bound i + 1 keeps the second byte in range: five bytes give two units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return engine::EncodeUtf8(engine::FromUtf16(units));
}

}  // namespace game
