/*
 * Turns the bytes of a zip archive into a loaded bundle and answers lookups in it.
 * ZipArchive::Open indexes the entries, CheckSizes holds their stated sizes against the limits,
 * and Read inflates one entry on demand. AssetBundle::Open, which the LoadFrom methods feed, runs
 * these in that order, checks the manifest, then gives the archive to a BundleScope and the bundle
 * to the ResourceSystem, whose list owns it. Template and asset loads go through the scope until
 * Unload marks the bundle destroyed.
 */
#include "engine/resources/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/core/Debug.h"
#include "engine/core/Json.h"
#include "engine/reflect/FieldType.h"
#include "engine/resources/AssetKinds.h"
#include "engine/resources/ResourceLimits.h"
#include "engine/resources/detail/BundleScope.h"
#include "engine/resources/detail/ResourceSystem.h"

namespace engine {

namespace detail {

std::shared_ptr<ZipArchive> ZipArchive::Open(std::vector<uint8_t> bytes, std::string* error) {
    std::shared_ptr<ZipArchive> a(new ZipArchive());
    // The buffer moves in before libzip sees it: the source made below does not copy the bytes, so
    // bytes_ must stay alive and unchanged for as long as zip_ is open.
    a->bytes_ = std::move(bytes);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src =
        zip_source_buffer_create(a->bytes_.empty() ? nullptr : a->bytes_.data(), a->bytes_.size(), 0, &err);
    if (src) {
        a->zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        // An opened archive owns its source and frees it on closing; after a failed open the
        // source still belongs to the caller.
        if (!a->zip_) zip_source_free(src);
    }
    if (!a->zip_) {
        // The text belongs to err, so it is copied before zip_error_fini releases it.
        if (error) *error = zip_error_strerror(&err);
        zip_error_fini(&err);
        return nullptr;
    }
    zip_error_fini(&err);
    zip_int64_t n = zip_get_num_entries(a->zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(a->zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name) continue;
        std::string s = name;
        if (s.empty() || s.back() == '/') continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a->zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            if (error) *error = s + ": the entry's size is unreadable";
            return nullptr;
        }
        // Of several entries with one name the first wins. names_ gets a name only when index_
        // does, so at() in CheckSizes finds each of them.
        if (a->index_.emplace(s, Entry{static_cast<uint64_t>(i), st.size}).second) a->names_.push_back(s);
    }
    return a;
}

bool ZipArchive::CheckSizes(const ResourceLimits& limits, std::string* error) const {
    uint64_t total = 0;
    for (const std::string& name : names_) {
        const uint64_t size = index_.at(name).size;
        if (size > limits.maxBundleEntryBytes) {
            if (error)
                *error = "the entry '" + name + "' is " + std::to_string(size) +
                         " bytes uncompressed, over the limit of " + std::to_string(limits.maxBundleEntryBytes) +
                         " bytes per entry";
            return false;
        }
        // total is at most the limit here, so the subtraction cannot go below zero. With a limit
        // of 100 and a total of 70, an entry of 40 is refused (40 > 30) and one of 30 just fits.
        if (size > limits.maxBundleTotalBytes - total) {  // total + size over the limit, without wrapping
            if (error)
                *error = "the entries are over " + std::to_string(limits.maxBundleTotalBytes) +
                         " bytes uncompressed in all, the limit per bundle";
            return false;
        }
        total += size;
    }
    return true;
}

ZipArchive::~ZipArchive() {
    // Discarding closes the handle without writing. This body runs before the members are
    // destroyed, so bytes_ still exists while libzip lets go of it.
    if (zip_) zip_discard(zip_);
}

bool ZipArchive::Read(const std::string& entry, std::string* out, std::string* error) const {
    auto it = index_.find(entry);
    if (it == index_.end()) {
        if (error) *error = entry + ": no such entry";
        return false;
    }
    // The stated size is the most that is read: a header that understates it cannot make a small
    // archive inflate into gigabytes, and one that overstates it fails at the CRC check.
    const uint64_t size = it->second.size;
    const uint64_t cap = ResourceLimits::Get().maxBundleEntryBytes;
    if (size > cap) {
        if (error)
            *error = entry + ": " + std::to_string(size) + " bytes uncompressed, over the limit of " +
                     std::to_string(cap) + " bytes per entry";
        return false;
    }
    // All reads share one zip handle, which libzip does not allow threads to use at the same time,
    // so the lock covers everything from opening the entry to closing it.
    std::lock_guard<std::mutex> lock(mutex_);
    zip_file_t* f = zip_fopen_index(zip_, it->second.index, 0);
    if (!f) {
        if (error) *error = entry + ": " + zip_strerror(zip_);
        return false;
    }
    std::string data;
    char buf[64 * 1024];
    zip_int64_t got = 0;
    // With full reads, 150000 bytes arrive as 65536, 65536 and 18928. A size of 0 skips the loop,
    // leaves got at 0 and goes straight to the end check below.
    while (data.size() < size) {
        const uint64_t want = std::min<uint64_t>(sizeof(buf), size - data.size());
        got = zip_fread(f, buf, want);
        if (got <= 0) break;
        data.append(buf, static_cast<size_t>(got));
    }
    std::string why;
    if (got < 0) {
        why = zip_file_strerror(f);
    } else if (data.size() < size) {
        why = "the entry ends before its stated size";
    } else {
        // One more byte: the end (where libzip checks the CRC) or data the header does not admit.
        char extra;
        got = zip_fread(f, &extra, 1);
        if (got < 0) why = zip_file_strerror(f);
        else if (got > 0) why = "the entry holds more than the " + std::to_string(size) + " bytes its header states";
    }
    // why is a copy, because libzip's message goes away with f. *out is written only on success,
    // so a failed read leaves the caller's string as it was.
    zip_fclose(f);
    if (!why.empty()) {
        if (error) *error = entry + ": " + why;
        return false;
    }
    *out = std::move(data);
    return true;
}

AssetScope* BundleScope::fallback() const { return &ResourceSystem::Get().folder(); }

// "scenes/Minuet.scene.json" loses its suffix, then everything up to the last slash, which gives
// "Minuet". Without a slash, rfind returns npos and npos + 1 wraps to 0, so the whole base is
// kept. An empty result means that the entry is not a scene.
std::string SceneNameOfEntry(const std::string& entry) {
    const std::string ext = kSceneExtension;
    if (entry.size() <= ext.size() || entry.compare(entry.size() - ext.size(), ext.size(), ext) != 0) return {};
    std::string base = entry.substr(0, entry.size() - ext.size());
    return base.substr(base.rfind('/') + 1);
}

}  // namespace detail

namespace {

// The suffix alone does not count as a match, so cutting it off never leaves an empty path.
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Logs and reports the same message. The typed null result lets the loading functions fail in a
// single return statement.
AssetBundle* failLoad(const std::string& origin, const std::string& why, std::string* error) {
    std::string message = "AssetBundle " + origin + ": " + why;
    Debug::LogError(message);
    if (error) *error = message;
    return nullptr;
}

}  // namespace

AssetBundle::AssetBundle(std::string name, std::unique_ptr<detail::BundleScope> scope)
    : Object(std::move(name)), scope_(std::move(scope)) {
    // The scope is built before the bundle exists, so it can learn its owner only here.
    scope_->set_owner(this);
}

// Defined here because the header only declares BundleScope, and unique_ptr needs the complete
// type to delete it.
AssetBundle::~AssetBundle() = default;

AssetBundle* AssetBundle::Open(std::vector<uint8_t> bytes, const std::string& origin, std::string* error) {
    std::string why;
    auto archive = detail::ZipArchive::Open(std::move(bytes), &why);
    if (!archive) return failLoad(origin, "the data is not a bundle (" + why + ")", error);
    // Comes before the first Read, so an archive over the limits is refused before any entry is
    // decompressed.
    if (!archive->CheckSizes(ResourceLimits::Get(), &why)) return failLoad(origin, why, error);
    std::string manifestText;
    if (!archive->Has(kManifestName))
        return failLoad(origin, std::string("the data is not a bundle (no ") + kManifestName + ")", error);
    if (!archive->Read(kManifestName, &manifestText, &why))
        return failLoad(origin, "the data is not a bundle (" + why + ")", error);
    nlohmann::json manifest;
    if (!ParseJson(manifestText, kManifestName, &manifest, &why)) return failLoad(origin, why, error);
    if (!manifest.is_object()) return failLoad(origin, std::string(kManifestName) + " is not a JSON object", error);
    auto name = manifest.find("name");
    if (name == manifest.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
        return failLoad(origin, std::string(kManifestName) + " names no bundle (\"name\")", error);
    // A manifest without a version is accepted; one that is present must equal the number 1, so
    // the string "1" is refused.
    if (auto version = manifest.find("version"); version != manifest.end() && *version != 1)
        return failLoad(origin, "unsupported bundle version " + version->dump(), error);
    const std::string bundleName = name->get<std::string>();
    auto& system = detail::ResourceSystem::Get();
    // Nothing has been registered up to here, so each failure above or at this check leaves the
    // loaded bundles unchanged.
    if (system.FindBundle(bundleName))
        return failLoad(origin,
                        "The AssetBundle '" + bundleName +
                            "' can't be loaded because another AssetBundle with the same name is already loaded.",
                        error);
    auto scope = std::make_unique<detail::BundleScope>(std::move(archive), bundleName);
    // The constructor is private, which rules out make_unique. The raw pointer is taken before the
    // move empties the unique_ptr.
    std::unique_ptr<AssetBundle> bundle(new AssetBundle(bundleName, std::move(scope)));
    AssetBundle* raw = bundle.get();
    system.bundles().push_back(std::move(bundle));
    return raw;
}

AssetBundle* AssetBundle::LoadFromMemory(std::span<const uint8_t> bytes, std::string* error) {
    return Open(std::vector<uint8_t>(bytes.begin(), bytes.end()), "(from memory)", error);
}

AssetBundle* AssetBundle::LoadFromMemory(std::string_view bytes, std::string* error) {
    return Open(std::vector<uint8_t>(bytes.begin(), bytes.end()), "(from memory)", error);
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return failLoad("'" + path + "'", "the file cannot be read", error);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return failLoad("'" + path + "'", "the file cannot be read", error);
    return Open(std::move(bytes), "'" + path + "'", error);
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (const auto& b : detail::ResourceSystem::Get().bundles()) out.push_back(b.get());
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const auto& e : scope_->archive()->entries())
        if (!detail::SceneNameOfEntry(e).empty()) out.push_back(e);
    std::sort(out.begin(), out.end());
    return out;
}

// Complements GetAllScenePaths: an entry is listed by one or the other, except the manifest, which
// neither lists.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : scope_->archive()->entries())
        if (detail::SceneNameOfEntry(e).empty() && e != kManifestName) out.push_back(e);
    std::sort(out.begin(), out.end());
    return out;
}

bool AssetBundle::HasScene(const std::string& nameOrPath) const {
    if (IsDestroyed()) return false;
    for (const auto& e : scope_->archive()->entries()) {
        std::string scene = detail::SceneNameOfEntry(e);
        if (!scene.empty() && (scene == nameOrPath || e == nameOrPath)) return true;
    }
    return false;
}

GameObject* AssetBundle::LoadTemplate(const std::string& path, std::string* error) {
    if (IsDestroyed()) {
        if (error) *error = "the bundle has been unloaded";
        return nullptr;
    }
    std::string p = path;
    // The scope takes the path without extension, so "Props/Door.template.json" and "Props/Door"
    // ask for the same template.
    if (endsWith(p, detail::kTemplateExtension)) p.resize(p.size() - std::string(detail::kTemplateExtension).size());
    std::string why;
    GameObject* go = scope_->LoadTemplate(p, false, &why);
    // Only a template that is present but fails to load is logged. A missing one is reported
    // through the error alone, so callers can probe for it quietly.
    if (!go && scope_->Exists(p + detail::kTemplateExtension)) Debug::LogError(why);
    if (!go && error) *error = why;
    return go;
}

Object* AssetBundle::LoadAssetOfType(std::type_index type, const std::string& path, std::string* error) {
    if (IsDestroyed()) {
        if (error) *error = "the bundle has been unloaded";
        return nullptr;
    }
    const AssetKind* kind = AssetKinds::Find(type);
    if (!kind) {
        if (error) *error = "no asset kind is registered for " + detail::ShortTypeName(type);
        return nullptr;
    }
    std::string p = path;
    // An extension is cut only when the path is an exact entry. If a bundle holds just
    // "data.json.txt", a request for "data.json" as text keeps its ".json", since that is part of
    // the name there. The loop stops at the first cut, so at most one extension goes.
    for (const auto& ext : kind->extensions)
        if (endsWith(p, ext) && scope_->Exists(p)) {
            p.resize(p.size() - ext.size());
            break;
        }
    std::string why;
    Object* asset = scope_->LoadAsset(*kind, p, false, &why);
    // As for templates, an asset the bundle lacks is not logged, only one it holds but cannot
    // load.
    if (!asset && scope_->Holds(p, kind)) Debug::LogError(why);
    if (!asset && error) *error = why;
    return asset;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (IsDestroyed()) return;
    // Marked first, so anything that asks the bundle during the release already sees it as
    // destroyed, and a second Unload returns at the check above. Release comes last because the
    // resource system owns this object; no member is used after it.
    MarkDestroyed();
    detail::ResourceSystem::Get().Release(this, unloadAllLoadedObjects);
}

}  // namespace engine
