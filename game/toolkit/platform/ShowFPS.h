#pragma once
// A frame-rate read-out: put on any object of a scene, it limits the frame rate to TargetFrame and
// shows "FPS: " and the rate measured over each fpsMeasuringDelta seconds of game time, in orange at
// the top left of the screen (a label of its own on a canvas above every other).

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/reflect/ComponentRegistry.h"

namespace engine {
class Text;
}

namespace game {

class ShowFPS : public engine::MonoBehaviour {
public:
    /// Seconds of game time each measurement spans.
    float fpsMeasuringDelta = 2.0f;
    /// The frame rate the application is held to once the read-out is active.
    int TargetFrame = 30;

    void OnEnable() override;
    void Update() override;

    /// The last measured rate (0 until the first span has passed).
    float fps() const { return m_FPS; }
    /// The label's text: "FPS: " + the rate.
    std::string Label() const;

private:
    void MakeLabel();

    float timePassed = 0;
    int m_FrameCount = 0;
    float m_FPS = 0;
    bool started_ = false;
    engine::Ref<engine::Text> label_;
};

/// Registers the platform components (engine::ComponentRegistry::AddRegistrations(&game::RegisterPlatformComponents)).
void RegisterPlatformComponents(engine::ComponentRegistry& registry);

}  // namespace game
