/*
 * Maintains the transform tree: local values are the source, and world values are a cache rebuilt
 * on demand. A setter changes a local value and marks the whole subtree dirty; a world getter
 * first refreshes its ancestors, then itself. The tree also carries ownership, since each game
 * object is held by its parent's child list or by its scene's root list. Reparenting therefore
 * moves the owning pointer from one list to another, then repairs the world pose and the active
 * state.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {

// The comparison is exact: setting an equal value leaves the caches and hasChanged alone, while
// the smallest difference counts as a move.
bool same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// An axis scaled to zero has no inverse; 0 stands in for it and keeps infinities out of the local
// values.
float safeDiv(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

Transform::ReparentHook reparentHook = nullptr;

}  // namespace

// Clears the slot in the moved list, which would otherwise keep a pointer to a dead transform.
Transform::~Transform() { Unlist(); }

std::vector<Transform*>& Transform::movedBodies() {
    // Never destroyed: scenes torn down during static destruction still unlist their transforms.
    static auto* list = new std::vector<Transform*>();
    return *list;
}

void Transform::MarkDirty() {
    dirty_ = true;
    hasChanged = true;
    // Only transforms with colliders are listed: the physics world then visits what moved, not
    // every collider, and a move elsewhere costs this test alone.
    if (bodies_ && movedSlot_ < 0) {
        std::vector<Transform*>& list = movedBodies();
        movedSlot_ = static_cast<int>(list.size());
        list.push_back(this);
    }
    // Descendants are marked even if this transform was dirty already, so their hasChanged is set
    // again. It also keeps the rule UpdateWorld relies on: below a dirty transform, everything is
    // dirty.
    for (auto& child : children_) child->transform_->MarkDirty();
}

void Transform::Unlist() {
    if (movedSlot_ < 0) return;
    // The slot is emptied, not erased: other transforms store their index in this list, and
    // erasing slot 2 would shift slot 3 under its owner. Readers of the list must skip null
    // entries.
    movedBodies()[static_cast<size_t>(movedSlot_)] = nullptr;
    movedSlot_ = -1;
}

void Transform::UpdateWorld() const {
    // A clean transform implies clean ancestors, because a change above would have marked this one
    // too.
    if (!dirty_) return;
    if (parent_) {
        parent_->UpdateWorld();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
        // Scale, then rotate, then move: under an unrotated parent at x = 10 with scale 2, local x
        // = 3 gives 10 + 2 * 3 = 16.
        worldPosition_ =
            parent_->worldPosition_ + parent_->worldRotation_ * Vector3::Scale(parent_->worldScale_, localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    dirty_ = false;
}

void Transform::set_localPosition(Vector3 v) {
    if (same(v, localPosition_)) return;
    localPosition_ = v;
    MarkDirty();
}

void Transform::set_localRotation(Quaternion q) {
    // Normalized before the comparison, since the stored rotation is normalized as well.
    q = q.normalized();
    if (same(q, localRotation_)) return;
    localRotation_ = q;
    MarkDirty();
}

void Transform::set_localScale(Vector3 v) {
    if (same(v, localScale_)) return;
    localScale_ = v;
    MarkDirty();
}

Vector3 Transform::position() const {
    UpdateWorld();
    return worldPosition_;
}

void Transform::set_position(Vector3 v) {
    if (!parent_) return set_localPosition(v);
    parent_->UpdateWorld();
    // Undoes the parent's steps in reverse order: move, rotation, then scale. World x = 16 under a
    // parent at 10 with scale 2 gives (16 - 10) / 2 = 3.
    Vector3 local = Quaternion::Inverse(parent_->worldRotation_) * (v - parent_->worldPosition_);
    Vector3 s = parent_->worldScale_;
    set_localPosition({safeDiv(local.x, s.x), safeDiv(local.y, s.y), safeDiv(local.z, s.z)});
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

void Transform::set_rotation(Quaternion q) {
    if (!parent_) return set_localRotation(q);
    // World rotation is parent * local, so the parent's inverse goes on the left.
    set_localRotation(Quaternion::Inverse(parent_->rotation()) * q);
}

Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    set_rotation(q);
    set_position(p);
}

void Transform::Translate(Vector3 v, Space space) {
    // Self space applies the rotation but not the scale, so the distance stays in world units.
    set_position(position() + (space == Space::Self ? rotation() * v : v));
}

void Transform::Rotate(Vector3 eulerDeg, Space space) {
    Quaternion r = Quaternion::Euler(eulerDeg);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, as below, about
        // the world's.
        set_localRotation(localRotation_ * r);
    } else {
        set_rotation(r * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float angleDeg, Space space) {
    if (space == Space::Self) {
        set_localRotation(localRotation_ * Quaternion::AngleAxis(angleDeg, axis));
    } else {
        set_rotation(Quaternion::AngleAxis(angleDeg, axis) * rotation());
    }
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 d = worldPosition - position();
    // Targets closer than about 1e-6 units give no usable direction, so the rotation is kept.
    if (d.sqrMagnitude() < 1e-12f) return;
    set_rotation(Quaternion::LookRotation(d, worldUp));
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    UpdateWorld();
    return worldPosition_ + worldRotation_ * Vector3::Scale(worldScale_, p);
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    UpdateWorld();
    Vector3 local = Quaternion::Inverse(worldRotation_) * (p - worldPosition_);
    return {safeDiv(local.x, worldScale_.x), safeDiv(local.y, worldScale_.y), safeDiv(local.z, worldScale_.z)};
}

Matrix4x4 Transform::localToWorldMatrix() const {
    UpdateWorld();
    return Matrix4x4::TRS(worldPosition_, worldRotation_, worldScale_);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError("Transform child out of bounds");
        return nullptr;
    }
    return children_[index]->transform_;
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : gameObject()->scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == gameObject()) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : gameObject()->scene_->roots_;
    int from = GetSiblingIndex();
    // Out-of-range indices are clamped: 99 in a list of 3 becomes 2.
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == index) return;
    std::unique_ptr<GameObject> self = std::move(list[from]);
    list.erase(list.begin() + from);
    // The index is the final position, counted after the removal: moving A from 0 to 2 in A B C D
    // leaves B C D, then B C A D.
    list.insert(list.begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : gameObject()->scene_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

bool Transform::IsChildOf(const Transform* other) const {
    // The walk starts at this transform, so it counts as a child of itself. SetParent relies on
    // that to refuse an object as its own parent.
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Walks one path segment per level, taking the first live child with that name. It does not
// backtrack: for "a/b", if the first "a" has no "b", a second "a" is not tried. An empty path
// returns null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : current->children_)
            if (!child->IsDestroyed() && child->name() == part) {
                next = child->transform_;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

// Searches depth first, testing a child before its descendants. This transform itself is not
// tested, and a destroyed child hides its whole subtree.
Transform* Transform::FindWithTag(std::string_view tag) const {
    for (auto& child : children_) {
        if (child->IsDestroyed()) continue;
        if (child->CompareTag(tag)) return child->transform_;
        if (Transform* t = child->transform_->FindWithTag(tag)) return t;
    }
    return nullptr;
}

void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->transform_->SetParent(nullptr, true);
}

// The caller receives ownership, so dropping the result frees the object. Its children stay
// attached and scene_ is unchanged, which AttachTo uses when there is no new parent.
std::unique_ptr<GameObject> Transform::DetachFromOwner() {
    GameObject* go = gameObject();
    auto& list = parent_ ? parent_->children_ : go->scene_->roots_;
    auto it =
        std::find_if(list.begin(), list.end(), [go](const std::unique_ptr<GameObject>& p) { return p.get() == go; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    return self;
}

void Transform::AttachTo(Transform* parent, std::unique_ptr<GameObject> self, int index) {
    GameObject* go = self.get();
    if (parent) {
        parent_ = parent;
        auto& list = parent->children_;
        // A negative or too large index appends.
        if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
        list.insert(list.begin() + index, std::move(self));
        Scene* scene = parent->gameObject()->scene_;
        // The whole subtree takes the parent's scene, as the parent may live in a different one.
        go->VisitHierarchy([&](GameObject* g) {
            g->scene_ = scene;
            return true;
        });
    } else {
        // Without a parent the object becomes a root of the scene it already belongs to.
        auto& list = go->scene_->roots_;
        if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
        list.insert(list.begin() + index, std::move(self));
    }
    MarkDirty();
}

void Transform::SetReparentHook(ReparentHook hook) { reparentHook = hook; }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    GameObject* go = gameObject();
    if (go->IsDestroyed()) return;
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError("SetParent: '" + go->name() + "' cannot become a child of its own descendant");
        return;
    }
    // The world pose must be read before DetachFromOwner clears parent_; afterwards it could no
    // longer be worked out from the old parent.
    Vector3 pos = position();
    Quaternion rot = rotation();
    Vector3 scale = lossyScale();
    std::unique_ptr<GameObject> self = DetachFromOwner();
    if (!self) return;
    AttachTo(newParent, std::move(self), -1);
    // The setters now convert against the new parent. When the flag is false the local values
    // stay, and the object moves with its new parent's space.
    if (worldPositionStays) {
        set_rotation(rot);
        set_position(pos);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // A world scale of 2 under a parent scaled by 4 becomes a local scale of 0.5.
        set_localScale({safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)});
    }
    // Runs once the new parent and pose are in place, but before any change of active state.
    if (reparentHook) reparentHook(this, worldPositionStays);
    bool parentActive = !newParent || newParent->gameObject()->activeInHierarchy();
    bool target = go->activeSelf() && parentActive;
    // Active state is passed down just when it differs: an active object moved under an inactive
    // parent gets false, and one moved between active parents is left alone.
    if (target != go->activeInHierarchy()) go->PropagateActive(target);
}

}  // namespace engine
