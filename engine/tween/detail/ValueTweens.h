#pragma once
// The tween kinds behind Tweens::To and the transform shortcuts. Internal: callers hold them as
// TweenPtr.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"

namespace engine::detail {

// Interpolation exact at both ends (a finished tween lands on its end value bit for bit), and
// unclamped, so Back and Elastic overshoot.
inline float Mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline Vector2 Mix(Vector2 a, Vector2 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t)}; }
inline Vector3 Mix(Vector3 a, Vector3 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)}; }
inline Color Mix(Color a, Color b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
inline Color operator-(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }

/// Reads and writes a tweened value through two functions (Tweens::To); either may be empty.
template <class T> struct FunctionAccess {
    std::function<T()> getter;
    std::function<void(T)> setter;
    T Get() const { return getter ? getter() : T{}; }
    bool CanSet() const { return static_cast<bool>(setter); }
    void Set(T v) const { setter(v); }
};

/// The transform properties the move and scale shortcuts drive.
enum class TransformProperty : uint8_t { Position, LocalPosition, LocalScale };

/// Reads and writes a transform's property, or one axis of it (a float tween), directly: no
/// function objects of their own on the heap, nothing called through a pointer.
template <class T> struct TransformAccess {
    Transform* transform;
    TransformProperty property;
    int axis = -1;  // 0, 1, 2 for a float tween of one axis

    Vector3 Read() const {
        switch (property) {
        case TransformProperty::Position: return transform->position();
        case TransformProperty::LocalPosition: return transform->localPosition();
        case TransformProperty::LocalScale: break;
        }
        return transform->localScale();
    }
    void Write(Vector3 v) const {
        switch (property) {
        case TransformProperty::Position: transform->set_position(v); return;
        case TransformProperty::LocalPosition: transform->set_localPosition(v); return;
        case TransformProperty::LocalScale: transform->set_localScale(v); return;
        }
    }
    T Get() const {
        if constexpr (std::is_same_v<T, float>) {
            return Read()[axis];
        } else {
            return Read();
        }
    }
    bool CanSet() const { return true; }
    // One axis: the other two as they are when each frame is applied.
    void Set(T v) const {
        if constexpr (std::is_same_v<T, float>) {
            Vector3 p = Read();
            p[axis] = v;
            Write(p);
        } else {
            Write(v);
        }
    }
};

/// A value of an arithmetic kind (float, Vector2, Vector3, Color) from its start to its end, read
/// and written through `Access`.
template <class T, class Access = FunctionAccess<T>> class ValueTween final : public Tween {
public:
    ValueTween(Access access, T endValue, float duration)
        : Tween(duration), endArg_(endValue), access_(std::move(access)) {}

protected:
    void Startup() override {
        start_ = access_.Get();
        end_ = relative_ ? start_ + endArg_ : endArg_;
    }
    void Apply(float progress, int64_t loop) override {
        if (!access_.CanSet()) return;
        if (loop == 0) {
            access_.Set(Mix(start_, end_, progress));
            return;
        }
        const T offset = (end_ - start_) * static_cast<float>(loop);
        access_.Set(Mix(start_ + offset, end_ + offset, progress));
    }

private:
    T start_{}, end_{};  // read by every update, next to the base's state
    T endArg_;
    Access access_;
};

/// A rotation, in one of the rotate modes, or to a quaternion the shortest way.
class RotationTween final : public Tween {
public:
    enum class Kind { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd, ToQuaternion };

    RotationTween(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Kind kind,
                  Vector3 endEuler, Quaternion endRotation, float duration)
        : Tween(duration),
          getter_(std::move(getter)),
          setter_(std::move(setter)),
          kind_(kind),
          euler_(endEuler),
          endQ_(endRotation) {}

    static Kind KindOf(RotateMode mode);

protected:
    void Startup() override;
    void Apply(float progress, int64_t loop) override;

private:
    std::function<Quaternion()> getter_;
    std::function<void(Quaternion)> setter_;
    Kind kind_;
    Vector3 euler_;  // end angles, or the angles to add
    Quaternion endQ_;
    Quaternion startQ_{};
    Vector3 startEuler_{}, endEuler_{};
};

/// Hops from the start position to the end position.
class JumpTween final : public Tween {
public:
    JumpTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float jumpPower,
              int numJumps, float duration)
        : Tween(duration),
          getter_(std::move(getter)),
          setter_(std::move(setter)),
          endArg_(endValue),
          power_(jumpPower),
          jumps_(numJumps > 0 ? numJumps : 0) {}

protected:
    void Startup() override;
    void Apply(float progress, int64_t loop) override;

private:
    std::function<Vector3()> getter_;
    std::function<void(Vector3)> setter_;
    Vector3 endArg_, start_{}, end_{};
    float power_;
    int jumps_;
};

/// Along a path through waypoints at constant speed.
class PathTween final : public Tween {
public:
    PathTween(std::function<Vector3()> getter, std::function<void(Vector3)> setter, std::vector<Vector3> waypoints,
              PathType type, int resolution, float duration)
        : Tween(duration),
          getter_(std::move(getter)),
          setter_(std::move(setter)),
          waypoints_(std::move(waypoints)),
          type_(type),
          resolution_(resolution > 0 ? resolution : 1) {}

    /// Point `t` in [0, 1] of leg `leg` (from point leg to point leg + 1); exact at both ends.
    Vector3 PointOnLeg(size_t leg, float t) const;

protected:
    void Startup() override;
    void Apply(float progress, int64_t loop) override;

private:
    std::function<Vector3()> getter_;
    std::function<void(Vector3)> setter_;
    std::vector<Vector3> waypoints_;
    PathType type_;
    int resolution_;
    std::vector<Vector3> points_;  // the start position, then the waypoints
    std::vector<float> lengths_;   // distance along the path at each sample
    int samplesPerLeg_ = 1;
};

}  // namespace engine::detail
