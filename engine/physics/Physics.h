#pragma once
// Queries and global settings of the physics world. Queries see the world as of the last fixed step
// (or the last SyncTransforms); trigger colliders are not hit unless queriesHitTriggers is set.

#include <limits>
#include <vector>

#include "engine/math/Vector.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    /// Every layer but "Ignore Raycast".
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    /// m/s² applied to every dynamic body that uses gravity (default (0, -9.81, 0)).
    static Vector3 gravity();
    static void set_gravity(Vector3 value);
    /// Whether ray casts hit trigger colliders (default false).
    static bool queriesHitTriggers();
    static void set_queriesHitTriggers(bool value);

    /// Casts a ray from `origin` along `direction` (need not be unit length) up to `maxDistance`
    /// (an infinite distance is cut at 1e6) against colliders whose layer is in `layerMask`.
    /// Fills `hitInfo` with the nearest hit when given. A collider that contains the origin is not hit.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
                        RaycastHit* hitInfo = nullptr, int layerMask = DefaultRaycastLayers);
    /// Every collider along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = DefaultRaycastLayers);
    /// Pushes transforms moved by code since the last fixed step into the physics world now, so
    /// that queries see them before the next step.
    static void SyncTransforms();
};

}  // namespace engine
