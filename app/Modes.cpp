#include "app/Modes.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "engine/scene/SceneLoader.h"
#include "game/GameComponents.h"
#include "engine/core/GameObject.h"
#include "game/toolkit/common/SDKManager.h"
#include "game/data/RecordTool.h"
#include "game/gameplay/HeadlessDemo.h"
#include "game/toolkit/download/FetchCommand.h"

namespace app {

int RunPrintRecord(const Options&) { return game::PrintRecord(std::cout, std::cerr); }

int RunFetchCommand(const Options& o) {
    return game::RunFetch(o.fetchUrl, o.fetchOut, std::cerr, isatty(fileno(stderr)) != 0);
}

void StartGame() {
    engine::SceneLoader::Install();
    game::RegisterGameComponents();
    // The toolkit's root object: persistent, loads the player record, starts the services.
    engine::GameObject::Create("SDKManager")->AddComponent<game::SDKManager>();
}

int RunHeadless(const Options& o) {
    StartGame();
    game::DemoOptions demo;
    if (!o.scene.empty()) demo.scene = o.scene;
    demo.autoPlay = o.autoPlay;
    demo.taps = o.taps;
    demo.maxSeconds = o.maxSeconds;
    return game::RunHeadlessDemo(demo, std::cout);
}

int RunGame(const Options& o) {
    if (CanOpenWindow() || !o.screenshot.empty()) return RunWindowed(o);
    // No display: the level runs headless by itself, as a demonstration.
    Options headless = o;
    if (headless.taps.empty()) headless.autoPlay = true;
    std::cerr << "cadenzo: no display; running the level headless (use --headless to choose this)\n";
    return RunHeadless(headless);
}

}  // namespace app
