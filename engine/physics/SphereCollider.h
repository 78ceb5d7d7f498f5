#pragma once
// A sphere-shaped collider; the radius scales with the largest axis of the object's scale.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider& other) = default;

    /// Centre of the sphere in the object's local space.
    Vector3 center() const { return center_; }
    void set_center(Vector3 value);
    /// Radius in the object's local units (default 0.5).
    float radius() const { return radius_; }
    void set_radius(float value);

private:
    detail::ColliderShape Shape() const override;

    Vector3 center_{};
    float radius_ = 0.5f;
};

}  // namespace engine
