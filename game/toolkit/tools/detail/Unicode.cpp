/*
 * Converts between UTF-8, UTF-16 and code points; malformed input becomes U+FFFD and the
 * conversion goes on, with no error reported. Code points are the middle form: UTF-8 reaches
 * UTF-16 through DecodeUtf8 and then ToUtf16, and comes back through FromUtf16 and then
 * EncodeUtf8.
 */
#include "game/toolkit/tools/detail/Unicode.h"

namespace game::tools_detail {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
}  // namespace

// The lead byte gives the number of continuation bytes and the smallest code point that needs
// them. A bad sequence yields one U+FFFD and skips a single byte, so its remaining bytes are
// examined again as leads: E4 B8 41 gives U+FFFD, U+FFFD, 'A'.
std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t c;
        char32_t minimum;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, minimum = 0x10000;
        } else {
            // A continuation byte with no lead before it, or a byte from F8 up.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(extra) >= text.size()) {
            // Not enough bytes left for the sequence.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
            c = (c << 6) | (next & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
        if (!ok || c < minimum || c > 0x10FFFF || isSurrogate(c)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        // Surrogates have no UTF-8 form of their own, so they are written as EF BF BD.
        if (c > 0x10FFFF || isSurrogate(c)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string ToUtf16(std::u32string_view codePoints) {
    std::u16string out;
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) {
        if (c > 0x10FFFF || isSurrogate(c)) c = kReplacement;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // The subtraction leaves 20 bits, split ten and ten over the pair: U+1F600 leaves
            // 0xF600, which gives D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::u32string FromUtf16(std::u16string_view units) {
    std::u32string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        // A high surrogate counts only with a low one right after it, and the extra ++i then skips
        // that second unit. One at the very end fails the bounds test and is replaced below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (isSurrogate(u)) {
            out.push_back(kReplacement);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

}  // namespace game::tools_detail
