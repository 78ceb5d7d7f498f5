#pragma once
// The physics world behind colliders, rigid bodies and Physics queries (Bullet underneath), and the
// engine subsystem that runs it once per fixed step:
//   1. transforms moved by code or tweens since the last step are pushed into the world,
//   2. pending MovePosition / MoveRotation calls are applied,
//   3. the world advances one fixed step,
//   4. dynamic bodies write their poses back to their transforms,
//   5. touching pairs are compared with the previous step's, and trigger enter/exit and collision
//      enter callbacks run on both objects' enabled behaviours, from that snapshot.
// Static colliders live apart from the simulated bodies, and only transforms moved since the last
// step are visited, so a large static level costs nothing per step.

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
class Collider;
}  // namespace engine

namespace engine::detail {

struct PhysicsAccess;

class PhysicsWorld final : public Subsystem {
public:
    static PhysicsWorld& Instance();

    /// A collider became enabled on an active object.
    void AddCollider(Collider* collider);
    /// A collider left (disabled, inactive, destroyed). Pairs it was part of are forgotten
    /// without exit callbacks.
    void RemoveCollider(Collider* collider);
    /// A collider's shape, trigger flag or material changed.
    void RebuildCollider(Collider* collider);
    /// A rigid body became active: its object's collider is simulated with it.
    void AttachRigidbody(Rigidbody* rb);
    /// A rigid body went away: its collider stays as a static one.
    void DetachRigidbody(Rigidbody* rb);
    /// Kinematic flag or mass changed: the body is rebuilt.
    void RebuildRigidbody(Rigidbody* rb);
    /// Gravity flag, drag, constraints changed: applied in place.
    void ApplyRigidbodySettings(Rigidbody* rb);
    /// The body's velocities, or the ones kept while the rigid body has no body. The setters and
    /// AddBodyForce act on dynamic bodies only.
    Vector3 BodyVelocity(const Rigidbody* rb) const;
    Vector3 BodyAngularVelocity(const Rigidbody* rb) const;
    void SetBodyVelocity(Rigidbody* rb, Vector3 v);
    void SetBodyAngularVelocity(Rigidbody* rb, Vector3 w);
    void AddBodyForce(Rigidbody* rb, Vector3 force, ForceMode mode);
    bool BodySleeping(const Rigidbody* rb) const;
    void WakeBody(Rigidbody* rb);

    Vector3 gravity() const { return gravity_; }
    void set_gravity(Vector3 g);
    bool queriesHitTriggers = false;

    bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit, int layerMask);
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask);
    void SyncTransforms();
    /// Static colliders made since the last call go into the broadphase, in one pass. Runs when a
    /// scene has loaded, at each sync and before each query.
    void CommitStatics();
    /// Makes the collision algorithms and contact manifolds of the pairs waiting for the first
    /// step, as that step would (runs when a scene has loaded): the load pays for them, not the
    /// first frames. Then reads what the first steps read, so that they find it in the caches.
    /// Changes no result.
    void PrepareContacts();

    void FixedStep(float dt) override;
    void Reset() override;

    /// Colliders in the world (tests and benchmarks read it).
    size_t colliderCount() const;
    /// Contact manifolds Bullet keeps, one per pair it has met (tests read it).
    size_t manifoldCount() const;

    struct Impl;  // the Bullet objects and the records; defined with the world's code

private:
    PhysicsWorld();
    ~PhysicsWorld() override;
    std::unique_ptr<Impl> impl_;
    friend struct PhysicsAccess;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
};

}  // namespace engine::detail
