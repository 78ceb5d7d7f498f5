#pragma once
// What the windowed UI benchmarks draw their panels over: the first level, Minuet, at 405 x 720 with
// its line steering itself, on the X server in DISPLAY or else on SDL's offscreen driver, with a data
// folder of its own (removed at Stop). Start answers why the level does not run (the benchmark skips
// with that), or "" once the run has begun.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "game/GameComponents.h"
#include "game/gameplay/GameManager.h"
#include "game/toolkit/common/SDKManager.h"
#include "platform/sdl/SdlApp.h"

namespace bench_support {

struct MinuetWindow {
    platform::SdlApp app;
    platform::SdlAppOptions options;
    std::filesystem::path data;

    /// `dataName`: the data folder's name in the temporary folder.
    std::string Start(const std::string& resources, const std::string& dataName) {
        using namespace engine;
        if (!std::filesystem::exists(resources + "/scenes/Minuet.scene.json"))
            return "the level Minuet has not been built (target cadenzo_resources)";
        Engine::Instance().Reset();
        data = std::filesystem::temp_directory_path() / dataName;
        std::filesystem::create_directories(data);
        Application::SetPersistentDataPath(data.string());
        Resources::SetRoot(resources);
        options.offscreen = !platform::DisplayAvailable();
        options.audio = false;
        if (platform::SdlResult init = app.Init(options); !init.success) return init.error;
        SceneLoader::Install();
        game::RegisterGameComponents();
        GameObject::Create("SDKManager")->AddComponent<game::SDKManager>();
        auto load = game::GameManager::Instance()->PreloadLoadingScene("Minuet");
        for (int i = 0; i < 600 && load && !load->isDone(); ++i) app.Frame(1.0f / 60);
        if (!load || !load->isDone() || !load->error().empty() || !game::GameManager::Instance()->lineController) {
            app.Shutdown();
            return "the level did not load";
        }
        game::GameManager* gm = game::GameManager::Instance();
        gm->gameStart();
        gm->IsAuto = true;
        return "";
    }

    /// Closes the window and the engine, removes the data folder.
    void Stop() {
        app.Shutdown();
        engine::Engine::Instance().Reset();
        std::filesystem::remove_all(data);
    }

    bool x11() const { return !options.offscreen; }
};

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace bench_support
