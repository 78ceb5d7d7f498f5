// level_gen: builds the level scenes and the templates they share from the charts in content/.
//   level_gen --templates content/levels/Templates.txt --chart content/levels/Minuet.chart
//             --out build/resources --scene-list
// writes, below the output folder:
//   scenes/<Level>.scene.json     each chart's scene (the chart's file name is the level's name)
//   Levels/<Level>.level.json     what the chart placed where: taps, corners, checkpoints, finish
//   <template path>.template.json and <texture path>.png from the templates file
//   SceneList.json                with --scene-list: the levels as the built-in scene list
// The chart format is described in tools/level_gen/Chart.h, the templates format in
// tools/level_gen/Templates.h. Nothing is written outside the output folder, not even through
// links already in it; a file that would be is refused, naming the line it comes from.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/level_gen/Chart.h"
#include "tools/level_gen/LevelBuilder.h"
#include "tools/level_gen/SceneJson.h"
#include "tools/level_gen/Templates.h"

namespace fs = std::filesystem;
using level_gen::Json;

namespace {

bool readFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

/// Writes `text` to `path` (folders made as needed), replacing it only once it is complete.
bool writeFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path temp = path.string() + ".tmp";
    // A file left there may be a link to another one, which opening it would write through.
    fs::remove(temp, ec);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush()) {
            std::cerr << "level_gen: cannot write " << path << "\n";
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        std::cerr << "level_gen: cannot write " << path << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

/// Whether `file` lies inside the folder `root` once the links already on disk are followed.
bool inside(const fs::path& root, const fs::path& file) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(root, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(file, ec);
    if (ec) return false;
    if (!r.has_filename()) r = r.parent_path();  // "out/" is "out"
    const auto [ri, fi] = std::mismatch(r.begin(), r.end(), f.begin(), f.end());
    return ri == r.end() && fi != f.end();
}

/// Writes `text` to `relative` below `root`, unless it (or the temporary file beside it) would land
/// outside; `origin` ("Templates.txt:12") is the line the path comes from.
bool writeBelow(const fs::path& root, const std::string& relative, const std::string& text, const std::string& origin) {
    for (const std::string& name : {relative, relative + ".tmp"}) {
        if (!inside(root, root / name)) {
            std::cerr << "level_gen: " << origin << ": the path '" << name << "' leads outside the output folder "
                      << root << " (through a link)\n";
            return false;
        }
    }
    return writeFile(root / relative, text);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Builds level scenes from charts, and the templates the levels share."};
    std::string templatesFile;
    std::vector<std::string> charts;
    std::string out;
    bool sceneList = false;
    std::string stamp;
    cli.add_option("--templates", templatesFile, "The shared templates file")->required()->check(CLI::ExistingFile);
    cli.add_option("--chart", charts, "A level chart (repeatable; the file name is the level's name)")
        ->check(CLI::ExistingFile);
    cli.add_option("--out", out, "The resources folder to write into")->required();
    cli.add_flag("--scene-list", sceneList, "Also write SceneList.json listing the levels");
    cli.add_option("--stamp", stamp, "A file touched once everything is written");
    CLI11_PARSE(cli, argc, argv);

    level_gen::EngineSupport engine;
    const fs::path root(out);
    std::error_code made;
    fs::create_directories(root, made);

    std::string text;
    if (!readFile(templatesFile, &text)) {
        std::cerr << "level_gen: cannot read " << templatesFile << "\n";
        return 1;
    }
    const std::string templatesName = fs::path(templatesFile).filename().string();
    level_gen::TemplatesResult templates = level_gen::BuildTemplates(text, templatesName, engine);
    if (!templates.success) {
        std::cerr << "level_gen: " << templates.error << "\n";
        return 1;
    }
    const auto at = [](const std::string& file, int line) { return file + ":" + std::to_string(line); };
    for (const level_gen::TemplateFile& t : templates.templates)
        if (!writeBelow(root, t.path + ".template.json", t.document.dump(2) + "\n", at(templatesName, t.line)))
            return 1;
    std::vector<std::string> texturePaths;
    for (const level_gen::TextureFile& t : templates.textures) {
        std::string png;
        if (!level_gen::EncodePng(t, &png)) {
            std::cerr << "level_gen: " << at(templatesName, t.line) << ": cannot encode the texture " << t.path << "\n";
            return 1;
        }
        if (!writeBelow(root, t.path + ".png", png, at(templatesName, t.line))) return 1;
        texturePaths.push_back(t.path);
    }

    Json list = Json::array();
    for (const std::string& chartFile : charts) {
        if (!readFile(chartFile, &text)) {
            std::cerr << "level_gen: cannot read " << chartFile << "\n";
            return 1;
        }
        const std::string shown = fs::path(chartFile).filename().string();
        level_gen::ChartResult chart = level_gen::ParseChart(text, shown);
        if (!chart.success) {
            std::cerr << "level_gen: " << chart.error << "\n";
            return 1;
        }
        if (chart.chart.level != fs::path(chartFile).stem().string()) {
            std::cerr << "level_gen: " << at(shown, chart.chart.levelLine) << ": the chart of level '"
                      << chart.chart.level << "' must be named " << chart.chart.level << ".chart\n";
            return 1;
        }
        level_gen::LevelResult level = level_gen::BuildLevel(chart.chart, engine, texturePaths);
        if (!level.success) {
            std::cerr << "level_gen: " << level.error << "\n";
            return 1;
        }
        const std::string& name = chart.chart.level;
        const std::string origin = at(shown, chart.chart.levelLine);
        if (!writeBelow(root, "scenes/" + name + ".scene.json", level.scene.dump(2) + "\n", origin) ||
            !writeBelow(root, "Levels/" + name + ".level.json", level.summary.dump(2) + "\n", origin))
            return 1;
        list.push_back(Json{{"name", name}, {"path", "scenes/" + name}});
        std::cout << "level_gen: " << name << ": " << level.summary["taps"].size() << " turns, finish at "
                  << level.summary["finish"].get<double>() << " s of " << chart.chart.musicLength << " s of music"
                  << std::endl;
    }
    if (sceneList && !writeBelow(root, "SceneList.json", Json{{"scenes", list}}.dump(2) + "\n", "--scene-list"))
        return 1;

    for (const std::string& what : engine.omitted())
        std::cerr << "level_gen: warning: left out, the engine does not read it: " << what << "\n";
    if (!stamp.empty() && !writeFile(stamp, "")) return 1;
    return 0;
}
