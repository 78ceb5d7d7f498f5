#include "engine/render/Light.h"

#include "engine/render/RenderSystem.h"

namespace engine {

Light::~Light() {
    if (registered_) RenderSystem::Instance().Remove(this);
}

void Light::InternalEnable() {
    if (!registered_) RenderSystem::Instance().Add(this);
    registered_ = true;
    Behaviour::InternalEnable();
}

void Light::InternalDisable() {
    if (registered_) RenderSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

}  // namespace engine
