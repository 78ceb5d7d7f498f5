/*
 * Keeps a light known to RenderSystem for as long as it is enabled, and lets its type be read and
 * written by name. The registered_ flag ties the enable, disable and destruction paths together,
 * so each Add is matched by one Remove. A copied light starts unregistered, because the copy
 * constructor leaves that flag out.
 */
#include "engine/render/Light.h"

#include <array>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// Read in both directions; a type with no row here is written as its number, which set_typeName
// rejects.
constexpr std::array<std::pair<const char*, LightType>, 3> kLightTypeNames{{
    {"Spot", LightType::Spot},
    {"Directional", LightType::Directional},
    {"Point", LightType::Point},
}};
}  // namespace

// RenderSystem was handed a raw pointer, so it must be withdrawn before the object goes.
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

std::string Light::typeName() const {
    for (const auto& [name, type] : kLightTypeNames)
        if (type == type_) return name;
    return std::to_string(static_cast<int>(type_));
}

void Light::set_typeName(const std::string& name) {
    for (const auto& [n, type] : kLightTypeNames) {
        if (name == n) {
            type_ = type;
            return;
        }
    }
    // Matching is exact, so "spot" ends up here and type_ keeps its value.
    Debug::LogError("Light of '" + this->name() + "': unknown light type '" + name +
                    "' (expected Spot, Directional or Point)");
}

CADENZO_COMPONENT(Light, "Light") {
    field("type", &Light::typeName, &Light::set_typeName);
    field("color", &Light::color, &Light::set_color);
    field("intensity", &Light::intensity, &Light::set_intensity);
    field("range", &Light::range, &Light::set_range);
    field("spotAngle", &Light::spotAngle, &Light::set_spotAngle);
    field("shadows", &Light::shadows, &Light::set_shadows);
    field("shadowStrength", &Light::shadowStrength, &Light::set_shadowStrength);
    field("shadowDistance", &Light::shadowDistance, &Light::set_shadowDistance);
}

}  // namespace engine
