/*
 * Holds a body's settings and passes changes on to the physics world. Enabling attaches the
 * component and disabling or destruction detaches it; record_ tells whether a simulated body
 * exists. A change of kinematic state, or of mass on a dynamic body, rebuilds the body, while
 * gravity use, drag and constraints are applied to it as settings. Forces and moves take one path
 * with a body and a simpler one without. Setters write the member before calling the world, which
 * receives only the component pointer for settings.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/detail/PhysicsWorld.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {
namespace {

detail::PhysicsWorld& world() { return detail::PhysicsWorld::Instance(); }

}  // namespace

// Velocities are read through the accessors, which ask the physics world, instead of from the
// other object's stored members. The body record and any recorded move targets are not copied.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      isKinematic_(other.isKinematic_),
      useGravity_(other.useGravity_),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      constraints_(other.constraints_),
      velocity_(other.velocity()),
      angularVelocity_(other.angularVelocity()) {}

Rigidbody::~Rigidbody() {
    // Objects torn down with their scene skip OnDisable; the collider stays behind as static.
    if (record_) world().DetachRigidbody(this);
}

void Rigidbody::InternalEnable() {
    Component::InternalEnable();
    // Skipped when the component is already destroyed once the base call returns.
    if (!IsDestroyed()) world().AttachRigidbody(this);
}

void Rigidbody::InternalDisable() {
    world().DetachRigidbody(this);
    Component::InternalDisable();
}

void Rigidbody::set_isKinematic(bool value) {
    if (isKinematic_ == value) return;
    isKinematic_ = value;
    world().RebuildRigidbody(this);
}

void Rigidbody::set_useGravity(bool value) {
    if (useGravity_ == value) return;
    useGravity_ = value;
    world().ApplyRigidbodySettings(this);
}

void Rigidbody::set_mass(float value) {
    // Zero and negative masses become 1e-7, so AddForce does not divide an impulse by zero. The
    // clamp comes before the comparison, so setting 0 twice rebuilds at most once.
    value = std::max(value, 1e-7f);
    if (mass_ == value) return;
    mass_ = value;
    // A kinematic body only stores the mass; set_isKinematic(false) rebuilds the body later.
    if (!isKinematic_) world().RebuildRigidbody(this);
}

void Rigidbody::set_drag(float value) {
    drag_ = std::max(value, 0.0f);
    world().ApplyRigidbodySettings(this);
}

void Rigidbody::set_angularDrag(float value) {
    angularDrag_ = std::max(value, 0.0f);
    world().ApplyRigidbodySettings(this);
}

void Rigidbody::set_constraints(RigidbodyConstraints value) {
    constraints_ = value;
    world().ApplyRigidbodySettings(this);
}

bool Rigidbody::freezeRotation() const {
    // Compared with the whole mask, so a partly set one does not count as frozen.
    return (constraints_ & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation;
}

void Rigidbody::set_freezeRotation(bool value) {
    // Changes the rotation bits alone and keeps the other constraints.
    set_constraints(value ? constraints_ | RigidbodyConstraints::FreezeRotation
                          : constraints_ & ~RigidbodyConstraints::FreezeRotation);
}

namespace {
Vector3 Masked(Vector3 v, RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y,
               RigidbodyConstraints z) {
    // An axis keeps its value only when its freeze bit is clear: (1, 2, 3) with Y frozen becomes
    // (1, 0, 3).
    auto keep = [c](RigidbodyConstraints bit) { return (c & bit) == RigidbodyConstraints::None; };
    return {keep(x) ? v.x : 0.0f, keep(y) ? v.y : 0.0f, keep(z) ? v.z : 0.0f};
}
Vector3 MaskLinear(Vector3 v, RigidbodyConstraints c) {
    return Masked(v, c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                  RigidbodyConstraints::FreezePositionZ);
}
Vector3 MaskAngular(Vector3 v, RigidbodyConstraints c) {
    return Masked(v, c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                  RigidbodyConstraints::FreezeRotationZ);
}
}  // namespace

Vector3 Rigidbody::velocity() const { return world().BodyVelocity(this); }

void Rigidbody::set_velocity(Vector3 value) {
    velocity_ = MaskLinear(value, constraints_);
    world().SetBodyVelocity(this, value);
}

Vector3 Rigidbody::angularVelocity() const { return world().BodyAngularVelocity(this); }

void Rigidbody::set_angularVelocity(Vector3 value) {
    angularVelocity_ = MaskAngular(value, constraints_);
    world().SetBodyAngularVelocity(this, value);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    // Comes before both paths, so a kinematic body ignores forces whether or not it has a record.
    if (isKinematic_) return;
    if (record_) {
        world().AddBodyForce(this, force, mode);
        return;
    }
    // Without a body there is no step to spread a force over; changes of velocity still count.
    if (mode == ForceMode::VelocityChange) velocity_ += MaskLinear(force, constraints_);
    // An impulse changes velocity by its size over the mass: 10 on a mass of 2 adds 5.
    if (mode == ForceMode::Impulse) velocity_ += MaskLinear(force / mass_, constraints_);
}

void Rigidbody::MovePosition(Vector3 position) {
    if (record_) {
        // With a body the target is only recorded and the transform is not touched here; a second
        // call replaces the first. Without one the transform moves at once.
        movePosition_ = position;
    } else if (Transform* t = transform()) {
        t->set_position(position);
    }
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (record_) {
        // Recorded apart from the position target, so either can be set without the other.
        moveRotation_ = rotation;
    } else if (Transform* t = transform()) {
        t->set_rotation(rotation);
    }
}

bool Rigidbody::IsSleeping() const { return world().BodySleeping(this); }
void Rigidbody::WakeUp() { world().WakeBody(this); }

// Fields are registered with their setters, so a value written through them gets the same clamps
// and world updates as one set from code. Velocities are not registered.
CADENZO_COMPONENT(Rigidbody, "Rigidbody") {
    field("isKinematic", &Rigidbody::isKinematic, &Rigidbody::set_isKinematic);
    field("useGravity", &Rigidbody::useGravity, &Rigidbody::set_useGravity);
    field("mass", &Rigidbody::mass, &Rigidbody::set_mass);
    field("drag", &Rigidbody::drag, &Rigidbody::set_drag);
    field("angularDrag", &Rigidbody::angularDrag, &Rigidbody::set_angularDrag);
    field("constraints", &Rigidbody::constraints, &Rigidbody::set_constraints);
}

}  // namespace engine
