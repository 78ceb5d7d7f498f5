/*
 * Forwards the static Physics calls to the one PhysicsWorld instance and keeps no state of its
 * own, so settings and queries act on the same world that colliders and rigidbodies join.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/detail/PhysicsWorld.h"

namespace engine {
namespace {
detail::PhysicsWorld& world() { return detail::PhysicsWorld::Instance(); }
}  // namespace

Vector3 Physics::gravity() { return world().gravity(); }
void Physics::set_gravity(Vector3 value) { world().set_gravity(value); }
// This flag is a plain field of the world, while gravity goes through accessor functions.
bool Physics::queriesHitTriggers() { return world().queriesHitTriggers; }
void Physics::set_queriesHitTriggers(bool value) { world().queriesHitTriggers = value; }

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hitInfo, int layerMask) {
    return world().Raycast(origin, direction, maxDistance, hitInfo, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    return world().RaycastAll(origin, direction, maxDistance, layerMask);
}

void Physics::SyncTransforms() { world().SyncTransforms(); }

}  // namespace engine
