#pragma once
// Pictures and fonts for the UI as assets: Resources::Load<Sprite>("UI/Icons/Play") gives a sprite
// over a whole PNG or JPEG, Resources::Load<Font>("Fonts/Title") a font from a .ttf, .otf or .ttc.

#include <memory>
#include <span>
#include <string>

#include "engine/render/Sprite.h"

namespace engine {

/// Registers the Sprite and Font asset kinds (the engine's asset kind list calls it).
void RegisterUiAssetKinds();

/// A sprite over a whole picture decoded from `bytes` (checked as ImageDecode does; `name` is the
/// file name, extension included); null with `*error` set.
std::shared_ptr<Sprite> SpriteFromBytes(std::span<const uint8_t> bytes, const std::string& name,
                                        std::string* error = nullptr);

}  // namespace engine
