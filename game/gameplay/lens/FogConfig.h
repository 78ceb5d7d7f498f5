#pragma once
// Picks the fog shader's variant at start: with the scene depth ("DEPTH_ON") where the device can
// render a depth texture, without it ("DEPTH_OFF") where it cannot.

#include <functional>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace game {

class FogConfig : public engine::MonoBehaviour {
public:
    /// The camera that renders the depth; the main camera when not set.
    engine::Ref<engine::Camera> cam;

    /// Whether the device can render a depth texture. Both backends can (OpenGL 3.3 and the
    /// headless renderer); tests replace it to take the other branch. Main thread only.
    static inline std::function<bool()> depthTextureSupported = [] { return true; };

    void Start() override;
};

}  // namespace game
