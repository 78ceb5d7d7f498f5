/*
 * Collects the files below a folder and writes them with a generated manifest into one zip
 * archive. The checks and the sorted file list come before the archive is opened, so their
 * failures leave the output path untouched. libzip only records the entries as they are added and
 * reads their data in zip_close, where the output is written.
 */
#include "engine/resources/AssetBundleWriter.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources/AssetBundle.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// 2000-01-01 00:00 UTC: zip time stamps cannot go before 1980, and a fixed one keeps bundles
// byte-identical between builds.
constexpr time_t kEntryTime = 946684800;
}  // namespace

AssetBundleWriteResult AssetBundleWriter::Write(const std::string& name, const std::string& folder,
                                                const std::string& outPath) {
    AssetBundleWriteResult r;
    if (name.empty()) {
        r.error = "the bundle needs a name";
        return r;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        r.error = folder + ": not a folder";
        return r;
    }
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The generic form has forward slashes on every platform, as zip entry names and the
        // bundle reader's search for '/' need.
        files.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    if (ec) {
        r.error = folder + ": " + ec.message();
        return r;
    }
    // Directory iteration has no defined order, so without sorting the same folder could give
    // different bytes.
    std::sort(files.begin(), files.end());
    if (std::find(files.begin(), files.end(), AssetBundle::kManifestName) != files.end()) {
        r.error = folder + ": holds a file named " + AssetBundle::kManifestName + ", which the bundle's manifest takes";
        return r;
    }

    int zerr = 0;
    // Truncating ignores what an existing file holds; otherwise its old entries would stay in the
    // new bundle.
    zip_t* za = zip_open(outPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        r.error = outPath + ": " + zip_error_strerror(&e);
        zip_error_fini(&e);
        return r;
    }
    // The message is copied before zip_discard frees za, which also drops all pending entries
    // without writing them.
    auto fail = [&](const std::string& what) {
        r.error = what + ": " + zip_strerror(za);
        zip_discard(za);
        return r;
    };
    // The manifest text must outlive zip_close, which reads every source.
    const std::string manifest = nlohmann::json{{"name", name}, {"version", 1}}.dump(2) + "\n";
    zip_source_t* ms = zip_source_buffer(za, manifest.data(), manifest.size(), 0);
    zip_int64_t mi = ms ? zip_file_add(za, AssetBundle::kManifestName, ms, ZIP_FL_ENC_UTF_8) : -1;
    if (mi < 0) {
        // zip_file_add takes over the source only when it succeeds, so after a failure it must be
        // freed here.
        if (ms) zip_source_free(ms);
        return fail(AssetBundle::kManifestName);
    }
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(mi), kEntryTime, 0);
    for (const auto& rel : files) {
        const std::string full = (fs::path(folder) / rel).string();
        // Start 0 and length -1 mean the whole file. It is read in zip_close, so it must stay in
        // place until then.
        zip_source_t* src = zip_source_file(za, full.c_str(), 0, -1);
        zip_int64_t idx = src ? zip_file_add(za, rel.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            if (src) zip_source_free(src);
            return fail(full);
        }
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), kEntryTime, 0);
    }
    // A failed zip_close leaves za open, so fail can still read its error and discard it.
    if (zip_close(za) != 0) return fail(outPath);
    r.success = true;
    r.files = static_cast<int>(files.size());
    return r;
}

}  // namespace engine
