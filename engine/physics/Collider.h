#pragma once
// The base of every collider: a shape on a game object that takes part in physics while the
// collider is enabled and its object active. Without a Rigidbody on the same object it is a static
// collider; a trigger collider reports overlaps (OnTriggerEnter/Exit) instead of colliding. Moving
// its transform (code, tweens, a moving parent) moves it at the next fixed step.

#include "engine/core/Behaviour.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicMaterial.h"

namespace engine {

class Rigidbody;

namespace detail {
struct BodyRecord;
class PhysicsWorld;
struct PhysicsAccess;

/// What a collider subclass hands the physics world: its shape in the object's local frame.
struct ColliderShape {
    enum class Kind { Box, Sphere };
    Kind kind = Kind::Box;
    Vector3 center{};
    Vector3 size{1, 1, 1};  // box
    float radius = 0.5f;    // sphere
};
}  // namespace detail

class Collider : public Behaviour {
public:
    ~Collider() override;

    /// A trigger reports overlaps and never pushes; ray casts do not see triggers.
    bool isTrigger() const { return isTrigger_; }
    void set_isTrigger(bool value);
    const PhysicMaterial& material() const { return material_; }
    void set_material(const PhysicMaterial& material);

    /// The Rigidbody on this collider's object, or nullptr for a static collider. Only the first
    /// collider of an object with a Rigidbody is simulated with it; further ones are left out of
    /// physics with an error in the log.
    Rigidbody* attachedRigidbody() const;
    /// The world-space box around the shape as the transform stands now; size zero at the
    /// object's position while the collider is not in the physics world (disabled, inactive).
    Bounds bounds() const;

protected:
    Collider() = default;
    /// Copies the settings; the copy joins the physics world on its own when enabled.
    Collider(const Collider& other);
    void InternalEnable() override;
    void InternalDisable() override;
    /// A subclass changed its shape: the physics world rebuilds this collider's body.
    void ShapeChanged();

private:
    virtual detail::ColliderShape Shape() const = 0;

    bool isTrigger_ = false;
    PhysicMaterial material_;
    detail::BodyRecord* record_ = nullptr;  // set while in the physics world
    friend class detail::PhysicsWorld;
    friend struct detail::PhysicsAccess;
};

}  // namespace engine
