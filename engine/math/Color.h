#pragma once
// RGBA colour with float channels in [0, 1].

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    /// Parses "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (the '#' optional) or a basic colour name
    /// ("red", "white", ...). Returns nothing for any other text.
    static std::optional<Color> ParseHtmlString(std::string_view text);
    /// "RRGGBB" in upper case, as the platform writes it.
    std::string ToHtmlStringRGB() const;

    static Color Lerp(Color a, Color b, float t);
    static Color LerpUnclamped(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }
};

}  // namespace engine
