// The engine library's asset kinds, registered on first use of the asset kinds. Kinds of other
// engine modules go here too (one Register call each), so they are linked in with the registry.

#include <cstdint>
#include <span>

#include "engine/audio/AudioClip.h"
#include "engine/render/ImageDecode.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/AssetKinds.h"
#include "engine/resources/TextAsset.h"
#include "engine/ui/UiAssets.h"

namespace engine {

namespace {
std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::span<const uint8_t> Bytes(std::string_view bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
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
                                        // The file name, extension and all, so that it must agree with the bytes.
                                        ImageDecodeResult r = DecodeImage(Bytes(data.bytes), LastPart(data.fileName));
                                        if (!r.success) {
                                            if (error) *error = r.error;
                                            return nullptr;
                                        }
                                        // Moves the pixels; only the object's identity is new.
                                        auto texture = std::make_unique<Texture2D>(std::move(*r.texture));
                                        texture->set_name(LastPart(data.path));
                                        return texture;
                                    });
    RegisterUiAssetKinds();
}

}  // namespace engine
