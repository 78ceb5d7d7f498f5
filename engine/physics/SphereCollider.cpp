/*
 * Keeps a sphere's centre and radius in local units, reports changed values through ShapeChanged,
 * and describes them in Shape, which PhysicsWorld reads each time it builds the collider's record.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/reflect/ComponentRegistry.h"

namespace engine {

void SphereCollider::set_center(Vector3 value) {
    if (value.x == center_.x && value.y == center_.y && value.z == center_.z) return;
    center_ = value;
    ShapeChanged();
}

void SphereCollider::set_radius(float value) {
    if (value == radius_) return;
    radius_ = value;
    ShapeChanged();
}

detail::ColliderShape SphereCollider::Shape() const {
    detail::ColliderShape s;
    s.kind = detail::ColliderShape::Kind::Sphere;
    s.center = center_;
    // Unscaled: MakeShape multiplies its absolute value by the largest scale axis, so 0.5 at scale
    // (1, 2, 3) gives 1.5.
    s.radius = radius_;
    return s;
}

CADENZO_COMPONENT(SphereCollider, "SphereCollider") {
    field("isTrigger", &SphereCollider::isTrigger, &SphereCollider::set_isTrigger);
    field("center", &SphereCollider::center, &SphereCollider::set_center);
    field("radius", &SphereCollider::radius, &SphereCollider::set_radius);
}

}  // namespace engine
