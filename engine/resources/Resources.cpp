/*
 * Answers resource requests by passing them to the one ResourceSystem. Loads go to the resources
 * folder alone, with the fallback turned off, so an asset that exists only in a bundle is not
 * found here. Freeing unused assets and looking up a path also cover the loaded bundles, and
 * freeing covers the assets that outlived theirs.
 */
#include "engine/resources/Resources.h"

#include "engine/core/Debug.h"
#include "engine/reflect/FieldType.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetKinds.h"
#include "engine/resources/detail/BundleScope.h"
#include "engine/resources/detail/ResourceSystem.h"

namespace engine {

const std::string& Resources::root() { return detail::ResourceSystem::Get().folder().root(); }

void Resources::SetRoot(const std::string& path) { detail::ResourceSystem::Get().SetRoot(path); }

GameObject* Resources::LoadTemplate(const std::string& path, std::string* error) {
    auto& folder = detail::ResourceSystem::Get().folder();
    std::string why;
    // The reason goes to a local string because the log line below needs it even when the caller
    // passes no `error`.
    GameObject* go = folder.LoadTemplate(path, false, &why);
    // A missing resource is an ordinary answer; a file that exists and fails is worth a log line.
    if (!go && detail::IsValidResourcePath(path) && folder.Holds(path, nullptr)) Debug::LogError(why);
    if (!go && error) *error = why;
    return go;
}

Object* Resources::LoadAsset(std::type_index type, const std::string& path, std::string* error) {
    const AssetKind* kind = AssetKinds::Find(type);
    if (!kind) {
        std::string why = "no asset kind is registered for " + detail::ShortTypeName(type);
        Debug::LogError("Resources.Load(\"" + path + "\"): " + why);
        if (error) *error = why;
        return nullptr;
    }
    auto& folder = detail::ResourceSystem::Get().folder();
    std::string why;
    Object* asset = folder.LoadAsset(*kind, path, false, &why);
    // Holds tries the kind's own extensions here, so a plain miss stays silent and only a file
    // that failed to load is logged.
    if (!asset && detail::IsValidResourcePath(path) && folder.Holds(path, kind)) Debug::LogError(why);
    if (!asset && error) *error = why;
    return asset;
}

int Resources::UnloadUnusedAssets() {
    auto& system = detail::ResourceSystem::Get();
    int freed = system.folder().FreeUnreferencedAssets();
    for (auto& b : system.bundles()) freed += b->scope().FreeUnreferencedAssets();
    auto& orphans = system.orphans();
    for (auto it = orphans.begin(); it != orphans.end();) {
        // The orphan list's own share counts as one, so a count of 1 with no Ref means unused.
        if ((*it)->IsDestroyed() || !detail::IsInUse(**it, it->use_count())) {
            Object::Destroy(it->get());
            it = orphans.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

std::string Resources::GetPath(const Object* asset) {
    std::string path;
    // The result can be ignored: when nothing matches, `path` is left untouched and so stays
    // empty.
    detail::ResourceSystem::Get().FindPath(asset, &path);
    return path;
}

}  // namespace engine
