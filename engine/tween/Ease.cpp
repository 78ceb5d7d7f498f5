/*
 * Turns a curve choice and a normalised time into a progress value, and converts curves to and
 * from their text names. Both public Evaluate overloads feed one switch, which first settles the
 * two ends and then computes the chosen formula. The text side relies on one name table whose
 * positions must match the enumerator values. Nothing here keeps state, so a result depends on the
 * arguments alone.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;

float outBounce(float x) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (x < 1.0f / d1) return n1 * x * x;
    if (x < 2.0f / d1) {
        x -= 1.5f / d1;
        return n1 * x * x + 0.75f;
    }
    if (x < 2.5f / d1) {
        x -= 2.25f / d1;
        return n1 * x * x + 0.9375f;
    }
    x -= 2.625f / d1;
    return n1 * x * x + 0.984375f;
}

// Elastic phase shift for amplitude `a` and period `p`: with a == 1 the wave starts at zero.
float elasticShift(float& a, float p) {
    // The clamp writes back through the reference, so the caller's wave uses the same amplitude as
    // the shift. It also keeps 1/a within the domain of asin. With a = 2 and p = 0.3 the shift is
    // 0.3 / 12 = 0.025.
    if (a < 1.0f) a = 1.0f;
    return a == 1.0f ? p / 4.0f : p / kTwoPi * std::asin(1.0f / a);
}

float evaluate(Ease ease, float x, float overshoot, float amplitude, float period) {
    // Exact ends for every named curve, so a finished tween lands on its end value.
    if (x <= 0.0f) return 0.0f;
    // Times outside the range stop here too, which keeps the square roots of the Circ curves real.
    // The Expo formulas need it as well: InExpo would give 2^-10, not 0, at x = 0.
    if (x >= 1.0f) return 1.0f;
    switch (ease) {
    case Ease::Linear: return x;
    case Ease::InSine: return 1.0f - std::cos(x * kPi / 2.0f);
    case Ease::OutSine: return std::sin(x * kPi / 2.0f);
    case Ease::InOutSine: return -(std::cos(kPi * x) - 1.0f) / 2.0f;
    case Ease::InQuad: return x * x;
    case Ease::OutQuad: return 1.0f - (1.0f - x) * (1.0f - x);
    // The InOut power curves join two halves at 0.5. Here x = 0.25 gives 0.125 and x = 0.75 gives
    // 1 - 0.25/2 = 0.875.
    case Ease::InOutQuad: return x < 0.5f ? 2.0f * x * x : 1.0f - std::pow(-2.0f * x + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic: return x * x * x;
    case Ease::OutCubic: return 1.0f - std::pow(1.0f - x, 3.0f);
    case Ease::InOutCubic: return x < 0.5f ? 4.0f * x * x * x : 1.0f - std::pow(-2.0f * x + 2.0f, 3.0f) / 2.0f;
    case Ease::InQuart: return x * x * x * x;
    case Ease::OutQuart: return 1.0f - std::pow(1.0f - x, 4.0f);
    case Ease::InOutQuart: return x < 0.5f ? 8.0f * std::pow(x, 4.0f) : 1.0f - std::pow(-2.0f * x + 2.0f, 4.0f) / 2.0f;
    case Ease::InQuint: return std::pow(x, 5.0f);
    case Ease::OutQuint: return 1.0f - std::pow(1.0f - x, 5.0f);
    case Ease::InOutQuint: return x < 0.5f ? 16.0f * std::pow(x, 5.0f) : 1.0f - std::pow(-2.0f * x + 2.0f, 5.0f) / 2.0f;
    case Ease::InExpo: return std::pow(2.0f, 10.0f * x - 10.0f);
    case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * x);
    case Ease::InOutExpo:
        return x < 0.5f ? std::pow(2.0f, 20.0f * x - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * x + 10.0f)) / 2.0f;
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - x * x);
    case Ease::OutCirc: return std::sqrt(1.0f - (x - 1.0f) * (x - 1.0f));
    case Ease::InOutCirc:
        return x < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * x * x)) / 2.0f
                        : (std::sqrt(1.0f - std::pow(-2.0f * x + 2.0f, 2.0f)) + 1.0f) / 2.0f;
    case Ease::InElastic: {
        float p = period > 0.0f ? period : 0.3f, a = amplitude;
        float s = elasticShift(a, p);
        float u = x - 1.0f;
        // The shift makes a * sin(s * 2pi / p) equal 1, so the wave runs into exactly 1 as u nears
        // 0, without a jump at the end.
        return -(a * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * kTwoPi / p));
    }
    case Ease::OutElastic: {
        float p = period > 0.0f ? period : 0.3f, a = amplitude;
        float s = elasticShift(a, p);
        return a * std::pow(2.0f, -10.0f * x) * std::sin((x - s) * kTwoPi / p) + 1.0f;
    }
    case Ease::InOutElastic: {
        float p = period > 0.0f ? period : 0.45f, a = amplitude;
        float s = elasticShift(a, p);
        float u = 2.0f * x - 1.0f;
        if (u < 0.0f) return -0.5f * a * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * kTwoPi / p);
        return 0.5f * a * std::pow(2.0f, -10.0f * u) * std::sin((u - s) * kTwoPi / p) + 1.0f;
    }
    case Ease::InBack: return (overshoot + 1.0f) * x * x * x - overshoot * x * x;
    case Ease::OutBack: {
        float u = x - 1.0f;
        return 1.0f + (overshoot + 1.0f) * u * u * u + overshoot * u * u;
    }
    case Ease::InOutBack: {
        float c = overshoot * 1.525f;
        float u = 2.0f * x;
        // Both halves use the enlarged overshoot c and meet at 0.5 when u is 1.
        if (u < 1.0f) return u * u * ((c + 1.0f) * u - c) / 2.0f;
        u -= 2.0f;
        return (u * u * ((c + 1.0f) * u + c) + 2.0f) / 2.0f;
    }
    case Ease::InBounce: return 1.0f - outBounce(1.0f - x);
    case Ease::OutBounce: return outBounce(x);
    case Ease::InOutBounce:
        return x < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * x)) / 2.0f : (1.0f + outBounce(2.0f * x - 1.0f)) / 2.0f;
    }
    // Reached only by a value that is no enumerator; it behaves as Linear, matching the fallback
    // in Name.
    return x;
}

// Indexed by enumerator value, so the order must follow the enum. The assertion below compares
// only the size, so it does not notice two swapped names.
constexpr std::array<std::string_view, 31> kNames = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
};
static_assert(static_cast<size_t>(Ease::InOutBounce) + 1 == kNames.size());

}  // namespace

float Easing::Evaluate(Ease ease, float t) { return evaluate(ease, t, kDefaultOvershoot, 1.0f, 0.0f); }

float Easing::Evaluate(Ease ease, float t, float overshootOrAmplitude, float period) {
    // One number fills both slots because no curve reads both. A period of 0 or less selects the
    // default of the elastic curve in use.
    return evaluate(ease, t, overshootOrAmplitude, overshootOrAmplitude, period);
}

std::optional<Ease> Easing::FromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

std::string_view Easing::Name(Ease ease) {
    auto i = static_cast<size_t>(ease);
    // The cast to an unsigned type turns a negative value into a huge index, so one comparison
    // covers both sides.
    return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

}  // namespace engine
