#pragma once
// The tween kinds behind Tweens::To and the transform shortcuts. Internal: callers hold them as
// TweenPtr.

#include <functional>
#include <vector>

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

/// A value of an arithmetic kind (float, Vector2, Vector3, Color) from its start to its end.
template <class T> class ValueTween final : public Tween {
public:
    ValueTween(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration)
        : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), endArg_(endValue) {}

protected:
    void Startup() override {
        start_ = getter_ ? getter_() : T{};
        end_ = relative_ ? start_ + endArg_ : endArg_;
    }
    void Apply(float progress, int64_t loop) override {
        if (!setter_) return;
        if (loop == 0) {
            setter_(Mix(start_, end_, progress));
            return;
        }
        const T offset = (end_ - start_) * static_cast<float>(loop);
        setter_(Mix(start_ + offset, end_ + offset, progress));
    }

private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T endArg_;
    T start_{}, end_{};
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
