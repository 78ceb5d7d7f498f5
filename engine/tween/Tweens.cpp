/*
 * Creates tweens and sequences, registers them with the TweenManager, and controls or counts them.
 * The To overloads for numbers, vectors and colours share MakeValue, while quaternions get a
 * RotationTween of their own. The control and query calls pass a lambda to the manager's ForEach,
 * where a null target stands for every tween; calls that take a target therefore turn null away
 * first.
 */
#include "engine/tween/Tweens.h"

#include "engine/tween/detail/TweenManager.h"
#include "engine/tween/detail/ValueTweens.h"

namespace engine {
namespace {

using detail::TweenManager;

// T is deduced from the getter, the setter and the end value, which must all agree. The tween is
// registered before it is returned, so settings chained by the caller apply to one the manager
// already holds.
template <class T>
TweenPtr MakeValue(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration) {
    auto t = std::make_shared<detail::ValueTween<T>>(detail::FunctionAccess<T>{std::move(getter), std::move(setter)},
                                                     endValue, duration);
    TweenManager::Instance().Add(t);
    return t;
}

}  // namespace

TweenPtr Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration) {
    return MakeValue(std::move(getter), std::move(setter), endValue, duration);
}

TweenPtr Tweens::To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue,
                    float duration) {
    return MakeValue(std::move(getter), std::move(setter), endValue, duration);
}

TweenPtr Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                    float duration) {
    return MakeValue(std::move(getter), std::move(setter), endValue, duration);
}

TweenPtr Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration) {
    return MakeValue(std::move(getter), std::move(setter), endValue, duration);
}

TweenPtr Tweens::To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion endValue,
                    float duration) {
    // The end value is normalized here, so a caller may pass a quaternion that is not of unit
    // length: w = 2 with the rest 0 becomes w = 1.
    auto t = std::make_shared<detail::RotationTween>(std::move(getter), std::move(setter),
                                                     detail::RotationTween::Kind::ToQuaternion, Vector3{},
                                                     endValue.normalized(), duration);
    TweenManager::Instance().Add(t);
    return t;
}

SequencePtr Tweens::Sequence() {
    // The engine:: prefix is needed because inside this function plain Sequence names the function
    // itself, not the class.
    SequencePtr s(new engine::Sequence());
    TweenManager::Instance().Add(s);
    return s;
}

int Tweens::Kill(const Object* target, bool complete) {
    // Without this check a null pointer, such as an unset component, would reach ForEach as "no
    // filter" and kill every tween.
    if (!target) return 0;
    return TweenManager::Instance().ForEach(target, [complete](Tween* t) { t->Kill(complete); });
}

int Tweens::KillAll(bool complete) {
    return TweenManager::Instance().ForEach(nullptr, [complete](Tween* t) { t->Kill(complete); });
}

int Tweens::Pause(const Object* target) {
    if (!target) return 0;
    return TweenManager::Instance().ForEach(target, [](Tween* t) { t->Pause(); });
}

int Tweens::Play(const Object* target) {
    if (!target) return 0;
    return TweenManager::Instance().ForEach(target, [](Tween* t) { t->Play(); });
}

bool Tweens::IsTweening(const Object* target, bool alsoCheckIfPlaying) {
    if (!target) return false;
    bool found = false;
    // The count ForEach returns would not tell playing tweens from paused ones, so the lambda
    // looks at each and only ever turns found on.
    TweenManager::Instance().ForEach(target, [&](Tween* t) {
        if (!alsoCheckIfPlaying || t->IsPlaying()) found = true;
    });
    return found;
}

int Tweens::TotalPlaying() {
    int n = 0;
    // Counted by hand, since ForEach's own result also includes paused tweens and completed ones
    // that were kept.
    TweenManager::Instance().ForEach(nullptr, [&](Tween* t) {
        if (t->IsPlaying()) ++n;
    });
    return n;
}

int Tweens::TotalActive() {
    // The empty lambda does nothing to the tweens; only the number visited is wanted.
    return TweenManager::Instance().ForEach(nullptr, [](Tween*) {});
}

}  // namespace engine
