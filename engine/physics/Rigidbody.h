#pragma once
// A rigid body: puts the first collider of its own object under simulation (without one it does not
// move; colliders on child objects stay static colliders of their own). Dynamic bodies are moved by
// gravity, forces and contacts and write their pose back to the transform after each fixed step;
// kinematic ones move only when code moves them and push dynamic bodies out of the way.

#include <optional>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

namespace detail {
struct BodyRecord;
class PhysicsWorld;
struct PhysicsAccess;
}  // namespace detail

/// How AddForce applies its vector.
enum class ForceMode {
    Force,          ///< newtons, spread over the next fixed step (mass matters)
    Acceleration,   ///< m/s², spread over the next fixed step (mass ignored)
    Impulse,        ///< N·s, applied at once (mass matters)
    VelocityChange  ///< m/s, added at once (mass ignored)
};

/// Axes a body may not move along or turn about.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & static_cast<int>(RigidbodyConstraints::FreezeAll));
}

class Rigidbody final : public Component {
public:
    Rigidbody() = default;
    /// Copies the settings and velocity; the copy gets its own body.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    bool isKinematic() const { return isKinematic_; }
    void set_isKinematic(bool value);
    bool useGravity() const { return useGravity_; }
    void set_useGravity(bool value);
    /// Kilograms (default 1); values below 1e-7 are raised to it.
    float mass() const { return mass_; }
    void set_mass(float value);
    /// Linear drag per second: the velocity is scaled by 1 / (1 + drag * dt) each step.
    float drag() const { return drag_; }
    void set_drag(float value);
    /// Angular drag per second, as `drag` (default 0.05).
    float angularDrag() const { return angularDrag_; }
    void set_angularDrag(float value);
    RigidbodyConstraints constraints() const { return constraints_; }
    void set_constraints(RigidbodyConstraints value);
    /// All three rotation axes frozen.
    bool freezeRotation() const;
    void set_freezeRotation(bool value);

    /// World-space linear velocity in m/s. Components along frozen axes are dropped when set.
    Vector3 velocity() const;
    void set_velocity(Vector3 value);
    /// World-space angular velocity in radians per second.
    Vector3 angularVelocity() const;
    void set_angularVelocity(Vector3 value);

    /// Applies a force, acceleration, impulse or velocity change through the centre of mass.
    /// Ignored by kinematic bodies.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// Moves the body to `position` in the next fixed step: a kinematic body sweeps there and
    /// pushes what it meets; a dynamic one is placed there.
    void MovePosition(Vector3 position);
    /// Turns the body to `rotation` in the next fixed step, as MovePosition.
    void MoveRotation(Quaternion rotation);
    /// True while the simulation has put the body to sleep (it wakes when moved or pushed).
    bool IsSleeping() const;
    void WakeUp();

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    void ApplySettings();

    bool isKinematic_ = false;
    bool useGravity_ = true;
    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vector3 velocity_{};         // kept while there is no body
    Vector3 angularVelocity_{};  // kept while there is no body
    std::optional<Vector3> movePosition_;
    std::optional<Quaternion> moveRotation_;
    bool active_ = false;  // enabled on an active object
    detail::BodyRecord* record_ = nullptr;
    friend class detail::PhysicsWorld;
    friend struct detail::PhysicsAccess;
};

}  // namespace engine
