#pragma once
// Conversions between UTF-8, UTF-16 and code points: for UI text layout, the game's text tools and
// checks of outside strings. Malformed input becomes U+FFFD, the way text decoders of the platforms do it.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// Code points of UTF-8 text; a malformed or truncated sequence gives one U+FFFD per bad byte.
std::u32string DecodeUtf8(std::string_view text);
/// UTF-8 of code points; surrogates and values past U+10FFFF become U+FFFD.
std::string EncodeUtf8(std::u32string_view codePoints);
/// Appends the UTF-8 of one code point to `out` (as EncodeUtf8 does).
void AppendUtf8(std::string& out, char32_t codePoint);
/// Whether `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF,
/// no cut-off sequence (what a JSON parser accepts).
bool IsValidUtf8(std::string_view text);
/// UTF-16 code units of code points (pairs for code points above U+FFFF).
std::u16string ToUtf16(std::u32string_view codePoints);
/// Code points of UTF-16 code units; an unpaired surrogate gives U+FFFD.
std::u32string FromUtf16(std::u16string_view units);

}  // namespace engine
