// level_gen: builds the level scenes and the templates they share from the charts in content/.
//   level_gen --templates content/levels/Templates.txt --chart content/levels/Minuet.chart
//             --out build/resources --scene-list
// writes, below the output folder:
//   scenes/<Level>.scene.json     each chart's scene (the chart's file name is the level's name)
//   Levels/<Level>.level.json     what the chart placed where: taps, corners, checkpoints, finish
//   <template path>.template.json and <texture path>.png from the templates file
//   SceneList.json                with --scene-list: the levels as the built-in scene list
// With --built-in N --bundles DIR only the first N levels of the game's play order are written
// there; every other level goes below DIR, where the build packs it into a bundle:
//   DIR/bundles/<level in lower case>/scenes/<Level>.scene.json
//   DIR/Levels/<Level>.level.json
//   DIR/LevelIndex.json           every level built: name, play order, LevelID, built in or its
//                                 bundle, its summary file, its music, diamonds and crowns
// With --check --scores DIR every chart is held to the rules of tools/level_gen/ChartCheck.h
// against its score (DIR/<Name>.score for "music Audios/<Name>") and the game's level table; the
// build fails on any broken rule, naming the level, bar and beat. It prints, per level, how far the
// turns lie from the lead voice's onsets (median and worst); --report FILE writes that as JSON.
// The chart format is described in tools/level_gen/Chart.h, the templates format in
// tools/level_gen/Templates.h. Nothing is written outside the output folder, not even through
// links already in it; a file that would be is refused, naming the line it comes from.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/level_gen/Catalogue.h"
#include "tools/level_gen/Chart.h"
#include "tools/level_gen/ChartCheck.h"
#include "tools/level_gen/LevelBuilder.h"
#include "tools/level_gen/SceneJson.h"
#include "tools/level_gen/Templates.h"
#include "tools/music_renderer/Score.h"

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

/// Holds one built level to the level rules; its onset distances go to `report`. Returns the
/// broken rules (and what keeps the check from running: a missing or unreadable score).
std::vector<std::string> checkLevel(const level_gen::Chart& chart, const Json& summary,
                                    const level_gen::CatalogueLevel& entry, const std::string& scoresDir,
                                    Json* report) {
    const std::string prefix = "Audios/";
    if (chart.music.rfind(prefix, 0) != 0 || chart.music.size() == prefix.size() ||
        chart.music.find('/', prefix.size()) != std::string::npos)
        return {chart.source + ": " + chart.level + ": the music must be Audios/<Name>, the clip of " + scoresDir +
                "/<Name>.score"};
    const std::string scoreFile = (fs::path(scoresDir) / (chart.music.substr(prefix.size()) + ".score")).string();
    std::string text;
    if (!readFile(scoreFile, &text))
        return {chart.source + ": " + chart.level + ": cannot read its score " + scoreFile};
    const music_renderer::ScoreResult score = music_renderer::ParseScore(text, scoreFile);
    if (!score.success) return {score.error};
    const std::string lead = score.score.lead >= 0 ? score.score.voices[score.score.lead].name : "";
    const level_gen::ChartCheckResult r =
        level_gen::CheckChart(chart, summary, level_gen::LeadOnsets(score.score), lead, entry);
    std::ostringstream line;
    line << std::fixed << std::setprecision(1) << "level_gen: check " << chart.level << ": " << r.turns
         << " turns on the lead voice '" << lead << "': median " << r.medianOnsetMs << " ms, worst " << r.worstOnsetMs
         << " ms from an onset" << (r.worstAt.empty() ? "" : " (" + r.worstAt + ")")
         << (r.ok() ? "" : "; rules broken");
    std::cout << line.str() << std::endl;
    report->push_back(Json{{"level", chart.level},
                           {"lead", lead},
                           {"turns", r.turns},
                           {"medianOnsetMs", r.medianOnsetMs},
                           {"worstOnsetMs", r.worstOnsetMs},
                           {"worstAt", r.worstAt},
                           {"ok", r.ok()}});
    return r.errors;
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
    int builtIn = -1;
    std::string bundlesDir;
    auto* builtInOption = cli.add_option("--built-in", builtIn,
                                         "Only the first N levels of the play order go to --out; the others to "
                                         "--bundles")
                              ->check(CLI::NonNegativeNumber);
    cli.add_option("--bundles", bundlesDir, "Folder for the levels that are not built in, and the level index")
        ->needs(builtInOption);
    builtInOption->needs("--bundles");
    bool check = false;
    std::string scoresDir;
    std::string reportFile;
    auto* checkOption = cli.add_flag("--check", check, "Hold every chart to the level rules (needs --scores)");
    cli.add_option("--scores", scoresDir, "The folder of the music scores (content/music)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--report", reportFile, "Write the turns' distances from the lead onsets per level as JSON")
        ->needs(checkOption);
    CLI11_PARSE(cli, argc, argv);
    if (check && scoresDir.empty()) {
        std::cerr << "level_gen: --check needs --scores\n";
        return 2;
    }
    const bool splitting = builtIn >= 0;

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

    const fs::path bundlesRoot(bundlesDir);
    if (splitting) {
        // Both folders are this tool's alone: what a level left there before (it may be built in
        // now, or gone) must not end up in a bundle.
        std::error_code ec;
        fs::remove_all(bundlesRoot / "bundles", ec);
        fs::remove_all(bundlesRoot / "Levels", ec);
        fs::create_directories(bundlesRoot, ec);
    }
    Json list = Json::array();
    Json index = Json::array();
    Json report = Json::array();
    std::vector<std::string> broken;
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
        const std::optional<level_gen::CatalogueLevel> entry = level_gen::FindCatalogueLevel(chart.chart.level);
        if (!entry && (splitting || check)) {
            std::cerr << "level_gen: " << at(shown, chart.chart.levelLine) << ": the game's level table has no level '"
                      << chart.chart.level << "'\n";
            return 1;
        }
        // The plain line takes the level's own colour unless the chart states one (which the check
        // holds to the same colour).
        if (entry && chart.chart.lineColour.empty()) chart.chart.lineColour = entry->colour;
        level_gen::LevelResult level = level_gen::BuildLevel(chart.chart, engine, texturePaths);
        if (!level.success) {
            std::cerr << "level_gen: " << level.error << "\n";
            return 1;
        }
        const std::string& name = chart.chart.level;
        const std::string origin = at(shown, chart.chart.levelLine);
        if (check) {
            const std::vector<std::string> errors = checkLevel(chart.chart, level.summary, *entry, scoresDir, &report);
            broken.insert(broken.end(), errors.begin(), errors.end());
            if (!errors.empty()) continue;  // nothing is written for a level that breaks a rule
        }
        const bool inResources = !splitting || entry->order < builtIn;
        if (inResources) {
            if (!writeBelow(root, "scenes/" + name + ".scene.json", level.scene.dump(2) + "\n", origin) ||
                !writeBelow(root, "Levels/" + name + ".level.json", level.summary.dump(2) + "\n", origin))
                return 1;
            list.push_back(Json{{"name", name}, {"path", "scenes/" + name}});
        } else {
            // A level that was built in before must not linger in the resources.
            std::error_code ec;
            for (const std::string& stale : {"scenes/" + name + ".scene.json", "scenes/" + name + ".scene.cooked",
                                             "Levels/" + name + ".level.json"})
                fs::remove(root / stale, ec);
            const std::string bundle = level_gen::BundleName(name);
            if (!writeBelow(bundlesRoot, "bundles/" + bundle + "/scenes/" + name + ".scene.json",
                            level.scene.dump(2) + "\n", origin) ||
                !writeBelow(bundlesRoot, "Levels/" + name + ".level.json", level.summary.dump(2) + "\n", origin))
                return 1;
        }
        if (splitting) {
            const fs::path summaryFile = fs::absolute(inResources ? root / "Levels" / (name + ".level.json")
                                                                  : bundlesRoot / "Levels" / (name + ".level.json"));
            index.push_back(Json{{"name", name},
                                 {"order", entry->order},
                                 {"levelId", entry->levelId},
                                 {"builtIn", inResources},
                                 {"bundle", inResources ? Json(nullptr) : Json(level_gen::BundleName(name))},
                                 {"summary", summaryFile.lexically_normal().string()},
                                 {"music", chart.chart.music},
                                 {"diamonds", level.summary["diamonds"]},
                                 {"crowns", level.summary["crowns"]}});
        }
        std::cout << "level_gen: " << name << ": " << level.summary["taps"].size() << " turns, finish at "
                  << level.summary["finish"].get<double>() << " s of " << chart.chart.musicLength << " s of music"
                  << std::endl;
    }
    if (!broken.empty()) {
        for (const std::string& e : broken) std::cerr << "level_gen: " << e << "\n";
        std::cerr << "level_gen: " << broken.size() << " broken level rule" << (broken.size() == 1 ? "" : "s")
                  << " (tools/level_gen/ChartCheck.h)\n";
        return 1;
    }
    if (!reportFile.empty() && !writeFile(reportFile, Json{{"levels", report}}.dump(2) + "\n")) return 1;
    if (sceneList && !writeBelow(root, "SceneList.json", Json{{"scenes", list}}.dump(2) + "\n", "--scene-list"))
        return 1;
    if (splitting) {
        std::sort(index.begin(), index.end(),
                  [](const Json& a, const Json& b) { return a["order"].get<int>() < b["order"].get<int>(); });
        if (!writeBelow(bundlesRoot, "LevelIndex.json", Json{{"levels", index}}.dump(2) + "\n", "--bundles")) return 1;
    }

    for (const std::string& what : engine.omitted())
        std::cerr << "level_gen: warning: left out, the engine does not read it: " << what << "\n";
    if (!stamp.empty() && !writeFile(stamp, "")) return 1;
    return 0;
}
