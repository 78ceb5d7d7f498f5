#pragma once
// The result of a ray cast. Transient: its pointers are valid for the current frame only.

#include "engine/math/Vector.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    /// World-space point where the ray meets the surface.
    Vector3 point{};
    /// Unit surface normal at the point.
    Vector3 normal{};
    /// From the ray's origin to `point`, in world units.
    float distance = 0.0f;
    Collider* collider = nullptr;

    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

}  // namespace engine
