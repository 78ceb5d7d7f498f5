#pragma once
// Text to bytes and back as UTF-16 code units, low byte first: the byte form other platforms' string
// APIs exchange.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class StringBytesConverter {
public:
    /// The UTF-16 code units of `str` (UTF-8), two bytes each, low byte first.
    static std::vector<uint8_t> ConvertToBytes(std::string_view str);
    /// The inverse: UTF-16 code units, low byte first, as UTF-8 text; an odd last byte is dropped and an
    /// unpaired surrogate reads U+FFFD.
    static std::string ConvertToString(const std::vector<uint8_t>& bytes);
};

}  // namespace game
