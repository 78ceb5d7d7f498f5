/*
 * Switches two global shader keywords as an opposite pair, so the variant chosen here replaces one
 * left on earlier, and requests the depth texture from the camera if supported.
 */
#include "game/gameplay/lens/FogConfig.h"

#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Shader.h"

namespace game {

void FogConfig::Start() {
    if (!cam) cam = engine::Ref<engine::Camera>(engine::Camera::main());
    const bool depth = depthTextureSupported && depthTextureSupported();
    if (!depth) {
        engine::Shader::EnableKeyword("DEPTH_OFF");
        engine::Shader::DisableKeyword("DEPTH_ON");
        return;
    }
    engine::Shader::EnableKeyword("DEPTH_ON");
    engine::Shader::DisableKeyword("DEPTH_OFF");
    // Added with OR, so that modes already set on the camera stay.
    if (cam) cam->set_depthTextureMode(cam->depthTextureMode() | engine::DepthTextureMode::Depth);
}

CADENZO_COMPONENT(FogConfig, "FogConfig") { field("cam", &FogConfig::cam); }

}  // namespace game
