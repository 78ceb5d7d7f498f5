// scene_cook: writes the cooked form of scene and template files (engine/scene/detail/CookedDocument.h)
// beside their JSON sources, which stay the files people edit and the form older bundles carry.
//
//   scene_cook --folder build/resources      every *.scene.json and *.template.json under the folder
//                                            gets a *.scene.cooked / *.template.cooked sibling,
//                                            rewritten only when older than its source; a cooked
//                                            file whose source is gone is removed
//   scene_cook --in A.scene.json --out A.scene.cooked    one file
//
// A file that is not a valid document (JSON that does not parse) stops the tool with its name; what
// the document means (components, references) is checked when it is loaded, as for the JSON.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/scene/detail/CookedDocument.h"
#include "engine/scene/detail/SceneDocument.h"

namespace {

namespace fs = std::filesystem;

bool readFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = std::move(s).str();
    return !in.bad();
}

/// Cooks `in` into `out`, replacing `out` only once the whole file is written.
bool cookFile(const fs::path& in, const fs::path& out) {
    std::string text;
    if (!readFile(in, &text)) {
        std::cerr << "scene_cook: " << in.string() << ": the file cannot be read\n";
        return false;
    }
    engine::detail::Json doc;
    std::string error;
    std::string cooked;
    if (!engine::detail::ParseDocument(text, in.string(), &doc, &error) ||
        !engine::detail::CookDocument(doc, &cooked, &error)) {
        std::cerr << "scene_cook: " << error << "\n";
        return false;
    }
    const fs::path temp = out.string() + ".tmp";
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o.write(cooked.data(), static_cast<std::streamsize>(cooked.size()));
        o.close();
        if (!o) {
            std::cerr << "scene_cook: " << temp.string() << ": the file cannot be written\n";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, out, ec);
    if (ec) {
        std::cerr << "scene_cook: " << out.string() << ": the file cannot be replaced\n";
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

/// The cooked name of a source file, or empty when it is neither a scene nor a template.
std::string cookedName(const std::string& name) {
    for (const char* ext : {".scene", ".template"}) {
        const std::string json = std::string(ext) + ".json";
        if (name.size() > json.size() && name.compare(name.size() - json.size(), json.size(), json) == 0)
            return name.substr(0, name.size() - json.size()) + ext + ".cooked";
    }
    return {};
}

/// The source name of a cooked file, or empty.
std::string sourceName(const std::string& name) {
    for (const char* ext : {".scene", ".template"}) {
        const std::string cooked = std::string(ext) + ".cooked";
        if (name.size() > cooked.size() && name.compare(name.size() - cooked.size(), cooked.size(), cooked) == 0)
            return name.substr(0, name.size() - cooked.size()) + ext + ".json";
    }
    return {};
}

int cookFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::cerr << "scene_cook: " << folder.string() << ": not a folder\n";
        return 1;
    }
    // A cooked file older than this tool may be in a format it no longer writes.
    fs::file_time_type toolTime{};
    if (auto self = fs::read_symlink("/proc/self/exe", ec); !ec) toolTime = fs::last_write_time(self, ec);
    ec.clear();
    int cookedCount = 0;
    bool ok = true;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (std::string source = sourceName(name); !source.empty()) {
            if (!fs::exists(path.parent_path() / source, ec)) stale.push_back(path);
            continue;
        }
        const std::string cooked = cookedName(name);
        if (cooked.empty()) continue;
        const fs::path out = path.parent_path() / cooked;
        if (fs::exists(out, ec)) {
            const auto cookedTime = fs::last_write_time(out, ec);
            if (cookedTime >= fs::last_write_time(path, ec) && cookedTime >= toolTime) continue;
        }
        ec.clear();
        if (!cookFile(path, out)) {
            // An older cooked file must not stand in for a source that no longer reads.
            fs::remove(out, ec);
            ok = false;
            continue;
        }
        ++cookedCount;
    }
    if (ec) {
        std::cerr << "scene_cook: " << folder.string() << ": " << ec.message() << "\n";
        return 1;
    }
    for (const auto& path : stale) fs::remove(path, ec);
    if (cookedCount) std::cout << "scene_cook: cooked " << cookedCount << " files\n";
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Cooks scene and template files (JSON) into the form the engine loads fastest."};
    std::string folder, in, out;
    auto* folderOpt = cli.add_option("--folder", folder, "Cook every scene and template file under this folder");
    auto* inOpt = cli.add_option("--in", in, "One file to cook")->excludes(folderOpt);
    cli.add_option("--out", out, "Where --in is written")->needs(inOpt);
    inOpt->needs("--out");
    CLI11_PARSE(cli, argc, argv);
    if (!folder.empty()) return cookFolder(folder);
    if (!in.empty()) return cookFile(in, out) ? 0 : 1;
    std::cerr << "scene_cook: give --folder DIR or --in FILE --out FILE (see --help)\n";
    return 2;
}
