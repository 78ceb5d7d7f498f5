#pragma once
// A place assets and templates are loaded from (the resources folder, or one bundle) and the cache
// of what has been loaded from it. References inside a bundle's files look in the bundle first and
// then in the resources folder (the scope's fallback).

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/resources/AssetKinds.h"

namespace engine {
class AssetBundle;
}

namespace engine::detail {

/// File name suffixes of the two object-tree formats.
inline constexpr const char* kTemplateExtension = ".template.json";
inline constexpr const char* kSceneExtension = ".scene.json";
/// The cooked forms the build writes beside them (engine/scene/detail/CookedDocument.h); a folder
/// that has one loads it instead of the JSON. Either file is read by its first bytes, not its name.
inline constexpr const char* kCookedTemplateExtension = ".template.cooked";
inline constexpr const char* kCookedSceneExtension = ".scene.cooked";

/// Reads a whole file into `bytes`; false when it cannot be opened or read to its end.
bool ReadWholeFile(const std::string& path, std::string* bytes);

/// A resource path is relative, '/'-separated, with no empty, "." or ".." parts: outside data
/// (bundles from the network) must not name files outside the folder it was given.
bool IsValidResourcePath(std::string_view path);

/// Whether a cached asset is in use: a Ref points at it, or someone besides the cache (whose own
/// shared_ptr makes `owners` 1) shares it.
bool IsInUse(const Object& asset, long owners);

class AssetScope;
/// Parses a template file (JSON or cooked) and builds its one object under the template store, loading what it refers
/// to from `scope`; nullptr with `*error` (naming `fileName` and the place) on failure. The object-tree
/// reader implements it (engine/scene/SceneFile.cpp): the resources hand it the bytes and never
/// include the scene code, which in turn loads its references through the resources.
GameObject* BuildTemplateFile(std::string bytes, const std::string& fileName, AssetScope* scope, std::string* error);

class AssetScope {
public:
    virtual ~AssetScope();

    /// The file as error messages name it.
    virtual std::string Describe(const std::string& file) const = 0;
    virtual bool Exists(const std::string& file) const = 0;
    /// Reads a whole file. Safe from a worker thread.
    virtual bool Read(const std::string& file, std::string* bytes, std::string* error) const = 0;
    /// The file on disk, if the scope is a folder.
    virtual std::string DiskPath(const std::string& file) const { return {}; }
    /// Where references that this scope does not hold are looked up.
    virtual AssetScope* fallback() const { return nullptr; }
    /// The bundle this scope belongs to, or nullptr for the resources folder.
    virtual AssetBundle* bundle() const { return nullptr; }

    /// The asset of `kind` at `path`, cached and held in shared ownership (SharedFrom shares it). With
    /// `useFallback`, a path this scope does not hold is loaded from the fallback. Nullptr with
    /// `*error` set when there is none or it fails.
    Object* LoadAsset(const AssetKind& kind, const std::string& path, bool useFallback, std::string* error);
    /// The template at `path` (an inactive object tree in the template store), cached.
    GameObject* LoadTemplate(const std::string& path, bool useFallback, std::string* error);

    /// The resource path of an asset or template root loaded from this scope.
    bool FindPath(const Object* object, std::string* path) const;

    /// Destroys every template and asset (a shared holder keeps an asset's memory, not its Refs); or,
    /// when `keep` is given, forgets them, moving the assets there (templates stay in the template
    /// store), alive but no longer loadable by path.
    void Clear(std::vector<std::shared_ptr<Object>>* keep = nullptr);
    /// Frees assets that neither a Ref points at nor anyone else shares; returns how many.
    int FreeUnreferencedAssets();

    /// True when a file with the template or any of the kind's extensions exists (for messages).
    bool Holds(const std::string& path, const AssetKind* kind) const;

private:
    struct CachedAsset {
        std::type_index type;
        std::string path;
        std::shared_ptr<Object> asset;
    };
    std::vector<CachedAsset> assets_;
    std::unordered_map<std::string, Ref<GameObject>> templates_;
    std::set<std::string> loadingTemplates_;
};

/// The resources folder.
class FolderScope final : public AssetScope {
public:
    void SetRoot(std::string root) { root_ = std::move(root); }
    const std::string& root() const { return root_; }

    std::string Describe(const std::string& file) const override { return file; }
    bool Exists(const std::string& file) const override;
    bool Read(const std::string& file, std::string* bytes, std::string* error) const override;
    std::string DiskPath(const std::string& file) const override { return root_ + "/" + file; }

private:
    std::string root_;
};

}  // namespace engine::detail
