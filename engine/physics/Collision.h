#pragma once
// What OnCollisionEnter receives: the other collider and where the two touch. Transient: valid
// during the callback only, do not store it or its pointers.

#include <vector>

#include "engine/math/Vector.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    /// World-space point between the two surfaces.
    Vector3 point{};
    /// Unit normal pointing from the other collider towards this one.
    Vector3 normal{};
    /// Distance between the surfaces at the point; negative when they overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    /// The collider that was hit.
    Collider* collider = nullptr;
    /// The other collider's Rigidbody, or nullptr when it is static.
    Rigidbody* rigidbody = nullptr;
    /// The other body's velocity minus this one's, taken before the step that made the contact.
    Vector3 relativeVelocity{};
    std::vector<ContactPoint> contacts;

    GameObject* gameObject() const;
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(index); }
};

}  // namespace engine
