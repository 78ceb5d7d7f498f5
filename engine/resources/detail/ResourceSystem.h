#pragma once
// The state behind Resources, AssetBundle and the scene file loader: the resources folder and its
// cache, the loaded bundles, and a hidden scene that the scene manager does not list. The hidden
// scene holds the template store (an inactive object whose children are the loaded templates: never
// active, never awoken, never updated, not found by Find) and the staging area where files are built
// before their objects are handed to a scene. An engine subsystem, so Engine::Reset drops it all.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/detail/AssetScope.h"

namespace engine {
class AssetBundle;
}

namespace engine::detail {

class ResourceSystem final : public Subsystem {
public:
    /// The system, added to the engine on first use.
    static ResourceSystem& Get();
    ~ResourceSystem() override;

    FolderScope& folder() { return folder_; }
    /// Changes the resources folder; what was loaded from the old one is unloaded.
    void SetRoot(const std::string& root);

    /// The inactive parent of every template.
    Transform* templateStore();
    /// The inactive parent under which files are built before their objects are handed out.
    Transform* stagingArea();
    Scene* hiddenScene() { return hidden_.get(); }

    // Bundles. The system owns them; an unloaded bundle is marked destroyed at once and freed at the
    // next pump, so a raw pointer used within the same call stays valid.
    std::vector<std::unique_ptr<AssetBundle>>& bundles() { return bundles_; }
    void Release(AssetBundle* bundle, bool unloadAllLoadedObjects);
    AssetBundle* FindBundle(const std::string& name) const;
    /// Assets that outlived their bundle (Unload(false)); kept until unused.
    std::vector<std::shared_ptr<Object>>& orphans() { return orphans_; }

    /// The resource path of a loaded asset or template root, wherever it came from.
    bool FindPath(const Object* object, std::string* path) const;

    void Pump() override;
    void Reset() override;

private:
    ResourceSystem();
    void EnsureHidden();

    FolderScope folder_;
    std::unique_ptr<Scene> hidden_;
    Ref<GameObject> store_;
    Ref<GameObject> staging_;
    std::vector<std::unique_ptr<AssetBundle>> bundles_;
    std::vector<std::unique_ptr<AssetBundle>> released_;
    std::vector<std::shared_ptr<Object>> orphans_;
};

/// The default resources folder: "resources" beside the executable, or beside its folder.
std::string DefaultResourcesRoot();

}  // namespace engine::detail
