// The game in a window: without --scene it starts at the start-up screen and goes on through the
// panels (home screen, levels, revive, level complete), as a player gets it. With --scene a level is
// played on its own: the level shows and waits for a tap, the run goes, and after a death or a win
// the next tap starts the level again. The menus are drawn by the panels; until they are,
// the end of a run is the level's own end step (the panel it asks for is logged). The scene "UiKit" is
// the UI kit's showcase: its widgets respond to the mouse, and no level runs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

#include "app/Modes.h"
#include "app/UiKitShowcase.h"
#include "app/WindowedModule.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/SceneLoader.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/gameplay/ScriptPlayer.h"
#include "game/ui/UIManager.h"
#include "platform/sdl/SdlApp.h"

namespace app {
namespace {

using game::GameManager;
using game::LineController;
using game::UIManager;

constexpr size_t kWarmUpFrames = static_cast<size_t>(kFrameTimesWarmUp);

enum class Phase { Loading, WaitingForTap, Running, Ended };

class LevelSession {
public:
    explicit LevelSession(const Options& o) : options_(o) {}

    /// Called before every frame; returns true to stop (the frame is not drawn).
    bool BeforeFrame() {
        if (options_.frames > 0 && framesDrawn_ >= options_.frames) return true;
        GameManager* gm = GameManager::Instance();
        const bool tapped = engine::Input::GetMouseButtonDown(0) || engine::Input::GetKeyDown(engine::KeyCode::Space);
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Application::Quit();
        switch (phase_) {
        case Phase::Loading:
            if (!load_) {
                // The level's place in the play order, as the main panel sets it: the plain line
                // takes its colour and the crowns their slots from it.
                const auto& order = game::GameConfig::LevelNamesOrder;
                if (auto it = std::find(order.begin(), order.end(), scene()); it != order.end())
                    gm->curLevelID = static_cast<int32_t>(it - order.begin());
                load_ = gm->PreloadLoadingScene(scene());
                if (!load_) {
                    error_ = "the level scene \"" + scene() + "\" cannot be loaded (see the log)";
                    return true;
                }
            }
            if (load_->isDone()) {
                if (!load_->error().empty() || !gm->lineController) {
                    error_ = "the level scene \"" + scene() +
                             "\" failed to load: " + (load_->error().empty() ? "it has no line" : load_->error());
                    return true;
                }
                load_.reset();
                phase_ = Phase::WaitingForTap;
                engine::Debug::Log("level " + scene() + " ready: tap to start");
                if (options_.autoPlay || !options_.taps.empty()) Start();
            }
            break;
        case Phase::WaitingForTap:
            if (tapped) Start();
            break;
        case Phase::Running: {
            LineController* line = gm->lineController.get();
            if (!line || line->lineStatus == LineController::Idle) {
                phase_ = Phase::Ended;
                engine::Debug::Log(std::string("run ended: ") +
                                   (line && line->gameObject()->activeSelf() ? "dead" : "win"));
                break;
            }
            if (options_.maxSeconds && line->timeCount >= *options_.maxSeconds) {
                engine::Debug::Log("run stopped at --max-seconds");
                return true;
            }
            while (nextTap_ < options_.taps.size() && line->timeCount + 1.0f / 60 >= options_.taps[nextTap_]) {
                engine::InputInjector::TapKey(engine::KeyCode::Space);
                ++nextTap_;
            }
            break;
        }
        case Phase::Ended:
            // The end step opens its panel one second after the run ends; a tap after that replays
            // (also when the panel's template is not built, and the end step showed nothing).
            if (tapped && (UIManager::Instance()->IsActive(UIManager::SUCCEDPANEL) ||
                           UIManager::Instance()->IsActive(UIManager::REVIVEPANEL) || EndStepDone())) {
                UIManager::Instance()->HidePanel(UIManager::SUCCEDPANEL, false);
                UIManager::Instance()->HidePanel(UIManager::REVIVEPANEL, false);
                // What the level-complete panel does when it closes: the run's counts start again.
                gm->ResetGame();
                gm->RevivedCount = 0;
                gm->DiamondRevivedCount = 0;
                phase_ = Phase::Loading;
                engine::Debug::Log("replaying the level");
            }
            break;
        }
        ++framesDrawn_;
        return false;
    }

    const std::string& error() const { return error_; }

private:
    /// The line's end step (its delayed call one second after the run ended) has run.
    static bool EndStepDone() {
        LineController* line = GameManager::Instance()->lineController.get();
        return !line || !line->IsInvoking();
    }

    const std::string& scene() const { return options_.scene; }

    void Start() {
        GameManager* gm = GameManager::Instance();
        gm->IsRevive = false;
        gm->gameStart();
        if (options_.autoPlay) gm->IsAuto = true;
        // The tap that started the run is still held: it must not also turn the line.
        if (LineController* line = gm->lineController.get()) line->keydown = true;
        nextTap_ = 0;
        phase_ = Phase::Running;
        engine::Debug::Log("run started");
    }

    Options options_;
    Phase phase_ = Phase::Loading;
    std::shared_ptr<engine::AsyncOperation> load_;
    size_t nextTap_ = 0;
    long long framesDrawn_ = 0;
    std::string error_;
};

/// A scene that runs by itself once loaded: the whole game from its start-up screen (Escape is then
/// the back key the panel manager answers; closing the window quits), or the UI kit's showcase
/// (Escape quits). No level of its own, no run.
class SceneSession {
public:
    /// `load` loads the scene, or says why it cannot.
    SceneSession(const Options& o, std::function<bool(std::string* error)> load, bool escapeQuits)
        : options_(o), load_(std::move(load)), escapeQuits_(escapeQuits) {}

    /// Called before every frame; returns true to stop (the frame is not drawn).
    bool BeforeFrame() {
        if (options_.frames > 0 && framesDrawn_ >= options_.frames) return true;
        if (escapeQuits_ && engine::Input::GetKeyDown(engine::KeyCode::Escape)) engine::Application::Quit();
        if (!loaded_) {
            loaded_ = true;
            if (!load_(&error_)) return true;
        }
        if (options_.maxSeconds && engine::Time::time() >= *options_.maxSeconds) return true;
        ++framesDrawn_;
        return false;
    }

    const std::string& error() const { return error_; }

private:
    Options options_;
    std::function<bool(std::string*)> load_;
    bool escapeQuits_;
    bool loaded_ = false;
    long long framesDrawn_ = 0;
    std::string error_;
};

bool LoadFirstScene(std::string* error) {
    if (engine::SceneManager::LoadScene(game::kFirstScene)) return true;
    *error = std::string("the start-up scene ") + game::kFirstScene + " cannot be loaded (see the log)";
    return false;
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

    const bool showcase = o.scene == kUiKitScene;
    // Auto-play and scripted taps are about a level on its own: without --scene that is Minuet.
    const bool wholeGame = o.scene.empty() && !o.autoPlay && o.taps.empty();
    Options level = o;
    if (level.scene.empty()) level.scene = "Minuet";
    LevelSession session(level);
    SceneSession scene(o, showcase ? &LoadUiKitScene : &LoadFirstScene, showcase);
    const bool ownScene = showcase || wholeGame;
    // Frame times: the interval between the starts of two frames (events, engine step, drawing,
    // presenting), measured unpaced so that what is timed is the work. The first call comes before
    // any frame, so each later one closes the frame before it.
    std::vector<double> frameMs;
    std::chrono::steady_clock::time_point last;
    bool first = true;
    if (o.reportFrameTimes) engine::Application::SetTargetFrameRate(0);
    sdl.Run([&] {
        if (o.reportFrameTimes) {
            auto now = std::chrono::steady_clock::now();
            if (!first) frameMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            first = false;
            last = now;
        }
        return ownScene ? scene.BeforeFrame() : session.BeforeFrame();
    });
    if (o.reportFrameTimes) {
        if (frameMs.size() > kWarmUpFrames) {
            frameMs.erase(frameMs.begin(), frameMs.begin() + kWarmUpFrames);
            std::sort(frameMs.begin(), frameMs.end());
            auto at = [&](double q) {
                return frameMs[static_cast<size_t>(q * static_cast<double>(frameMs.size() - 1))];
            };
            std::printf("frames=%zu median=%.2f ms p99=%.2f ms max=%.2f ms (%s video driver)\n", frameMs.size(),
                        at(0.5), at(0.99), frameMs.back(), sdl.videoDriver().c_str());
        } else {
            std::cerr << "cadenzo: no frame times: " << frameMs.size() << " frames drawn, and the first "
                      << kWarmUpFrames << " are left out\n";
        }
    }
    int status = kExitOk;
    if (const std::string& error = ownScene ? scene.error() : session.error(); !error.empty()) {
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
