/*
 * Builds a drawable object for a built-in shape from the shared primitive mesh and the shared
 * default material, then lets an installed hook add a collider.
 */
#include "engine/render/Primitives.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
PrimitiveColliderHook gColliderHook = nullptr;
}

void SetPrimitiveColliderHook(PrimitiveColliderHook hook) { gColliderHook = hook; }

GameObject* CreatePrimitive(PrimitiveType type) {
    auto mesh = Mesh::GetPrimitive(type);
    GameObject* go = GameObject::Create(mesh->name());
    go->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
    go->AddComponent<MeshRenderer>()->set_sharedMaterial(RenderSystem::Instance().defaultMaterial());
    // Runs last, so the hook receives an object that already has its mesh and material.
    if (gColliderHook) gColliderHook(go, type);
    return go;
}

}  // namespace engine
