/*
 * Keeps a box's centre and edge lengths and packs them into a ColliderShape on request; each
 * setter stores its value before calling ShapeChanged(), because the rebuild must find the new
 * one.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/reflect/ComponentRegistry.h"

namespace engine {

void BoxCollider::set_center(Vector3 value) {
    // Exact comparison, so writing the same value back costs no rebuild.
    if (value.x == center_.x && value.y == center_.y && value.z == center_.z) return;
    center_ = value;
    ShapeChanged();
}

void BoxCollider::set_size(Vector3 value) {
    if (value.x == size_.x && value.y == size_.y && value.z == size_.z) return;
    size_ = value;
    ShapeChanged();
}

detail::ColliderShape BoxCollider::Shape() const {
    detail::ColliderShape s;
    s.kind = detail::ColliderShape::Kind::Box;
    s.center = center_;
    s.size = size_;
    return s;
}

CADENZO_COMPONENT(BoxCollider, "BoxCollider") {
    field("isTrigger", &BoxCollider::isTrigger, &BoxCollider::set_isTrigger);
    field("center", &BoxCollider::center, &BoxCollider::set_center);
    field("size", &BoxCollider::size, &BoxCollider::set_size);
}

}  // namespace engine
