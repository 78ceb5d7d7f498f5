// The game in a window. It starts at the start-up screen and goes on through the panels (home
// screen, levels, revive, level complete), as a player gets it. The level options (--scene, --auto,
// --taps, --max-seconds) play the scripted player's steps for them on the window's frames: the way to
// the level's start hand, and with --auto, --taps or --max-seconds the tap on it and the steering;
// after that the window plays on (--max-seconds ends it). Escape is the back key the panel manager
// answers; closing the window quits. The scene "UiKit" is the UI kit's showcase: its widgets respond
// to the mouse, Escape quits, and no level runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/Modes.h"
#include "app/UiKitShowcase.h"
#include "app/WindowedModule.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneLoader.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/ScriptPlayer.h"
#include "platform/sdl/SdlApp.h"

namespace app {
namespace {

constexpr size_t kWarmUpFrames = static_cast<size_t>(kFrameTimesWarmUp);

/// What every frame of the window is asked before it runs, whoever owns the loop: the frame budget,
/// Escape for the showcase, and the frame times.
class FrameGate {
public:
    FrameGate(const Options& o, bool escapeQuits) : options_(o), escapeQuits_(escapeQuits) {}

    /// True when the frame must not run (the window stops).
    bool Stop() {
        if (stopped_) return true;
        if (options_.reportFrameTimes) {
            // The interval between the starts of two frames (events, engine step, drawing, presenting),
            // measured unpaced so that what is timed is the work.
            const auto now = std::chrono::steady_clock::now();
            if (started_) frameMs_.push_back(std::chrono::duration<double, std::milli>(now - last_).count());
            started_ = true;
            last_ = now;
        }
        if (options_.frames > 0 && frames_ >= options_.frames) return stopped_ = true;
        if (escapeQuits_ && engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Application::Quit();
        ++frames_;
        return false;
    }

    void PrintFrameTimes(const std::string& driver) {
        if (frameMs_.size() <= kWarmUpFrames) {
            std::cerr << "cadenzo: no frame times: " << frameMs_.size() << " frames drawn, and the first "
                      << kWarmUpFrames << " are left out\n";
            return;
        }
        frameMs_.erase(frameMs_.begin(), frameMs_.begin() + kWarmUpFrames);
        std::sort(frameMs_.begin(), frameMs_.end());
        auto at = [&](double q) { return frameMs_[static_cast<size_t>(q * static_cast<double>(frameMs_.size() - 1))]; };
        std::printf("frames=%zu median=%.2f ms p99=%.2f ms max=%.2f ms (%s video driver)\n", frameMs_.size(), at(0.5),
                    at(0.99), frameMs_.back(), driver.c_str());
    }

private:
    Options options_;
    bool escapeQuits_;
    long long frames_ = 0;
    std::vector<double> frameMs_;
    std::chrono::steady_clock::time_point last_;
    bool started_ = false;
    bool stopped_ = false;
};

/// Plays the window's scene: the showcase, or the game from its start-up screen with the level
/// options' steps first. "" when it ran, else why not.
std::string PlayInWindow(const Options& o, platform::SdlApp& sdl, FrameGate& gate) {
    auto stop = [&gate] { return gate.Stop(); };
    if (o.scene == kUiKitScene) {
        std::string error;
        if (!LoadUiKitScene(&error)) return error;
        sdl.Run(stop);
        return {};
    }
    if (PlaysALevel(o)) {
        std::ostringstream steps;
        // The window's game is playing from its first frame on, through the steps and after them.
        engine::Application::SetPlaying(true);
        const int status = RunLevelSteps(o, false, steps, [&] { return sdl.Tick(stop); });
        engine::Debug::Log("the level options' steps:\n" + steps.str());
        if (status != kExitOk) {
            // The failed step's line is the last one printed.
            std::string line, last;
            for (std::istringstream in(steps.str()); std::getline(in, line);)
                if (!line.empty()) last = line;
            return last;
        }
        // --max-seconds ends the window with the steps; otherwise the player plays on (a quit asked
        // for during the steps ends the loop at once).
        if (!o.maxSeconds || engine::Application::IsQuitRequested()) sdl.Run(stop);
        return {};
    }
    if (!engine::SceneManager::LoadScene(game::kFirstScene))
        return std::string("the start-up scene ") + game::kFirstScene + " cannot be loaded (see the log)";
    sdl.Run(stop);
    return {};
}

}  // namespace

int RunWindowedHere(const Options& o, bool offscreen) {
    platform::SdlApp sdl;
    platform::SdlAppOptions sdlOptions;
    sdlOptions.offscreen = offscreen;
    if (auto r = sdl.Init(sdlOptions); !r.success) {
        std::cerr << "cadenzo: cannot open " << (offscreen ? "an offscreen window" : "a window on the display") << ": "
                  << r.error << "\n";
        if (!offscreen)
            std::cerr << "cadenzo: without a display (DISPLAY and WAYLAND_DISPLAY unset, or SDL_VIDEODRIVER=offscreen) "
                         "the game plays headless or draws offscreen\n";
        return kExitFailed;
    }
    StartGame();
    // Played by someone: frames keep drawing while a level's file is read and parsed. A run of a
    // given number of frames (pictures, frame times) takes the same frames to load every time.
    engine::SceneLoader::SetOverlapFrames(o.frames == 0);
    game::AudioManager* audio = game::AudioManager::Instance();
    audio->turnBGM = game::PlayerLocalData::GetOpenBGM();
    audio->turnSound = game::PlayerLocalData::GetOpenSound();

    FrameGate gate(o, o.scene == kUiKitScene);
    if (o.reportFrameTimes) engine::Application::SetTargetFrameRate(0);
    const std::string error = PlayInWindow(o, sdl, gate);
    if (o.reportFrameTimes) gate.PrintFrameTimes(sdl.videoDriver());
    int status = kExitOk;
    if (!error.empty()) {
        std::cerr << "cadenzo: " << error << "\n";
        status = kExitLevel;
    } else if (!o.screenshot.empty()) {
        if (auto r = sdl.Screenshot(o.screenshot); !r.success) {
            std::cerr << "cadenzo: cannot write the screenshot: " << r.error << "\n";
            status = kExitFailed;
        }
    }
    sdl.Shutdown();
    return status;
}

}  // namespace app

extern "C" {
__attribute__((visibility("default"))) int cadenzo_windowed_abi() { return app::kWindowedModuleAbi; }
// A named display that does not answer is an error to report (RunWindowed), not a reason to draw
// where nobody sees it.
__attribute__((visibility("default"))) bool cadenzo_windowed_display_named() { return platform::DisplayNamed(); }
__attribute__((visibility("default"))) int cadenzo_windowed_run(const app::Options* options, bool offscreen) {
    return app::RunWindowedHere(*options, offscreen);
}
}
