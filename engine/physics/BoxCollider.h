#pragma once
// A box-shaped collider, `size` and `center` in the object's local units (scaled by the transform).

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& other) = default;

    /// Centre of the box in the object's local space.
    Vector3 center() const { return center_; }
    void set_center(Vector3 value);
    /// Edge lengths in the object's local space (default 1, 1, 1).
    Vector3 size() const { return size_; }
    void set_size(Vector3 value);

private:
    detail::ColliderShape Shape() const override;

    Vector3 center_{};
    Vector3 size_{1, 1, 1};
};

}  // namespace engine
