/*
 * Owns the folder cache, the loaded bundles, the assets that outlived them and a hidden scene,
 * made on first need, with the inactive parents for templates and for files being built. A bundle
 * passes through three steps: listed and findable, released but still allocated, then freed by the
 * next Pump. Reset drops everything, in an order that matters.
 */
#include "engine/resources/detail/ResourceSystem.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/detail/BundleScope.h"

namespace engine::detail {

namespace fs = std::filesystem;

std::string DefaultResourcesRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the executable, or beside its folder; no further up.
        fs::path dir = exe.parent_path();
        // Two steps at most: for /build/bin/game this tries /build/bin/resources, then
        // /build/resources.
        for (int i = 0; i < 2 && !dir.empty(); ++i, dir = dir.parent_path())
            if (fs::is_directory(dir / "resources", ec)) return (dir / "resources").string();
    }
    // The last resort is returned without checking that it exists.
    return (fs::current_path(ec) / "resources").string();
}

ResourceSystem& ResourceSystem::Get() {
    static ResourceSystem system;
    return system;
}

ResourceSystem::ResourceSystem() {
    folder_.SetRoot(DefaultResourcesRoot());
    Engine::Instance().AddSubsystem(this, SubsystemOrder::Resources);
}

ResourceSystem::~ResourceSystem() {
    // Leaves the engine's list first, so the engine no longer holds a pointer to a system being
    // torn down.
    Engine::Instance().RemoveSubsystem(this);
    Reset();
}

void ResourceSystem::SetRoot(const std::string& root) {
    // Cleared before the root changes, since cached entries are keyed by relative path and would
    // otherwise answer for the new folder.
    folder_.Clear();
    folder_.SetRoot(root);
}

void ResourceSystem::EnsureHidden() {
    if (!hidden_) hidden_ = std::make_unique<Scene>("Hidden", -2);
    auto make = [this](Ref<GameObject>& slot, const char* name) {
        // An empty Ref also means the object was destroyed, in which case it is made again.
        if (slot) return;
        // Made in the active scene (as every object is) and moved out before anything is added.
        GameObject* go = GameObject::Create(name);
        go->SetActive(false);
        SceneManager::MoveGameObjectToScene(go, hidden_.get());
        slot = Ref<GameObject>(go);
    };
    make(store_, "Templates");
    make(staging_, "Staging");
}

Transform* ResourceSystem::templateStore() {
    EnsureHidden();
    return store_->transform();
}

Transform* ResourceSystem::stagingArea() {
    EnsureHidden();
    return staging_->transform();
}

void ResourceSystem::Release(AssetBundle* bundle, bool unloadAllLoadedObjects) {
    auto it = std::find_if(bundles_.begin(), bundles_.end(), [bundle](auto& b) { return b.get() == bundle; });
    if (it == bundles_.end()) return;
    // With false, live assets move to the orphans and keep working, but no longer load by path.
    bundle->scope().Clear(unloadAllLoadedObjects ? nullptr : &orphans_);
    // Moved rather than destroyed, so the caller's raw pointer stays valid until Pump.
    released_.push_back(std::move(*it));
    bundles_.erase(it);
}

AssetBundle* ResourceSystem::FindBundle(const std::string& name) const {
    for (const auto& b : bundles_)
        if (b->name() == name) return b.get();
    return nullptr;
}

bool ResourceSystem::FindPath(const Object* object, std::string* path) const {
    if (folder_.FindPath(object, path)) return true;
    for (const auto& b : bundles_)
        if (b->scope().FindPath(object, path)) return true;
    return false;
}

void ResourceSystem::Pump() { released_.clear(); }

void ResourceSystem::Reset() {
    // The hidden objects go first, directly: they are not in any listed scene, so nothing else
    // frees them, and the caches below then only hold empty Refs to them.
    hidden_.reset();
    store_.reset();
    staging_.reset();
    folder_.Clear();
    for (auto& b : bundles_) b->scope().Clear();
    bundles_.clear();
    released_.clear();
    // Destroyed explicitly because an outside share may keep the memory past the clear below.
    for (auto& o : orphans_) Object::Destroy(o.get());
    orphans_.clear();
}

}  // namespace engine::detail
