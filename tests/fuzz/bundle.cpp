// Asset bundle bytes (a download): opened or refused; when opened, every entry is loaded as each
// asset kind its name allows and every scene is built, then the bundle is unloaded with all of it.
// Headless.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetKinds.h"
#include "engine/scene/SceneLoader.h"

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetConsoleEnabled(false);
    engine::Engine::Instance().Reset();
    engine::SceneLoader::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(std::span<const uint8_t>(data, size));
    if (bundle) {
        for (const std::string& entry : bundle->GetAllAssetNames()) {
            if (endsWith(entry, ".template.json")) bundle->LoadAsset<engine::GameObject>(entry);
            for (const engine::AssetKind* kind : engine::AssetKinds::all())
                for (const std::string& ext : kind->extensions)
                    if (endsWith(entry, ext)) bundle->LoadAssetOfType(kind->type, entry);
        }
        for (std::string scene : bundle->GetAllScenePaths()) {
            // "scenes/Minuet.scene.json" -> "Minuet"
            scene = scene.substr(scene.rfind('/') + 1);
            engine::SceneManager::LoadScene(scene.substr(0, scene.size() - std::string(".scene.json").size()));
        }
        bundle->Unload(true);
    }
    engine::Engine::Instance().Reset();
    engine::SceneLoader::Install();
    return 0;
}
