#pragma once
// Packs a folder into an asset bundle file (the format AssetBundle reads): every regular file below
// the folder under its relative path, plus the manifest with the bundle's name. Entries are sorted
// and carry a fixed time stamp, so the same folder always gives the same bytes. Used by
// tools/bundler and by tests.

#include <string>

namespace engine {

struct AssetBundleWriteResult {
    bool success = false;
    std::string error;
    /// Files packed (the manifest not counted).
    int files = 0;
    explicit operator bool() const { return success; }
};

class AssetBundleWriter {
public:
    /// Writes the bundle `name` from `folder` to `outPath` (replaced once complete).
    static AssetBundleWriteResult Write(const std::string& name, const std::string& folder, const std::string& outPath);
};

}  // namespace engine
