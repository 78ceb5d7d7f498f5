#include "engine/resources/detail/AssetScope.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Debug.h"
#include "engine/resources/ResourceLimits.h"

namespace engine::detail {

namespace {
// The templates being built right now, across scopes (a bundle's template may refer to one of the
// resources folder): each level of the chain costs stack, so its length is capped.
thread_local struct {
    int depth = 0;
    std::string deepest;  // the template that would have gone past the cap
} templateChain;
}  // namespace

bool IsValidResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    for (char c : path)
        if (c == '\\' || c == '\0') return false;
    return true;
}

AssetScope::~AssetScope() { Clear(); }

bool IsInUse(const Object& asset, long owners) {
    // The object's own slot pointer is the only one when no Ref points at it; the cache's is the only
    // owner when nobody shares it.
    return asset.slot().use_count() > 1 || owners > 1;
}

bool AssetScope::Holds(const std::string& path, const AssetKind* kind) const {
    if (!kind) return Exists(path + kTemplateExtension) || Exists(path + kCookedTemplateExtension);
    for (const auto& ext : kind->extensions)
        if (Exists(path + ext)) return true;
    return false;
}

Object* AssetScope::LoadAsset(const AssetKind& kind, const std::string& path, bool useFallback, std::string* error) {
    if (!IsValidResourcePath(path)) {
        if (error) *error = "'" + path + "' is not a valid resource path";
        return nullptr;
    }
    for (auto& a : assets_)
        if (a.type == kind.type && a.path == path && a.asset && !a.asset->IsDestroyed()) return a.asset.get();
    std::string file;
    for (const auto& ext : kind.extensions)
        if (Exists(path + ext)) {
            file = path + ext;
            break;
        }
    if (file.empty()) {
        if (useFallback && fallback()) return fallback()->LoadAsset(kind, path, false, error);
        if (error) *error = "there is no " + kind.name + " '" + path + "'";
        return nullptr;
    }
    std::string bytes;
    std::string why;
    if (!Read(file, &bytes, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    AssetData data;
    data.bytes = bytes;
    data.path = path;
    data.fileName = Describe(file);
    data.diskPath = DiskPath(file);
    std::unique_ptr<Object> asset;
    why.clear();
    try {
        asset = kind.load(data, &why);
    } catch (const std::exception& e) {
        why = e.what();
        asset.reset();
    }
    if (!asset) {
        if (error) *error = data.fileName + ": " + (why.empty() ? "the " + kind.name + " loader failed" : why);
        return nullptr;
    }
    // A destroyed entry of the same path is replaced.
    for (auto it = assets_.begin(); it != assets_.end(); ++it)
        if (it->type == kind.type && it->path == path) {
            assets_.erase(it);
            break;
        }
    Object* raw = asset.get();
    assets_.push_back({kind.type, path, std::shared_ptr<Object>(std::move(asset))});
    return raw;
}

GameObject* AssetScope::LoadTemplate(const std::string& path, bool useFallback, std::string* error) {
    if (!IsValidResourcePath(path)) {
        if (error) *error = "'" + path + "' is not a valid resource path";
        return nullptr;
    }
    if (auto it = templates_.find(path); it != templates_.end()) {
        if (GameObject* go = it->second.get()) return go;
        templates_.erase(it);
    }
    std::string file = path + kCookedTemplateExtension;
    if (!Exists(file)) file = path + kTemplateExtension;
    if (!Exists(file)) {
        if (useFallback && fallback()) return fallback()->LoadTemplate(path, false, error);
        if (error) *error = "there is no template '" + path + "' (" + Describe(file) + ")";
        return nullptr;
    }
    if (loadingTemplates_.count(path)) {
        if (error) *error = "the template '" + path + "' refers to itself (directly or through other templates)";
        return nullptr;
    }
    const std::string name = Describe(file);
    const int maxDepth = ResourceLimits::Get().maxTemplateDepth;
    if (templateChain.depth >= maxDepth) {
        // Every template of the chain fails now; the outermost one reports this instead of the
        // nested messages of all the others.
        templateChain.deepest = name;
        if (error)
            *error = name + ": template references are chained deeper than " + std::to_string(maxDepth) + " templates";
        return nullptr;
    }
    std::string bytes;
    if (!Read(file, &bytes, error)) return nullptr;
    if (templateChain.depth == 0) templateChain.deepest.clear();
    loadingTemplates_.insert(path);
    ++templateChain.depth;
    GameObject* root = BuildTemplateFile(std::move(bytes), name, this, error);
    --templateChain.depth;
    loadingTemplates_.erase(path);
    if (!root && templateChain.depth == 0 && !templateChain.deepest.empty()) {
        if (error)
            *error = name + ": template references are chained deeper than " + std::to_string(maxDepth) +
                     " templates (the chain reaches " + templateChain.deepest + ")";
        templateChain.deepest.clear();
    }
    if (root) templates_[path] = Ref<GameObject>(root);
    return root;
}

bool AssetScope::FindPath(const Object* object, std::string* path) const {
    if (!object) return false;
    for (const auto& a : assets_)
        if (a.asset.get() == object) {
            *path = a.path;
            return true;
        }
    for (const auto& [p, ref] : templates_)
        if (ref.get() == object) {
            *path = p;
            return true;
        }
    return false;
}

void AssetScope::Clear(std::vector<std::shared_ptr<Object>>* keep) {
    // Kept templates stay in the template store, no longer reachable by path.
    if (!keep)
        for (auto& [p, ref] : templates_)
            if (GameObject* go = ref.get()) Object::Destroy(go);
    templates_.clear();
    for (auto& a : assets_) {
        if (!a.asset) continue;
        if (keep && !a.asset->IsDestroyed()) {
            keep->push_back(std::move(a.asset));
        } else {
            // Refs read empty from here, before the memory goes (with the last holder).
            Object::Destroy(a.asset.get());
            a.asset.reset();
        }
    }
    assets_.clear();
}

int AssetScope::FreeUnreferencedAssets() {
    int freed = 0;
    for (auto it = assets_.begin(); it != assets_.end();) {
        if (!it->asset || it->asset->IsDestroyed() || !IsInUse(*it->asset, it->asset.use_count())) {
            if (it->asset) Object::Destroy(it->asset.get());
            it = assets_.erase(it);
            ++freed;
        } else {
            ++it;
        }
    }
    return freed;
}

bool FolderScope::Exists(const std::string& file) const {
    std::error_code ec;
    return !root_.empty() && std::filesystem::is_regular_file(root_ + "/" + file, ec);
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
    // Sized once and read in one call: level music is a megabyte, and a string stream would copy
    // it through buffers that grow as they go.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat st {};
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    const off_t size = ok ? st.st_size : -1;
    ok = ok && size >= 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size() && std::fgetc(f) == EOF;
    }
    std::fclose(f);
    return ok;
}

bool FolderScope::Read(const std::string& file, std::string* bytes, std::string* error) const {
    if (!ReadWholeFile(root_ + "/" + file, bytes)) {
        if (error) *error = file + ": the file cannot be read";
        return false;
    }
    return true;
}

}  // namespace engine::detail
