#pragma once
// Game objects of the built-in shapes, as the platform makes them: named after the shape, with a
// MeshFilter holding the shared primitive mesh and a MeshRenderer with the shared default material.

#include "engine/render/Mesh.h"

namespace engine {

class GameObject;

/// A new active root object of the active scene ("Cube", "Sphere", ...). A collider matching the
/// shape is added when the physics module has installed its hook (SetPrimitiveColliderHook).
GameObject* CreatePrimitive(PrimitiveType type);

/// Adds the collider of a new primitive; installed by the physics module so that rendering does
/// not depend on it. nullptr removes the hook.
using PrimitiveColliderHook = void (*)(GameObject* primitive, PrimitiveType type);
void SetPrimitiveColliderHook(PrimitiveColliderHook hook);

}  // namespace engine
