// The engine library's component types, as the registry learns them on first use. Each engine
// component declares its fields with CADENZO_COMPONENT next to its class and is listed here once;
// the list is what keeps those registrations from being dropped when the engine is linked as a
// static library (see ComponentRegistry.h).

#include "engine/reflect/ComponentRegistry.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
    CADENZO_REGISTER_COMPONENT(registry, BoxCollider);
    CADENZO_REGISTER_COMPONENT(registry, SphereCollider);
    CADENZO_REGISTER_COMPONENT(registry, Rigidbody);
    CADENZO_REGISTER_COMPONENT(registry, MeshFilter);
    CADENZO_REGISTER_COMPONENT(registry, MeshRenderer);
    CADENZO_REGISTER_COMPONENT(registry, Camera);
    CADENZO_REGISTER_COMPONENT(registry, Light);
    CADENZO_REGISTER_COMPONENT(registry, ParticleSystem);
    CADENZO_REGISTER_COMPONENT(registry, AudioSource);
    CADENZO_REGISTER_COMPONENT(registry, AudioListener);
    CADENZO_REGISTER_COMPONENT(registry, Animator);
    CADENZO_REGISTER_COMPONENT(registry, SkeletonAnimation);
    CADENZO_REGISTER_COMPONENT(registry, VideoPlayer);
    CADENZO_REGISTER_COMPONENT(registry, SceneRenderSettings);
    CADENZO_REGISTER_COMPONENT(registry, RectTransform);
    CADENZO_REGISTER_COMPONENT(registry, Canvas);
    CADENZO_REGISTER_COMPONENT(registry, CanvasGroup);
    CADENZO_REGISTER_COMPONENT(registry, Mask);
    CADENZO_REGISTER_COMPONENT(registry, Image);
    CADENZO_REGISTER_COMPONENT(registry, Text);
    CADENZO_REGISTER_COMPONENT(registry, Button);
    CADENZO_REGISTER_COMPONENT(registry, Toggle);
    CADENZO_REGISTER_COMPONENT(registry, ScrollRect);
}

}  // namespace engine
