/*
 * Connects the image decoder and the font loader to the UI, handing a decoding failure back as
 * null plus an optional message.
 */
#include "engine/ui/UiAssets.h"

#include "engine/render/ImageDecode.h"
#include "engine/resources/AssetKinds.h"
#include "engine/ui/Font.h"

namespace engine {

std::shared_ptr<Sprite> SpriteFromBytes(std::span<const uint8_t> bytes, const std::string& name, std::string* error) {
    ImageDecodeResult r = DecodeImage(bytes, name);
    if (!r.success) {
        if (error) *error = r.error;
        return nullptr;
    }
    return Sprite::Create(std::move(r.texture));
}

void RegisterUiAssetKinds() {
    AssetKinds::Register<Font>(
        "Font", {".ttf", ".otf", ".ttc"}, [](const AssetData& data, std::string* error) -> std::unique_ptr<Font> {
            // Without a slash, rfind gives npos and adding 1 wraps to 0, keeping the whole path;
            // "Fonts/Title.ttf" gives "Title.ttf".
            return Font::FromMemory(std::string(data.bytes), data.path.substr(data.path.rfind('/') + 1), 0, error);
        });
}

}  // namespace engine
