#pragma once
// Tween shortcuts for transforms: position, rotation, scale, jumps and paths, in world or local
// space. Each makes the transform the tween's target and captures its start value when the tween
// starts (after any delay). The end value is absolute unless the tween is SetRelative.

#include <vector>

#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace engine {

/// How a rotation tween reaches its end.
enum class RotateMode {
    Fast,           ///< the shortest way to the end rotation (never more than 180 degrees)
    FastBeyond360,  ///< Euler angles from their start values to the given ones: (0, 720, 0) turns twice
    WorldAxisAdd,   ///< turns by the given Euler angles about the world axes, on top of the start
    LocalAxisAdd,   ///< turns by the given Euler angles about the object's own axes
};

/// The curve through the waypoints of a path tween.
enum class PathType {
    Linear,      ///< straight lines between the points
    CatmullRom,  ///< a smooth curve through every point
};

/// The space the path is followed in (the object keeps its own rotation).
enum class PathMode { Full3D };

TweenPtr DOMove(Transform* transform, Vector3 endValue, float duration);
TweenPtr DOMoveX(Transform* transform, float endValue, float duration);
TweenPtr DOMoveY(Transform* transform, float endValue, float duration);
TweenPtr DOMoveZ(Transform* transform, float endValue, float duration);
TweenPtr DOLocalMove(Transform* transform, Vector3 endValue, float duration);
TweenPtr DOLocalMoveX(Transform* transform, float endValue, float duration);
TweenPtr DOLocalMoveY(Transform* transform, float endValue, float duration);
TweenPtr DOLocalMoveZ(Transform* transform, float endValue, float duration);

/// World rotation to the Euler angles `endValue` (degrees).
TweenPtr DORotate(Transform* transform, Vector3 endValue, float duration, RotateMode mode = RotateMode::Fast);
/// Local rotation to the Euler angles `endValue` (degrees).
TweenPtr DOLocalRotate(Transform* transform, Vector3 endValue, float duration, RotateMode mode = RotateMode::Fast);
/// World rotation to `endValue`, the shortest way.
TweenPtr DORotateQuaternion(Transform* transform, Quaternion endValue, float duration);
TweenPtr DOLocalRotateQuaternion(Transform* transform, Quaternion endValue, float duration);

/// Local scale.
TweenPtr DOScale(Transform* transform, Vector3 endValue, float duration);
/// Local scale to (endValue, endValue, endValue).
TweenPtr DOScale(Transform* transform, float endValue, float duration);
TweenPtr DOScaleX(Transform* transform, float endValue, float duration);
TweenPtr DOScaleY(Transform* transform, float endValue, float duration);
TweenPtr DOScaleZ(Transform* transform, float endValue, float duration);

/// World position to `endValue` in `numJumps` hops of height `jumpPower` above the straight line
/// from the start; the ease applies to the time of the whole jump.
TweenPtr DOJump(Transform* transform, Vector3 endValue, float jumpPower, int numJumps, float duration);
TweenPtr DOLocalJump(Transform* transform, Vector3 endValue, float jumpPower, int numJumps, float duration);

/// World position along a path from the start position through `waypoints`, at constant speed
/// (the ease applies to the distance covered); ends on the last waypoint. `resolution` is the
/// number of samples per leg used to measure a curved path.
TweenPtr DOPath(Transform* transform, std::vector<Vector3> waypoints, float duration,
                PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D, int resolution = 10);
TweenPtr DOLocalPath(Transform* transform, std::vector<Vector3> waypoints, float duration,
                     PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D, int resolution = 10);

}  // namespace engine
