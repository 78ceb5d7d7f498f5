#pragma once
// A loaded bundle's zip archive (read from memory with libzip) and the asset scope over it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/resources/ResourceLimits.h"
#include "engine/resources/detail/AssetScope.h"

struct zip;

namespace engine::detail {

/// A zip archive over bytes it owns. Entries may be read from any thread.
class ZipArchive {
public:
    /// Nullptr with `*error` set (libzip's reason) when the bytes are not a readable zip archive.
    static std::shared_ptr<ZipArchive> Open(std::vector<uint8_t> bytes, std::string* error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    /// File entries (directories left out), in archive order.
    const std::vector<std::string>& entries() const { return names_; }
    bool Has(const std::string& entry) const { return index_.count(entry) != 0; }
    /// False with `*error` naming the entry when one entry's or all entries' uncompressed sizes, as
    /// the archive's directory states them, exceed `limits`.
    bool CheckSizes(const ResourceLimits& limits, std::string* error) const;
    /// The whole decompressed entry; false with `*error` for a missing or damaged entry, or one that
    /// is (or turns out to be) larger than the entry limit in force.
    bool Read(const std::string& entry, std::string* out, std::string* error) const;

private:
    struct Entry {
        uint64_t index;
        /// Uncompressed size from the central directory: nothing past it is read.
        uint64_t size;
    };
    ZipArchive() = default;
    std::vector<uint8_t> bytes_;
    struct zip* zip_ = nullptr;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> index_;
    std::vector<std::string> names_;
};

class BundleScope final : public AssetScope {
public:
    BundleScope(std::shared_ptr<ZipArchive> archive, std::string name)
        : archive_(std::move(archive)), name_(std::move(name)) {}
    ~BundleScope() override { Clear(); }

    std::string Describe(const std::string& file) const override { return "bundle " + name_ + ": " + file; }
    bool Exists(const std::string& file) const override { return archive_->Has(file); }
    bool Read(const std::string& file, std::string* bytes, std::string* error) const override {
        return archive_->Read(file, bytes, error);
    }
    AssetScope* fallback() const override;
    AssetBundle* bundle() const override { return owner_; }

    const std::shared_ptr<ZipArchive>& archive() const { return archive_; }
    void set_owner(AssetBundle* owner) { owner_ = owner; }

private:
    std::shared_ptr<ZipArchive> archive_;
    std::string name_;
    AssetBundle* owner_ = nullptr;
};

/// A scene entry's scene name: "scenes/Minuet.scene.json" -> "Minuet"; empty for other entries.
std::string SceneNameOfEntry(const std::string& entry);

}  // namespace engine::detail
