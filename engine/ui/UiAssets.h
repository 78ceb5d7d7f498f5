#pragma once
// Pictures and fonts for the UI: a sprite from decoded picture bytes, and the Font asset kind;
// Resources::Load<Font>("Fonts/Title") gives a font from a .ttf, .otf or .ttc.

#include <memory>
#include <span>
#include <string>

#include "engine/render/Sprite.h"

namespace engine {

/// Registers the Font asset kind (the engine's asset kind list calls it; sprites are render/SpriteAtlas's).
void RegisterUiAssetKinds();

/// A sprite over a whole picture decoded from `bytes` (checked as ImageDecode does; `name` is the
/// file name, extension included); null with `*error` set.
std::shared_ptr<Sprite> SpriteFromBytes(std::span<const uint8_t> bytes, const std::string& name,
                                        std::string* error = nullptr);

}  // namespace engine
