#pragma once
// Surface properties of a collider: friction and bounce, and how two touching surfaces combine them.

namespace engine {

/// How the values of two touching colliders combine. When the two differ, the later one in this
/// list wins (Maximum over Multiply over Minimum over Average).
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

struct PhysicMaterial {
    /// Friction while sliding, usually 0..1. The solver uses one friction value, this one.
    float dynamicFriction = 0.6f;
    /// Friction at rest; kept for content, the solver does not tell it from dynamicFriction.
    float staticFriction = 0.6f;
    /// 0: no bounce, 1: no energy lost.
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};

}  // namespace engine
