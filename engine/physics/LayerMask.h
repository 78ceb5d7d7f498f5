#pragma once
// Layer numbers (0..31, GameObject::layer) and masks of layers, with the engine's built-in layer
// names: "Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5.

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    /// One bit per layer.
    int value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(int mask) : value(mask) {}
    constexpr operator int() const { return value; }

    /// The layer with this name, or -1.
    static int NameToLayer(std::string_view name);
    /// The name of a layer, or "" for an unnamed or out-of-range one.
    static std::string LayerToName(int layer);
    /// The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> layerNames);
};

}  // namespace engine
