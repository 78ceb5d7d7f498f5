#pragma once
// A scene's own render settings (linear fog and ambient light), as a scene file states them: the
// component applies them to RenderSettings when its scene starts (Awake). One per scene.

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class SceneRenderSettings final : public Component {
public:
    bool fog = true;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    Color ambientLight{0.212f, 0.227f, 0.259f, 1};

    void Awake() override;
    /// Applies the values to RenderSettings now (linear fog).
    void Apply() const;
};

}  // namespace engine
