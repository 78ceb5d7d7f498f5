// The engine library's asset kinds, registered on first use of the asset kinds. Kinds of other
// engine modules go here too (one Register call each), so they are linked in with the registry.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/AssetKinds.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TextAsset.h"
#include "engine/ui/UiAssets.h"

namespace engine {

namespace {
std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The resources put the file name before a loader's error; a parser that names its source already
// would say it twice.
void DropFileName(std::string* error, const std::string& fileName) {
    if (error && error->starts_with(fileName + ": ")) error->erase(0, fileName.size() + 2);
}

std::span<const uint8_t> Bytes(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// A picture's texture, its size read from the header now and its pixels decoded when first read: a
// headless run never reads the pixels of the UI kit's atlas, a window reads them when it first draws.
ImageDecodeResult DeferredPicture(const AssetData& data) {
    // The file name, extension and all, so that it must agree with the bytes.
    return DecodeImageDeferred(std::vector<uint8_t>(data.bytes.begin(), data.bytes.end()), LastPart(data.fileName));
}
}  // namespace

void RegisterEngineAssetKinds() {
    AssetKinds::Register<TextAsset>(
        "TextAsset", {".txt", ".json", ".bytes", ".csv", ".xml", ".html", ".htm", ".yaml", ".yml", ".md"},
        [](const AssetData& data, std::string*) {
            return std::make_unique<TextAsset>(LastPart(data.path), std::string(data.bytes));
        });

    // A clip from the resources folder keeps its file path, so that a sound device can stream it;
    // a bundle entry has no file and keeps its bytes.
    AssetKinds::Register<AudioClip>(
        "AudioClip", {".ogg", ".wav"}, [](const AssetData& data, std::string* error) -> std::unique_ptr<AudioClip> {
            AudioClipLoadResult r = data.diskPath.empty()
                                        ? AudioClip::LoadFromMemory(LastPart(data.path), Bytes(data.bytes))
                                        : AudioClip::Load(data.diskPath);
            if (!r.success) {
                if (error) *error = r.error;
                return nullptr;
            }
            auto clip = std::make_unique<AudioClip>(*r.clip);
            clip->set_name(LastPart(data.path));
            return clip;
        });

    AssetKinds::Register<Texture2D>("Texture2D", {".png", ".jpg", ".jpeg"},
                                    [](const AssetData& data, std::string* error) -> std::unique_ptr<Texture2D> {
                                        ImageDecodeResult r = DeferredPicture(data);
                                        if (!r.success) {
                                            if (error) *error = r.error;
                                            return nullptr;
                                        }
                                        // Moves the pixels (or what makes them); only the object's identity is new.
                                        auto texture = std::make_unique<Texture2D>(std::move(*r.texture));
                                        texture->set_name(LastPart(data.path));
                                        return texture;
                                    });

    // An atlas's texture and a sprite reference's atlas are looked up in the resources folder, where
    // the build puts the UI atlases; a bundle's copy of either would be a second texture anyway.
    AssetKinds::Register<SpriteAtlas>(
        "SpriteAtlas", {".atlas.json"}, [](const AssetData& data, std::string* error) -> std::unique_ptr<SpriteAtlas> {
            auto atlas = SpriteAtlas::Parse(
                data.bytes, data.fileName,
                [](const std::string& path, std::string* why) { return Resources::Load<Texture2D>(path, why); }, error);
            if (!atlas) DropFileName(error, data.fileName);
            else atlas->set_name(LastPart(data.path));
            return atlas;
        });

    // "UI/Kit/btn_primary" is a sprite of the atlas "UI/Kit" (its reference file); a picture file is a
    // sprite over its whole texture.
    AssetKinds::Register<Sprite>(
        "Sprite", {".sprite.json", ".png", ".jpg", ".jpeg"},
        [](const AssetData& data, std::string* error) -> std::unique_ptr<Sprite> {
            if (data.fileName.ends_with(".sprite.json")) {
                SpriteReference ref;
                if (!ParseSpriteReference(data.bytes, data.fileName, &ref, error)) {
                    DropFileName(error, data.fileName);
                    return nullptr;
                }
                std::string why;
                std::shared_ptr<SpriteAtlas> atlas = Resources::Load<SpriteAtlas>(ref.atlas, &why);
                if (!atlas) {
                    if (error) *error = "its atlas '" + ref.atlas + "' cannot be loaded: " + why;
                    return nullptr;
                }
                std::shared_ptr<Sprite> sprite = atlas->GetSprite(ref.sprite);
                if (!sprite) {
                    if (error) *error = "the atlas '" + ref.atlas + "' has no sprite '" + ref.sprite + "'";
                    return nullptr;
                }
                return sprite->Copy();
            }
            ImageDecodeResult r = DeferredPicture(data);
            if (!r.success) {
                if (error) *error = r.error;
                return nullptr;
            }
            r.texture->set_name(LastPart(data.path));
            auto sprite = Sprite::Create(r.texture)->Copy();
            sprite->set_name(LastPart(data.path));
            return sprite;
        });

    // Fonts (and the UI's own kinds) from the UI layer.
    RegisterUiAssetKinds();
}

}  // namespace engine
