/*
 * Computes the values that rotation, jump and path tweens hand to their setters. Startup runs
 * once, reads the start value through the getter and resolves relative end values against it;
 * Apply then turns eased progress and a loop number into one setter call. For incremental loops,
 * Apply moves the result on by the whole start-to-end change once per loop. Progress may leave 0
 * to 1 with overshooting eases; rotations and jumps follow it, while paths stop at their ends.
 */
#include "engine/tween/detail/ValueTweens.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {
namespace {

// `q` applied `k` times (a turn about the same axis, k times the angle).
Quaternion Power(Quaternion q, double k) {
    // q and -q are the same rotation; picking the one with w >= 0 keeps the angle within 180
    // degrees, so the shorter turn is the one multiplied.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    // Rounding can leave w just above 1, where acos would return NaN.
    float w = std::min(q.w, 1.0f);
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // With almost no turn there is no usable axis, and the division by s below would blow up.
    if (s < 1e-6f) return Quaternion::identity();
    // For example, w = 0.7071 gives 90 degrees, and k = 3 then makes a turn of 270.
    float angle = 2.0f * std::acos(w) * Mathf::Rad2Deg;
    return Quaternion::AngleAxis(static_cast<float>(angle * k), Vector3(q.x / s, q.y / s, q.z / s));
}

}  // namespace

RotationTween::Kind RotationTween::KindOf(RotateMode mode) {
    switch (mode) {
    case RotateMode::FastBeyond360: return Kind::FastBeyond360;
    case RotateMode::WorldAxisAdd: return Kind::WorldAxisAdd;
    case RotateMode::LocalAxisAdd: return Kind::LocalAxisAdd;
    case RotateMode::Fast: break;
    }
    // Fast lands here, as would a value outside the enum.
    return Kind::Fast;
}

void RotationTween::Startup() {
    startQ_ = getter_ ? getter_().normalized() : Quaternion::identity();
    switch (kind_) {
    // Overwrites endQ_ with the absolute end, so a second run would add a relative offset twice.
    case Kind::ToQuaternion: endQ_ = relative_ ? startQ_ * endQ_ : endQ_; break;
    case Kind::Fast: endQ_ = Quaternion::Euler(relative_ ? startQ_.eulerAngles() + euler_ : euler_); break;
    // Keeps Euler angles rather than a quaternion, which would lose whole turns: from 0 to 720
    // spins twice here but not at all with Fast.
    case Kind::FastBeyond360:
        startEuler_ = startQ_.eulerAngles();
        endEuler_ = relative_ ? startEuler_ + euler_ : euler_;
        break;
    case Kind::WorldAxisAdd:
    case Kind::LocalAxisAdd: break;
    }
}

void RotationTween::Apply(float p, int64_t loop) {
    if (!setter_) return;
    Quaternion q;
    switch (kind_) {
    case Kind::Fast:
    case Kind::ToQuaternion:
        // Exact ends skip the interpolation, so the tween lands on endQ_ without rounding error.
        q = p == 1.0f ? endQ_ : (p == 0.0f ? startQ_ : Quaternion::SlerpUnclamped(startQ_, endQ_, p));
        // Adds the start-to-end turn once per finished loop. With 0 to 90 degrees about one axis,
        // loop 2 at p = 0.5 gives 45 + 180 = 225.
        if (loop != 0) q = Power(endQ_ * Quaternion::Inverse(startQ_), static_cast<double>(loop)) * q;
        break;
    case Kind::FastBeyond360: {
        Vector3 offset = (endEuler_ - startEuler_) * static_cast<float>(loop);
        q = Quaternion::Euler(Mix(startEuler_, endEuler_, p) + offset);
        break;
    }
    // Scaling the angles keeps turns beyond 360, and the loop number simply adds to the progress.
    // The offset multiplies on the left for world axes, on the right below for the object's own.
    case Kind::WorldAxisAdd: q = Quaternion::Euler(euler_ * (p + static_cast<float>(loop))) * startQ_; break;
    case Kind::LocalAxisAdd: q = startQ_ * Quaternion::Euler(euler_ * (p + static_cast<float>(loop))); break;
    }
    setter_(q);
}

void JumpTween::Startup() {
    start_ = getter_ ? getter_() : Vector3{};
    end_ = relative_ ? start_ + endArg_ : endArg_;
}

void JumpTween::Apply(float p, int64_t loop) {
    if (!setter_) return;
    const Vector3 offset = (end_ - start_) * static_cast<float>(loop);
    Vector3 v = Mix(start_ + offset, end_ + offset, p);
    if (jumps_ > 0) {
        // Each hop is a parabola over its share of the progress, peaking at `power_` halfway.
        float h = p * static_cast<float>(jumps_);
        // With 2 jumps, p = 0.25 gives h = 0.5 and the full height; at p = 1, h is 2 and f is 0,
        // so the last hop lands exactly on the end.
        float f = h - std::floor(h);
        v.y += power_ * 4.0f * f * (1.0f - f);
    }
    setter_(v);
}

// Needs leg + 1 to be a valid index into points_. The early returns make neighbouring legs meet
// exactly at their shared waypoint.
Vector3 PathTween::PointOnLeg(size_t leg, float t) const {
    const Vector3& p1 = points_[leg];
    const Vector3& p2 = points_[leg + 1];
    if (t <= 0.0f) return p1;
    if (t >= 1.0f) return p2;
    if (type_ == PathType::Linear) return Mix(p1, p2, t);
    // Catmull-Rom; beyond the ends the neighbour is mirrored, so the curve leaves the start towards
    // the first waypoint and arrives at the last from the one before.
    const size_t n = points_.size();
    Vector3 p0 = leg > 0 ? points_[leg - 1] : p1 * 2.0f - p2;
    Vector3 p3 = leg + 2 < n ? points_[leg + 2] : p2 * 2.0f - p1;
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

void PathTween::Startup() {
    const Vector3 start = getter_ ? getter_() : Vector3{};
    points_.clear();
    points_.reserve(waypoints_.size() + 1);
    points_.push_back(start);
    // Relative waypoints are each offset from the start, not from the waypoint before.
    for (const Vector3& w : waypoints_) points_.push_back(relative_ ? start + w : w);
    // One sample measures a straight leg exactly; a curve's length is approximated by resolution_
    // chords.
    samplesPerLeg_ = type_ == PathType::Linear ? 1 : resolution_;
    // lengths_[i] is the distance from the start to sample i, so 3 legs of 10 samples give 31
    // entries.
    lengths_.assign(1, 0.0f);
    const size_t legs = points_.size() - 1;
    lengths_.reserve(legs * samplesPerLeg_ + 1);
    for (size_t leg = 0; leg < legs; ++leg) {
        Vector3 prev = points_[leg];
        for (int j = 1; j <= samplesPerLeg_; ++j) {
            Vector3 p = PointOnLeg(leg, static_cast<float>(j) / static_cast<float>(samplesPerLeg_));
            lengths_.push_back(lengths_.back() + (p - prev).magnitude());
            prev = p;
        }
    }
}

void PathTween::Apply(float p, int64_t loop) {
    if (!setter_ || points_.empty()) return;
    const Vector3 offset = (points_.back() - points_.front()) * static_cast<float>(loop);
    const float total = lengths_.back();
    if (points_.size() == 1 || p >= 1.0f || total <= 0.0f) {
        setter_((p <= 0.0f && total > 0.0f ? points_.front() : points_.back()) + offset);
        return;
    }
    if (p <= 0.0f) {
        setter_(points_.front() + offset);
        return;
    }
    // Looking progress up by distance keeps speed even across legs of unequal length. Linear legs
    // of 2 and 6 give lengths 0, 2, 8; p = 0.5 is distance 4, so i = 1, frac = 2/6, a third of the
    // way along the second leg.
    const float distance = p * total;
    size_t i = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), distance) - lengths_.begin());
    // If rounding brings the distance up to the total, upper_bound returns the end; the clamp
    // keeps i + 1 inside the table.
    i = std::clamp<size_t>(i, 1, lengths_.size() - 1) - 1;  // sample i .. i + 1 holds the distance
    const float span = lengths_[i + 1] - lengths_[i];
    const float frac = span > 0.0f ? (distance - lengths_[i]) / span : 0.0f;
    const size_t leg = i / static_cast<size_t>(samplesPerLeg_);
    const float t = (static_cast<float>(i % samplesPerLeg_) + frac) / static_cast<float>(samplesPerLeg_);
    setter_(PointOnLeg(leg, t) + offset);
}

}  // namespace engine::detail
