#pragma once
// Position, rotation and scale of a game object, local to its parent, and the parent/children tree
// in sibling order. The transform owns its children's game objects. World values are cached and
// recomputed lazily after a change anywhere above.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"

namespace engine {

namespace detail {
struct BodyRecord;
class PhysicsWorld;
struct PhysicsAccess;
}  // namespace detail

enum class Space { World, Self };

class Transform final : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    void set_localPosition(Vector3 v);
    Quaternion localRotation() const { return localRotation_; }
    void set_localRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void set_localScale(Vector3 v);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void set_localEulerAngles(Vector3 deg) { set_localRotation(Quaternion::Euler(deg)); }

    Vector3 position() const;
    void set_position(Vector3 v);
    Quaternion rotation() const;
    void set_rotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void set_eulerAngles(Vector3 deg) { set_rotation(Quaternion::Euler(deg)); }
    /// World scale without shear (product of the scales up the tree).
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void set_forward(Vector3 f) { set_rotation(Quaternion::LookRotation(f)); }

    void Translate(Vector3 v, Space space = Space::Self);
    void Rotate(Vector3 eulerDeg, Space space = Space::Self);
    void Rotate(Vector3 axis, float angleDeg, Space space = Space::Self);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Matrix4x4 localToWorldMatrix() const;

    Transform* parent() const { return parent_; }
    /// Moves this object under `parent` (nullptr: a root of its scene), at the end of the children.
    /// With `worldPositionStays` the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;
    /// A descendant by name or by path of names ("Panel/Button"), direct children first.
    Transform* Find(std::string_view path) const;
    /// The first descendant (any depth, parents first) whose object has this tag.
    Transform* FindWithTag(std::string_view tag) const;
    void DetachChildren();

    /// Told after a transform moved to another parent, with how it moved (the UI layer measures a
    /// rect's anchored position anew when the world position stayed). One hook for the process.
    using ReparentHook = void (*)(Transform* moved, bool worldPositionStays);
    static void SetReparentHook(ReparentHook hook);

    /// Set whenever this transform or one above it changes; cleared by whoever consumes it
    /// (the physics sync clears it for colliders).
    bool hasChanged = true;

private:
    /// Transforms that carry colliders, listed when they or one above them changed since the physics
    /// world last took the list in; an entry is null once its transform left physics or went away.
    static std::vector<Transform*>& movedBodies();
    void MarkDirty();
    void Unlist();
    void UpdateWorld() const;
    std::unique_ptr<GameObject> DetachFromOwner();
    void AttachTo(Transform* parent, std::unique_ptr<GameObject> self, int index);

    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;

    mutable Vector3 worldPosition_{};
    mutable Quaternion worldRotation_{};
    mutable Vector3 worldScale_{1, 1, 1};
    mutable bool dirty_ = true;
    // The physics world's records of the colliders on this object (chained through the records), and
    // this transform's entry in movedBodies(), -1 when not listed.
    detail::BodyRecord* bodies_ = nullptr;
    int movedSlot_ = -1;

    friend class GameObject;
    friend class Scene;
    friend class SceneManager;
    friend class Instantiator;
    friend class Object;
    friend class Engine;
    friend class detail::PhysicsWorld;
    friend struct detail::PhysicsAccess;
};

}  // namespace engine
