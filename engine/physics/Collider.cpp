/*
 * Ties a collider's enabled state to its place in the physics world and works out its world-space
 * bounds. Enabling adds it, disabling or destruction removes it, and record_ is set in between;
 * ShapeChanged(), attachedRigidbody() and bounds() branch on that pointer. The setters store first
 * and rebuild second.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BodyRecord.h"
#include "engine/physics/detail/PhysicsWorld.h"

namespace engine {

// record_ is left out of the copy, so two colliders never share one body record.
Collider::Collider(const Collider& other)
    : Behaviour(other), isTrigger_(other.isTrigger_), material_(other.material_) {}

Collider::~Collider() {
    // Objects torn down with their scene skip OnDisable; leave the world here then.
    if (record_) detail::PhysicsWorld::Instance().RemoveCollider(this);
}

void Collider::InternalEnable() {
    Behaviour::InternalEnable();
    // Tested after the base call, so a collider that is destroyed or inactive by then stays out of
    // the world.
    if (!IsDestroyed() && isActiveAndEnabled()) detail::PhysicsWorld::Instance().AddCollider(this);
}

void Collider::InternalDisable() {
    detail::PhysicsWorld::Instance().RemoveCollider(this);
    Behaviour::InternalDisable();
}

void Collider::set_isTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    ShapeChanged();
}

void Collider::set_material(const PhysicMaterial& material) {
    material_ = material;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    // Outside the world the stored settings are enough.
    if (record_) detail::PhysicsWorld::Instance().RebuildCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (record_) return record_->rb;
    return gameObject() ? gameObject()->GetComponent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
    Transform* t = transform();
    if (!record_ || !t) return Bounds(t ? t->position() : Vector3::zero(), Vector3::zero());
    const detail::ColliderShape s = Shape();
    const Vector3 scale = t->lossyScale();
    const Quaternion q = t->rotation();
    // The local centre is scaled first, then rotated, then moved.
    const Vector3 center = t->position() + q * Vector3::Scale(s.center, scale);
    const Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    if (s.kind == detail::ColliderShape::Kind::Sphere) {
        // The largest axis scale sets the radius: 0.5 under scale (1, -3, 2) gives 1.5, so the box
        // is 3 wide on each axis.
        const float r = std::fabs(s.radius) * std::max({a.x, a.y, a.z});
        return Bounds(center, Vector3(r, r, r) * 2.0f);
    }
    // The world box around a turned box: each local half-axis contributes its absolute extent.
    const Vector3 size{std::fabs(s.size.x), std::fabs(s.size.y), std::fabs(s.size.z)};
    const Vector3 half = Vector3::Scale(size, a) * 0.5f;
    // Half-extents (2, 1, 1) turned 90 degrees about z give axes (0, 2, 0), (-1, 0, 0) and (0, 0,
    // 1), and so extents (1, 2, 1).
    const Vector3 ax = q * Vector3(half.x, 0, 0), ay = q * Vector3(0, half.y, 0), az = q * Vector3(0, 0, half.z);
    Bounds b;
    b.center = center;
    b.extents = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
                 std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                 std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    return b;
}

GameObject* Collision::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* Collision::transform() const { return collider ? collider->transform() : nullptr; }

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

}  // namespace engine
