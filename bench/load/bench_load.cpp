// The Minuet level's scene (384 objects, 270 KB of JSON) loaded from its file bytes into a fresh
// scene, from the JSON and from its cooked form (the build's resources folder). Each iteration
// times the parse and the build of every object, activation included; the scene is unloaded and
// its objects freed outside the timing.
//   warm: the templates it refers to stay cached from the first load (a level played again)
//   cold: the template cache is emptied before each load, so its templates are read and built too
//         (from JSON for the JSON case, from their cooked files for the cooked one)

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneLoader.h"
#include "game/GameComponents.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return std::move(s).str();
}

/// A copy of the resources folder without its cooked files, so the JSON case reads JSON templates.
const std::string& jsonOnlyFolder() {
    static const std::string folder = [] {
        fs::path dir = fs::temp_directory_path() / "cadenzo-bench-load-json";
        fs::remove_all(dir);
        fs::copy(CADENZO_RESOURCES_DIR, dir, fs::copy_options::recursive);
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".cooked") fs::remove(e.path());
        return dir.string();
    }();
    return folder;
}

void BM_LoadMinuet(benchmark::State& state) {
    using namespace engine;
    const bool cooked = state.range(0) != 0;
    const bool cold = state.range(1) != 0;
    Debug::SetConsoleEnabled(false);
    Engine& eng = Engine::Instance();
    eng.Reset();
    SceneLoader::Install();
    game::RegisterGameComponents();
    const std::string root = cooked ? std::string(CADENZO_RESOURCES_DIR) : jsonOnlyFolder();
    Resources::SetRoot(root);
    const std::string bytes = readFile(root + (cooked ? "/scenes/Minuet.scene.cooked" : "/scenes/Minuet.scene.json"));
    if (bytes.empty()) {
        state.SkipWithError("no Minuet scene in the resources folder (build the resources first)");
        return;
    }
    int objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) Resources::SetRoot(root);  // empties the caches of templates and assets
        Scene* scene = SceneManager::CreateScene("Bench");
        state.ResumeTiming();
        SceneFileResult r = SceneFile::LoadScene(bytes, "Minuet", scene);
        state.PauseTiming();
        if (!r) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        objects = scene->rootCount();
        SceneManager::UnloadScene(scene);
        eng.Step(1.0f / 60);  // frees the destroyed objects
        state.ResumeTiming();
    }
    state.counters["roots"] = objects;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    eng.Reset();
}
BENCHMARK(BM_LoadMinuet)
    ->ArgNames({"cooked", "cold"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
