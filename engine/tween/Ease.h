#pragma once
// Named easing curves (Robert Penner's set) that map a tween's normalised time to its progress.

#include <optional>
#include <string_view>

namespace engine {

/// How a tween's progress follows its time. Every curve starts at 0 and ends at 1; Back and
/// Elastic overshoot in between. Tweens use OutQuad unless told otherwise; sequences use Linear.
enum class Ease {
    Linear,
    // clang-format off
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    // clang-format on
};

struct Easing {
    /// The overshoot of the Back curves (about 10% past the end value).
    static constexpr float kDefaultOvershoot = 1.70158f;

    /// Progress of `ease` at normalised time `t` in [0, 1], with the classic parameters (Back
    /// overshoot 1.70158; Elastic amplitude 1, period 0.3, or 0.45 for InOutElastic).
    static float Evaluate(Ease ease, float t);
    /// The same with explicit parameters: `overshootOrAmplitude` is the Back overshoot or the
    /// Elastic amplitude (below 1 counts as 1); `period` is the Elastic period (0: the default).
    static float Evaluate(Ease ease, float t, float overshootOrAmplitude, float period);

    /// The ease named exactly as the enumerator ("OutQuad"), for data files; nothing otherwise.
    static std::optional<Ease> FromName(std::string_view name);
    /// The enumerator's name.
    static std::string_view Name(Ease ease);
};

}  // namespace engine
