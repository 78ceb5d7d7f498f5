#pragma once
// Plays the states of an AnimatorController on its object, one current state per layer, advanced
// once per frame by game time after the routines (before LateUpdate), as on the platform. There
// are no transitions: a state plays until another is played; its normalised time goes past 1.

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"

namespace engine {

/// A layer's current state, as of the call. A value: it does not follow later frames.
struct AnimatorStateInfo {
    /// The state's name ("" when the layer has no state).
    std::string name;
    /// "<layer name>.<state name>".
    std::string fullPath;
    /// Passes through the state so far: 0.5 is half way through the first, 2.25 a quarter into
    /// the third.
    float normalizedTime = 0.0f;
    /// Seconds of one pass at speed 1.
    float length = 0.0f;
    bool loop = false;
    /// The state's own speed multiplier.
    float speed = 1.0f;

    /// True for the state's name or its full path.
    bool IsName(std::string_view n) const { return !name.empty() && (n == name || n == fullPath); }
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };

class Animator final : public Behaviour {
public:
    /// Play's default time: a state that is already current keeps its time, another starts at 0.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    Animator() = default;
    /// A copy (Instantiate) shares the controller and starts from the default states.
    Animator(const Animator& other);
    ~Animator() override;

    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return controller_; }
    /// Sets the controller and puts every layer in its default state at time 0.
    void set_runtimeAnimatorController(std::shared_ptr<const AnimatorController> controller);

    /// Playback speed multiplier (0 holds every state where it is; default 1).
    float speed() const { return speed_; }
    void set_speed(float speed) { speed_ = speed; }
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void set_updateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }
    /// Off (the default): re-enabling the animator puts its layers back in their default states.
    bool keepAnimatorStateOnDisable() const { return keepStateOnDisable_; }
    void set_keepAnimatorStateOnDisable(bool keep) { keepStateOnDisable_ = keep; }
    /// The states of the first layer as "Name:length" or "Name:length:loop" (loop 0 or 1, default
    /// 1), as scene and template files write them. Setting a list gives the animator a new
    /// one-layer controller named after its object, starting in the first state; a malformed entry
    /// is logged and left out. Empty without a controller.
    std::vector<std::string> stateList() const;
    void set_stateList(const std::vector<std::string>& states);

    /// Makes `stateName` the current state of `layer` (-1: the first layer that has it; a full
    /// path "Layer.State" picks the layer by name) at `normalizedTime` (see kKeepTime). An unknown
    /// state or layer is logged and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    int layerCount() const { return controller_ ? static_cast<int>(controller_->layers.size()) : 0; }
    bool HasState(int layer, std::string_view stateName) const;
    /// Every layer back to its default state at time 0.
    void Rebind();
    /// Advances the states by `deltaSeconds` x speed (the frame loop calls this).
    void Update(float deltaSeconds);

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    struct LayerState {
        int state = -1;
        double time = 0.0;  // seconds into the state, at its own speed
    };
    const AnimatorStateDesc* StateOf(int layer) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<LayerState> layers_;
    float speed_ = 1.0f;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable_ = false;
    bool registered_ = false;
};

}  // namespace engine
