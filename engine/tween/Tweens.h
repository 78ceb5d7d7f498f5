#pragma once
// The tween library's entry points: generic tweens of any value reachable through a getter and a
// setter, sequences, and control of tweens by target. Shortcuts for transforms are in
// TransformTweens.h.
//
// Adding a shortcut next to another component is one line: pass the component and its accessor
// pair (or a field) to To, which also makes the component the tween's target, so the tween stops
// quietly when the component is destroyed and Tweens::Kill(component) finds it:
//
//     inline TweenPtr DOFillAmount(Image* image, float endValue, float duration) {
//         return Tweens::To(image, &Image::fillAmount, &Image::set_fillAmount, endValue, duration);
//     }
//     inline TweenPtr DOFieldOfView(Camera* camera, float endValue, float duration) {
//         return Tweens::To(camera, &Camera::fieldOfView, &Camera::set_fieldOfView, endValue, duration);
//     }
//
// For a part of a value, use lambdas and set the target yourself (the tween checks the target
// before each call, so capturing the raw pointer is safe):
//
//     inline TweenPtr DOFade(Image* image, float endAlpha, float duration) {
//         return Tweens::To([image] { return image->color().a; },
//                           [image](float a) { Color c = image->color(); c.a = a; image->set_color(c); },
//                           endAlpha, duration)->SetTarget(image);
//     }

#include <functional>
#include <type_traits>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {

class Tweens {
public:
    // --- generic tweens: from the value the getter returns when the tween starts to `endValue` ---

    static TweenPtr To(std::function<float()> getter, std::function<void(float)> setter, float endValue,
                       float duration);
    static TweenPtr To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
                       float duration);
    static TweenPtr To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                       float duration);
    static TweenPtr To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue,
                       float duration);
    /// Rotations take the shortest way.
    static TweenPtr To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion endValue,
                       float duration);

    /// A property of `target` through its accessor pair (`&Image::fillAmount, &Image::set_fillAmount`);
    /// `target` becomes the tween's target.
    template <class Obj, class G, class S>
    requires std::is_member_function_pointer_v<G> && std::is_member_function_pointer_v<S>
    static TweenPtr To(Obj* target, G getter, S setter,
                       std::type_identity_t<std::decay_t<std::invoke_result_t<G, Obj*>>> endValue, float duration) {
        using T = std::decay_t<std::invoke_result_t<G, Obj*>>;
        return To(std::function<T()>([target, getter] { return std::invoke(getter, target); }),
                  std::function<void(T)>([target, setter](T v) { std::invoke(setter, target, v); }), endValue, duration)
            ->SetTarget(target);
    }

    /// A public field of `target` (`&CameraController::DistanceFromObject`); `target` becomes the
    /// tween's target.
    template <class Obj, class C, class T>
    requires std::is_base_of_v<C, Obj>
    static TweenPtr To(Obj* target, T C::*field, std::type_identity_t<T> endValue, float duration) {
        return To(std::function<T()>([target, field] { return target->*field; }),
                  std::function<void(T)>([target, field](T v) { target->*field = v; }), endValue, duration)
            ->SetTarget(target);
    }

    /// An empty sequence, playing; fill it before the next frame.
    static SequencePtr Sequence();

    // --- control by target (top-level tweens and sequences; nested tweens go with their sequence) ---

    /// Kills the tweens of `target` (see Tween::Kill). Returns how many.
    static int Kill(const Object* target, bool complete = false);
    /// Kills every tween. Returns how many.
    static int KillAll(bool complete = false);
    static int Pause(const Object* target);
    static int Play(const Object* target);
    /// Whether `target` has an active tween (a playing one, with `alsoCheckIfPlaying`).
    static bool IsTweening(const Object* target, bool alsoCheckIfPlaying = false);
    /// Tweens that are active, not paused and not complete.
    static int TotalPlaying();
    /// Tweens that are active (paused and kept completed ones included).
    static int TotalActive();
};

/// Kills the tweens of `target`, as the per-object call of such libraries reads.
inline int DOKill(const Object* target, bool complete = false) { return Tweens::Kill(target, complete); }

}  // namespace engine
