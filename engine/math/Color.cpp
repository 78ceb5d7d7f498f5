/*
 * Converts between HTML-style colour text and float colours, and blends and compares colours.
 * Parsing looks up text without a leading '#' in the name table first, then reads what is left as
 * hex digits. Both routes end in channels divided by 255. Writing goes the other way, clamping and
 * rounding red, green and blue and leaving alpha out.
 */
#include "engine/math/Color.h"

#include <fmt/format.h>
#include <cctype>
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {
namespace {

// Returns -1 for a character that is no hex digit; the parser must test for it before casting to
// unsigned.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;
    unsigned rgba;
};

// Values are packed as 0xRRGGBBAA, the order fromRgba unpacks. Names must be lower case, since the
// input is lowered before the comparison.
constexpr NamedColor kNames[] = {
    {"red", 0xFF0000FF},       {"cyan", 0x00FFFFFF},   {"blue", 0x0000FFFF},    {"darkblue", 0x0000A0FF},
    {"lightblue", 0xADD8E6FF}, {"purple", 0x800080FF}, {"yellow", 0xFFFF00FF},  {"lime", 0x00FF00FF},
    {"fuchsia", 0xFF00FFFF},   {"white", 0xFFFFFFFF},  {"silver", 0xC0C0C0FF},  {"grey", 0x808080FF},
    {"gray", 0x808080FF},      {"black", 0x000000FF},  {"orange", 0xFFA500FF},  {"brown", 0xA52A2AFF},
    {"maroon", 0x800000FF},    {"green", 0x008000FF},  {"olive", 0x808000FF},   {"navy", 0x000080FF},
    {"teal", 0x008080FF},      {"aqua", 0x00FFFFFF},   {"magenta", 0xFF00FFFF},
};

Color fromRgba(unsigned v) {
    return {((v >> 24) & 0xFF) / 255.0f, ((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f};
}

}  // namespace

std::optional<Color> Color::ParseHtmlString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        std::string lower;
        // The cast to unsigned char matters: tolower is undefined for negative char values other
        // than EOF.
        for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const auto& n : kNames)
            if (lower == n.name) return fromRgba(n.rgba);
    } else {
        text.remove_prefix(1);
    }
    // Text without '#' that matched no name also gets here, so "ff0000" parses like "#ff0000".
    size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    unsigned digits[8];
    for (size_t i = 0; i < n; ++i) {
        int d = hexDigit(text[i]);
        if (d < 0) return std::nullopt;
        digits[i] = static_cast<unsigned>(d);
    }
    // Alpha starts at 255, which makes the 3 and 6 digit forms opaque.
    unsigned c[4] = {0, 0, 0, 255};
    if (n <= 4) {
        // Multiplying by 17 doubles the digit: 8 becomes 136, which is 0x88, and F becomes 255.
        for (size_t i = 0; i < n; ++i) c[i] = digits[i] * 17;
    } else {
        for (size_t i = 0; i < n / 2; ++i) c[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    return Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

std::string Color::ToHtmlStringRGB() const {
    // Clamping first keeps a channel to two hex digits; 0.5 gives 127.5, rounds to 128 and prints
    // as 80.
    auto ch = [](float v) { return static_cast<int>(std::lround(Mathf::Clamp01(v) * 255.0f)); };
    return fmt::format("{:02X}{:02X}{:02X}", ch(r), ch(g), ch(b));
}

Color Color::Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

bool Color::operator==(const Color& o) const {
    return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f && std::fabs(b - o.b) < 1e-5f &&
           std::fabs(a - o.a) < 1e-5f;
}

}  // namespace engine
