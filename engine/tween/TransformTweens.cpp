/*
 * Builds the tweens that move, rotate and scale a transform. Each shortcut picks a property or a
 * pair of getter and setter, wraps it in a tween object with the end value and duration, and hands
 * it to Register, which adds it to the tween manager and makes the transform its target. A null
 * transform yields an inert tween instead of a null pointer. Start values are not read here,
 * because the tweens receive accessors rather than current values.
 */
#include "engine/tween/TransformTweens.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/tween/detail/TweenManager.h"
#include "engine/tween/detail/ValueTweens.h"

namespace engine {
namespace {

using detail::TransformProperty;
using detail::TweenManager;

// The accessors hold the transform as a plain pointer and do not keep it alive. Setting the target
// is what ties the tween to that object, so a new shortcut should come through here rather than
// call Add itself.
template <class T> TweenPtr Register(std::shared_ptr<T> tween, Transform* target) {
    TweenManager::Instance().Add(tween);
    tween->SetTarget(target);
    return tween;
}

// A programmer error must not crash the caller's chain of setters: it gets a tween that is already
// dead and does nothing.
TweenPtr NoTransform(const char* what) {
    Debug::LogError(std::string(what) + ": no transform given; the tween does nothing");
    return TweenManager::Instance().Dead();
}

// A move or scale shortcut: the transform's property (or one axis of it) from where it is to `end`.
template <class T> TweenPtr Value(Transform* t, detail::TransformProperty property, int axis, T end, float duration) {
    using Access = detail::TransformAccess<T>;
    // There is no null check at this level, so each shortcut must test the transform before it
    // gets here. T decides the shape: Vector3 goes with axis -1, float with an axis from 0 to 2.
    return Register(std::make_shared<detail::ValueTween<T, Access>>(Access{t, property, axis}, end, duration), t);
}

// Axis -1 means the whole vector, as real axes are numbered from 0.
TweenPtr Whole(Transform* t, detail::TransformProperty property, Vector3 end, float duration) {
    return Value<Vector3>(t, property, -1, end, duration);
}

// Axes are 0 for x, 1 for y and 2 for z, and `end` is the value for that one component.
TweenPtr Axis(Transform* t, detail::TransformProperty property, int axis, float end, float duration) {
    return Value<float>(t, property, axis, end, duration);
}

// Checks the transform itself, so the four rotation shortcuts pass theirs on unchecked, along with
// their name for the log. Either `euler` or `q` carries the end value, and `quaternion` says
// which; the other is a blank filler.
TweenPtr Rotation(const char* what, Transform* t, bool local, RotateMode mode, Vector3 euler, Quaternion q,
                  bool quaternion, float duration) {
    if (!t) return NoTransform(what);
    // A quaternion end value overrides `mode`, which matters only for Euler angles.
    auto kind = quaternion ? detail::RotationTween::Kind::ToQuaternion : detail::RotationTween::KindOf(mode);
    std::function<Quaternion()> get;
    std::function<void(Quaternion)> set;
    // Getter and setter are chosen together because they must agree on the space. Reading a local
    // rotation and writing it as a world one would make a child of a rotated parent jump.
    if (local) {
        get = [t] { return t->localRotation(); };
        set = [t](Quaternion r) { t->set_localRotation(r); };
    } else {
        get = [t] { return t->rotation(); };
        set = [t](Quaternion r) { t->set_rotation(r); };
    }
    // Normalising lets callers pass a quaternion that is not of unit length: one of length 2 ends
    // as the same rotation at length 1. Euler calls pass through the same step with their filler
    // value.
    return Register(
        std::make_shared<detail::RotationTween>(std::move(get), std::move(set), kind, euler, q.normalized(), duration),
        t);
}

// Pass the same `local` here and to PositionSetter, or the tween would read one space and write
// the other.
std::function<Vector3()> PositionGetter(Transform* t, bool local) {
    if (local) return [t] { return t->localPosition(); };
    return [t] { return t->position(); };
}

std::function<void(Vector3)> PositionSetter(Transform* t, bool local) {
    if (local) return [t](Vector3 v) { t->set_localPosition(v); };
    return [t](Vector3 v) { t->set_position(v); };
}

}  // namespace

// The end value is a world position, so the parent's own placement does not shift the goal.
TweenPtr DOMove(Transform* t, Vector3 endValue, float duration) {
    if (!t) return NoTransform("DOMove");
    return Whole(t, TransformProperty::Position, endValue, duration);
}

TweenPtr DOMoveX(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOMoveX");
    return Axis(t, TransformProperty::Position, 0, endValue, duration);
}

TweenPtr DOMoveY(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOMoveY");
    return Axis(t, TransformProperty::Position, 1, endValue, duration);
}

TweenPtr DOMoveZ(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOMoveZ");
    return Axis(t, TransformProperty::Position, 2, endValue, duration);
}

// The end value is relative to the parent: under an unrotated, unscaled parent at (10, 0, 0), a
// goal of (1, 0, 0) ends at world x 11.
TweenPtr DOLocalMove(Transform* t, Vector3 endValue, float duration) {
    if (!t) return NoTransform("DOLocalMove");
    return Whole(t, TransformProperty::LocalPosition, endValue, duration);
}

TweenPtr DOLocalMoveX(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOLocalMoveX");
    return Axis(t, TransformProperty::LocalPosition, 0, endValue, duration);
}

TweenPtr DOLocalMoveY(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOLocalMoveY");
    return Axis(t, TransformProperty::LocalPosition, 1, endValue, duration);
}

TweenPtr DOLocalMoveZ(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOLocalMoveZ");
    return Axis(t, TransformProperty::LocalPosition, 2, endValue, duration);
}

// The angles are handed over as given, and `mode` selects how RotationTween treats them.
TweenPtr DORotate(Transform* t, Vector3 endValue, float duration, RotateMode mode) {
    return Rotation("DORotate", t, false, mode, endValue, {}, false, duration);
}

TweenPtr DOLocalRotate(Transform* t, Vector3 endValue, float duration, RotateMode mode) {
    return Rotation("DOLocalRotate", t, true, mode, endValue, {}, false, duration);
}

// RotateMode::Fast only fills the parameter here, since the `true` flag makes Rotation ignore it.
TweenPtr DORotateQuaternion(Transform* t, Quaternion endValue, float duration) {
    return Rotation("DORotateQuaternion", t, false, RotateMode::Fast, {}, endValue, true, duration);
}

TweenPtr DOLocalRotateQuaternion(Transform* t, Quaternion endValue, float duration) {
    return Rotation("DOLocalRotateQuaternion", t, true, RotateMode::Fast, {}, endValue, true, duration);
}

// Works on the local scale, so the size seen in the world still depends on the parents.
TweenPtr DOScale(Transform* t, Vector3 endValue, float duration) {
    if (!t) return NoTransform("DOScale");
    return Whole(t, TransformProperty::LocalScale, endValue, duration);
}

// Uniform scaling: 2 becomes (2, 2, 2). The null check is left to the Vector3 overload, which logs
// under the same name.
TweenPtr DOScale(Transform* t, float endValue, float duration) {
    return DOScale(t, Vector3(endValue, endValue, endValue), duration);
}

TweenPtr DOScaleX(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOScaleX");
    return Axis(t, TransformProperty::LocalScale, 0, endValue, duration);
}

TweenPtr DOScaleY(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOScaleY");
    return Axis(t, TransformProperty::LocalScale, 1, endValue, duration);
}

TweenPtr DOScaleZ(Transform* t, float endValue, float duration) {
    if (!t) return NoTransform("DOScaleZ");
    return Axis(t, TransformProperty::LocalScale, 2, endValue, duration);
}

// The setter writes the whole world position, so another move running on the same transform, even
// one on a single axis, competes with the jump.
TweenPtr DOJump(Transform* t, Vector3 endValue, float jumpPower, int numJumps, float duration) {
    if (!t) return NoTransform("DOJump");
    return Register(std::make_shared<detail::JumpTween>(PositionGetter(t, false), PositionSetter(t, false), endValue,
                                                        jumpPower, numJumps, duration),
                    t);
}

// Both accessors take `true`, so the start and the end value are in the parent's space.
TweenPtr DOLocalJump(Transform* t, Vector3 endValue, float jumpPower, int numJumps, float duration) {
    if (!t) return NoTransform("DOLocalJump");
    return Register(std::make_shared<detail::JumpTween>(PositionGetter(t, true), PositionSetter(t, true), endValue,
                                                        jumpPower, numJumps, duration),
                    t);
}

// Waypoints are world positions. They arrive by value and are moved into the tween, so later
// changes to the caller's vector have no effect. Only the position has a setter here, so the
// transform is not turned along the path.
TweenPtr DOPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType pathType, PathMode,
                int resolution) {
    if (!t) return NoTransform("DOPath");
    return Register(std::make_shared<detail::PathTween>(PositionGetter(t, false), PositionSetter(t, false),
                                                        std::move(waypoints), pathType, resolution, duration),
                    t);
}

// Waypoints are in the parent's space, so the path follows the parent if it moves while the tween
// plays.
TweenPtr DOLocalPath(Transform* t, std::vector<Vector3> waypoints, float duration, PathType pathType, PathMode,
                     int resolution) {
    if (!t) return NoTransform("DOLocalPath");
    return Register(std::make_shared<detail::PathTween>(PositionGetter(t, true), PositionSetter(t, true),
                                                        std::move(waypoints), pathType, resolution, duration),
                    t);
}

}  // namespace engine
