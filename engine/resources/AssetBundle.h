#pragma once
// A bundle of scene and asset files in one zip archive, loaded from bytes (a downloaded file) or
// from a file. The archive holds "AssetBundleManifest.json" ({"name": "minuet", "version": 1}) and
// the files under their paths: scenes are the "*.scene.json" entries (a scene's name is its file
// name without that suffix), templates "*.template.json", other assets by their kinds' extensions.
// While loaded, its scenes can be loaded by name through the scene manager. Two bundles with the
// same name cannot be loaded at once. `tools/bundler` packs a folder into one.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {

namespace detail {
class BundleScope;
}

class AssetBundle final : public Object {
public:
    /// The manifest entry every bundle holds.
    static constexpr const char* kManifestName = "AssetBundleManifest.json";

    /// Loads a bundle from its bytes (copied). Returns nullptr, logs and sets `*error` when the data
    /// is not a bundle or a bundle of that name is loaded already. The engine owns the bundle until
    /// Unload; store it as a Ref<AssetBundle>.
    static AssetBundle* LoadFromMemory(std::span<const uint8_t> bytes, std::string* error = nullptr);
    static AssetBundle* LoadFromMemory(std::string_view bytes, std::string* error = nullptr);
    static AssetBundle* LoadFromFile(const std::string& path, std::string* error = nullptr);
    /// Every bundle currently loaded, in load order.
    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();

    ~AssetBundle() override;

    /// Entry paths of the bundle's scenes ("scenes/Minuet.scene.json"), sorted.
    std::vector<std::string> GetAllScenePaths() const;
    /// Entry paths of every other file, sorted.
    std::vector<std::string> GetAllAssetNames() const;
    /// True when the bundle holds a scene of this name ("Minuet") or entry path.
    bool HasScene(const std::string& nameOrPath) const;

    /// The asset of type T at `path` (without extension, or the exact entry path), loaded once;
    /// for GameObject a template (GameObject*), for a component type that component of a template's
    /// top object (T*), for an asset kind the asset in shared ownership (std::shared_ptr<T>, as
    /// Resources::Load gives it). Null (with `*error`) when the bundle has none or it cannot be loaded.
    template <class T> auto LoadAsset(const std::string& path, std::string* error = nullptr) {
        if constexpr (std::is_same_v<T, GameObject>) {
            return LoadTemplate(path, error);
        } else if constexpr (std::is_base_of_v<Component, T>) {
            GameObject* go = LoadTemplate(path, error);
            return go ? go->GetComponent<T>() : nullptr;
        } else {
            return SharedFrom(dynamic_cast<T*>(LoadAssetOfType(std::type_index(typeid(T)), path, error)));
        }
    }

    /// Unloads the bundle: its scenes can no longer be loaded and its name is free again. With
    /// `unloadAllLoadedObjects` every asset and template loaded from it is destroyed (Refs to them
    /// read empty; a holder of a shared asset keeps its memory and data, so a playing clip plays on);
    /// without, those stay alive. Objects of scenes already built from it stay. The bundle itself
    /// reads as destroyed from now on.
    void Unload(bool unloadAllLoadedObjects);

    GameObject* LoadTemplate(const std::string& path, std::string* error = nullptr);
    Object* LoadAssetOfType(std::type_index type, const std::string& path, std::string* error = nullptr);

    detail::BundleScope& scope() { return *scope_; }

private:
    AssetBundle(std::string name, std::unique_ptr<detail::BundleScope> scope);
    /// Object::Destroy on a bundle unloads it, keeping what was loaded from it.
    void DestroyNow() override { Unload(false); }
    static AssetBundle* Open(std::vector<uint8_t> bytes, const std::string& origin, std::string* error);

    std::unique_ptr<detail::BundleScope> scope_;
};

}  // namespace engine
