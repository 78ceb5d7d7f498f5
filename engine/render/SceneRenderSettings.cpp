/*
 * Copies a scene's fog and ambient values into the global RenderSettings on Awake, and registers
 * the fields by name. Apply takes the values as they stand, so a field changed later needs another
 * Apply call.
 */
#include "engine/render/SceneRenderSettings.h"

#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/RenderSettings.h"

namespace engine {

void SceneRenderSettings::Awake() { Apply(); }

void SceneRenderSettings::Apply() const {
    RenderSettings::set_fog(fog);
    // The mode is fixed because the start and end distances describe linear fog.
    RenderSettings::set_fogMode(FogMode::Linear);
    RenderSettings::set_fogColor(fogColor);
    RenderSettings::set_fogStartDistance(fogStartDistance);
    RenderSettings::set_fogEndDistance(fogEndDistance);
    RenderSettings::set_ambientLight(ambientLight);
}

CADENZO_COMPONENT(SceneRenderSettings, "SceneRenderSettings") {
    field("fog", &SceneRenderSettings::fog);
    field("fogColor", &SceneRenderSettings::fogColor);
    field("fogStartDistance", &SceneRenderSettings::fogStartDistance);
    field("fogEndDistance", &SceneRenderSettings::fogEndDistance);
    field("ambientLight", &SceneRenderSettings::ambientLight);
}

}  // namespace engine
