#pragma once
// The physics world's entry for one collider in it: the Bullet object and shape, and what the world
// needs to keep the object and the collider's transform in step. Internal to engine/physics.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/physics/PhysicMaterial.h"

namespace engine {
class Collider;
class Rigidbody;
class Transform;
}  // namespace engine

namespace engine::detail {

/// Static: no rigid body (lives in the static world). Kinematic and Dynamic: with one.
enum class BodyKind : uint8_t { Static = 0, Kinematic = 1, Dynamic = 2 };

struct BodyRecord {
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    Rigidbody* rb = nullptr;
    uint64_t id = 0;  // the collider's instance id: the key of its contact pairs
    BodyKind kind = BodyKind::Static;
    bool trigger = false;
    bool movedKinematic = false;  // a MovePosition/MoveRotation was applied this step
    PhysicMaterial material;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody unless Static
    Vector3 builtScale{1, 1, 1};                // the lossy scale the shape was made for
    Vector3 offset{};                           // scaled collider centre, in the object's frame
    btVector3 lastOrigin{0, 0, 0};              // pose last exchanged with the transform
    btQuaternion lastRotation{0, 0, 0, 1};
    btVector3 preStepVelocity{0, 0, 0};
    size_t index = 0;                       // in the world's record list
    int moving = -1;                        // in the world's list of records with a rigid body
    int group = 0, mask = 0;                // broadphase filter of a static object
    int pending = -1;                       // in the world's list of static objects not in the broadphase yet
    BodyRecord* nextOnTransform = nullptr;  // the next record of a collider on the same transform

    btRigidBody* body() const { return kind == BodyKind::Static ? nullptr : static_cast<btRigidBody*>(object.get()); }
};

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace engine::detail
