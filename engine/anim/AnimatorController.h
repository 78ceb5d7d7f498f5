#pragma once
// The data an Animator plays: layers of named states, each with a length and a loop flag.
// A plain description, filled in code or from a content file; shared (read-only) by every
// animator that uses it.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnimatorStateDesc {
    std::string name;
    /// Seconds of one pass through the state at speed 1.
    float length = 1.0f;
    /// Informational for the pose: the state's normalised time keeps growing past 1 either way
    /// (its whole part counts the passes), as on the platform.
    bool loop = false;
    /// Multiplies the animator's speed while this state plays.
    float speed = 1.0f;
};

struct AnimatorLayerDesc {
    std::string name = "Base Layer";
    std::vector<AnimatorStateDesc> states;
    /// The state the layer starts in; empty: the first state.
    std::string defaultState;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorLayerDesc> layers;

    /// One layer ("Base Layer") with these states.
    static AnimatorController SingleLayer(std::vector<AnimatorStateDesc> states, std::string defaultState = {}) {
        AnimatorController c;
        c.layers.push_back(AnimatorLayerDesc{"Base Layer", std::move(states), std::move(defaultState)});
        return c;
    }

    /// Index of the state named `name` in layer `layer`, or -1.
    int FindState(int layer, std::string_view name) const {
        if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
        const auto& states = layers[static_cast<size_t>(layer)].states;
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i].name == name) return static_cast<int>(i);
        return -1;
    }
    /// Index of the layer's starting state, or -1 for a layer without states.
    int DefaultState(int layer) const {
        if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
        const auto& l = layers[static_cast<size_t>(layer)];
        if (l.states.empty()) return -1;
        const int i = l.defaultState.empty() ? 0 : FindState(layer, l.defaultState);
        return i < 0 ? 0 : i;
    }
};

}  // namespace engine
