/*
 * Translates between layer names and numbers through one table in which the index is the layer
 * number.
 */
#include "engine/physics/LayerMask.h"

#include <array>

namespace engine {
namespace {

constexpr std::array<std::string_view, 32> kNames = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Array elements without an initializer are empty views, which an empty name would otherwise
    // match.
    if (name.empty()) return -1;
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= static_cast<int>(kNames.size())) return {};
    return std::string(kNames[layer]);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> layerNames) {
    // "Water" and "UI" give 16 | 32 = 48.
    int mask = 0;
    for (std::string_view name : layerNames)
        if (int layer = NameToLayer(name); layer >= 0) mask |= 1 << layer;
    return mask;
}

}  // namespace engine
