#include "app/Modes.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/UiKitShowcase.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "game/GameComponents.h"
#include "game/data/RecordTool.h"
#include "game/gameplay/HeadlessDemo.h"
#include "game/gameplay/ScriptPlayer.h"
#include "game/toolkit/common/SDKManager.h"
#include "game/toolkit/download/FetchCommand.h"

namespace app {

bool IsScreenshotFile(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

std::string CheckOptions(const Options& o) {
    if (o.frames < 0) return "--frames must be 0 or more";
    if (o.maxSeconds && (!std::isfinite(*o.maxSeconds) || *o.maxSeconds < 0.0f))
        return "--max-seconds must be 0 or more seconds";
    if (!o.screenshot.empty()) {
        // Without a frame count the run ends only when the player quits, and a window nobody sees
        // (offscreen) would never end.
        if (o.frames <= 0) return "--screenshot needs --frames N (N > 0): the picture is the last of N frames";
        if (!IsScreenshotFile(o.screenshot))
            return "--screenshot writes .png, .jpg or .jpeg files, not \"" + o.screenshot + "\"";
    }
    if (o.reportFrameTimes && o.frames > 0 && o.frames <= kFrameTimesWarmUp)
        return "--frame-times leaves out the first " + std::to_string(kFrameTimesWarmUp) +
               " frames: give --frames more than that";
    return {};
}

int RunPrintRecord(const Options&) { return game::PrintRecord(std::cout, std::cerr); }

int RunFetchCommand(const Options& o) {
    return game::RunFetch(o.fetchUrl, o.fetchOut, std::cerr, isatty(fileno(stderr)) != 0);
}

void StartGame() {
    engine::SceneLoader::Install();
    game::RegisterGameComponents();
    engine::ComponentRegistry::AddRegistrations(&RegisterAppComponents);
    // The toolkit's root object: persistent, loads the player record, starts the services.
    engine::GameObject::Create("SDKManager")->AddComponent<game::SDKManager>();
}

int RunUiKitHeadless(const Options& o) {
    StartGame();
    std::string error;
    if (!LoadUiKitScene(&error)) {
        std::cerr << "cadenzo: " << error << "\n";
        return kExitLevel;
    }
    // Frames of the headless clock up to --max-seconds (at least one: the canvases lay out, hit
    // tests and draw lists are made as in a window).
    const int frames = std::max(1, static_cast<int>(std::lround(o.maxSeconds.value_or(0.0f) * 60.0f)));
    engine::Engine::Instance().RunFrames(frames);
    size_t widgets = 0;
    for (engine::Canvas* c : engine::Canvas::RootCanvases()) widgets += c->CollectHitTargets().size();
    std::cout << "scene " << kUiKitScene << ": " << frames << " frames, " << widgets << " widgets take the pointer\n";
    return kExitOk;
}

int RunHeadless(const Options& o) {
    if (o.scene == kUiKitScene) return RunUiKitHeadless(o);
    StartGame();
    if (!o.script.empty()) {
        const int status = game::RunScriptFile(o.script, std::cout);
        return status == game::kScriptRefused ? kExitUsage : status == 0 ? kExitOk : kExitFailed;
    }
    game::DemoOptions demo;
    if (!o.scene.empty()) demo.scene = o.scene;
    demo.autoPlay = o.autoPlay;
    demo.taps = o.taps;
    demo.maxSeconds = o.maxSeconds;
    return game::RunHeadlessDemo(demo, std::cout);
}

int RunGame(const Options& o) {
    if (CanOpenWindow()) return RunWindowed(o, false);
    // The frame options are about drawing: they draw on the offscreen driver.
    if (o.frames > 0 || !o.screenshot.empty() || o.reportFrameTimes) {
        if (o.frames <= 0) {
            std::cerr << "cadenzo: without a display, --frame-times needs --frames N: nothing else would end "
                         "the run\n";
            return kExitUsage;
        }
        return RunWindowed(o, true);
    }
    // No display: the level runs headless by itself, as a demonstration.
    Options headless = o;
    if (headless.taps.empty()) headless.autoPlay = true;
    std::cerr << "cadenzo: no display; running the level headless (use --headless to choose this)\n";
    return RunHeadless(headless);
}

}  // namespace app
