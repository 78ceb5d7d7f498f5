/*
 * Runs the engine in one SDL window with an OpenGL context. Init starts video, opens the window
 * and context, then registers the scene renderer and the UI pass as engine subsystems, so that the
 * engine's own step does the drawing. Each turn of the loop takes the waiting events, steps the
 * engine, puts the finished frame into the window and swaps buffers; Tick does one turn and Run
 * repeats it. Every size change goes through the letterbox, whose viewport sets both the
 * renderer's frame and the game's screen resolution. Shutdown takes everything down while the
 * context still exists. The free functions at the end tell whether a visible window is possible at
 * all.
 */
#include "platform/sdl/SdlApp.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/render/Screen.h"
#include "engine/ui/detail/UiSubsystems.h"
#include "platform/sdl/SdlAudioBackend.h"
#include "platform/sdl/SdlImage.h"

namespace platform {

namespace {
bool gRunning = false;  // one window and context per process

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

constexpr Uint32 kVideo = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr int kDisplayProbeAttempts = 4;
constexpr Uint32 kRetryDelayMs = 50;  // grows with each try

// SDL's "offscreen" and "dummy" drivers start without any display, so a successful start alone
// proves nothing; null means video is not running.
bool ShowsWindows(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

/// Starts SDL video on a driver that shows windows. When the display's own driver fails to connect,
/// SDL goes down its list to the offscreen driver without a word: that counts as a failed try.
/// On failure nothing stays initialised and `error` says why.
bool StartVisibleVideo(int attempts, std::string* error) {
    // At least one try is made, so a failure always has a reason in `error`.
    attempts = std::max(attempts, 1);
    for (int i = 0; i < attempts; ++i) {
        // The wait grows by 50 ms a try: four attempts pause 50, 100 and 150 ms, 300 ms in all, on
        // the calling thread.
        if (i > 0) SDL_Delay(kRetryDelayMs * static_cast<Uint32>(i));
        if (SDL_InitSubSystem(kVideo) != 0) {
            *error = std::string("cannot start SDL video: ") + SDL_GetError();
            continue;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (ShowsWindows(driver)) return true;
        *error = std::string("the display's video driver did not start (SDL fell back to \"") +
                 (driver ? driver : "none") + "\")";
        // Gives back this try's hold on video; while it stayed up, the next SDL_InitSubSystem
        // would keep the fallback driver instead of choosing again.
        SDL_QuitSubSystem(kVideo);
        if (i + 1 < attempts) engine::Debug::Log(*error + "; trying again");
    }
    *error += " in " + std::to_string(attempts) + (attempts == 1 ? " try" : " tries");
    return false;
}
}  // namespace

SdlApp::SdlApp() : input_(letterbox_) {}

SdlApp::~SdlApp() { Shutdown(); }

SdlResult SdlApp::Init(const SdlAppOptions& options) {
    // A second call succeeds without looking at its options; the running window keeps the first
    // ones.
    if (initialized()) return {true, {}};
    if (gRunning) return {false, "another SdlApp is running"};
    options_ = options;
    letterbox_ = Letterbox(options.aspectWidth, options.aspectHeight);

    // SDL reads the hint when video starts, so it is set first, and override priority puts it
    // above the environment variable. The hint outlives this object, so each failure below and
    // Shutdown reset it; otherwise a later visible start would be offscreen too.
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Fingers arrive as touches, and the engine makes the first one act as the mouse; the mouse
    // must not come back as a finger.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (options.offscreen) {
        if (SDL_InitSubSystem(kVideo) != 0) {
            SdlResult r{false, std::string("cannot start SDL video: ") + SDL_GetError()};
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
            return r;
        }
    } else if (std::string why; !StartVisibleVideo(options.videoAttempts, &why)) {
        return {false, why};
    }
    // Undoes a half-finished start, whichever of window and context exist by then. SDL's message
    // is appended first, before the clean-up calls can replace it, and the context goes before its
    // window.
    auto fail = [&](std::string why) {
        why += SDL_GetError();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(kVideo);
        if (options.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return SdlResult{false, why};
    };

    // SDL takes these attributes into account when it creates the window and context, so they must
    // be set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene has its own depth buffer
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 1), std::max(options.height, 1), flags);
    if (!window_) return fail("cannot open a window: ");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail("cannot create an OpenGL 3.3 core context: ");
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    std::string why;
    if (!renderer_.Init(&why)) return fail(why + " ");
    if (!ui_.Init(&renderer_, &why)) {
        // The renderer's GL objects must be freed while the context exists; `fail` deletes it.
        renderer_.Shutdown();
        return fail(why + " ");
    }

    // Gives the renderer and Screen their size before the first step can draw.
    UpdateSize();
    engine::Engine::Instance().AddSubsystem(&renderer_, engine::SubsystemOrder::Draw3D);
    // The canvases' lists are built in the same slot: the pass joins after the engine's builder.
    engine::detail::EnsureUiSubsystems();
    engine::Engine::Instance().AddSubsystem(&ui_, engine::SubsystemOrder::UiDraw);
    subsystemAdded_ = true;
    gRunning = true;
    engine::Debug::Log("Window on " + videoDriver() + ", " + renderer_.description());

    if (options.audio) {
        SdlAudioOptions ao;
        ao.forceDummy = options.dummyAudio;
        std::string error;
        if (auto backend = SdlAudioBackend::Create(ao, &error)) {
            // The AudioSystem takes ownership on the next line; audio_ only keeps a plain pointer.
            // Missing sound is logged and does not fail Init.
            audio_ = backend.get();
            engine::AudioSystem::Instance().SetBackend(std::move(backend));
        } else {
            engine::Debug::LogError(error + "; sound is off");
        }
    }
    SDL_StopTextInput();
    return {true, {}};
}

void SdlApp::Shutdown() {
    if (!initialized()) return;
    // The backend is cleared only if it is still ours. Another may have replaced it, so audio_ is
    // compared by address and not followed.
    if (audio_ && &engine::AudioSystem::Instance().backend() == static_cast<engine::AudioBackend*>(audio_))
        engine::AudioSystem::Instance().SetBackend(nullptr);
    audio_ = nullptr;
    input_.ReleaseAll();
    if (subsystemAdded_) {
        // Both leave the engine before their GL objects go, so that no later step can draw with
        // them.
        engine::Engine::Instance().RemoveSubsystem(&renderer_);
        engine::Engine::Instance().RemoveSubsystem(&ui_);
    }
    subsystemAdded_ = false;
    SDL_GL_MakeCurrent(window_, context_);
    ui_.Shutdown();
    renderer_.Shutdown();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(kVideo);
    if (options_.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    engine::Screen::ResetResolution();
    gRunning = false;
}

std::string SdlApp::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

std::string SdlApp::audioDriver() const { return audio_ ? audio_->driverName() : std::string(); }

// The game sees the viewport's size, not the window's: at 9:16, a drawable of 1600 x 1600 pixels
// gives a screen of 900 x 1600.
void SdlApp::UpdateSize() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    letterbox_.Update(ww, wh, dw, dh);
    const Viewport& vp = letterbox_.viewport();
    if (vp.width <= 0 || vp.height <= 0) return;  // minimised: keep the last size
    renderer_.SetTargetSize(vp.width, vp.height);
    engine::Screen::SetResolution(vp.width, vp.height);
}

void SdlApp::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            engine::Application::Quit();
            continue;
        }
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateSize(); break;
            case SDL_WINDOWEVENT_CLOSE: engine::Application::Quit(); break;
            // Once focus is gone, key releases go to another window, and whatever was held would
            // stay down.
            case SDL_WINDOWEVENT_FOCUS_LOST: input_.ReleaseAll(); break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // minimized_ pairs the notices: maximising a window that was not minimised reports
                // no resume.
                if (!minimized_) engine::Engine::Instance().NotifyPause(true);
                minimized_ = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (minimized_) engine::Engine::Instance().NotifyPause(false);
                minimized_ = false;
                break;
            default: break;
            }
            continue;
        }
        input_.Handle(e);
    }
}

void SdlApp::StepAndPresent(float dt) {
    // Keeps a stall from becoming one huge step: with a maxFrameTime of 0.1, a frame that took 2 s
    // advances the game 0.1 s. The limit must not be negative, as std::clamp needs ordered bounds.
    engine::Engine::Instance().Step(std::clamp(dt, 0.0f, options_.maxFrameTime));
    if (!initialized()) return;  // a frame's code may shut the runner down
    SDL_GL_MakeCurrent(window_, context_);
    renderer_.Present(letterbox_);
    SDL_GL_SwapWindow(window_);
}

// One turn with the caller's own time step; unlike Tick, it neither paces nor looks at quit
// requests.
void SdlApp::Frame(float dt) {
    if (!initialized()) return;
    PumpEvents();
    StepAndPresent(dt);
}

bool SdlApp::Tick(const std::function<bool()>& done) {
    if (!initialized()) return false;
    if (!looping_) {
        looping_ = true;
        engine::Application::SetPlaying(true);
        pacer_.Restart();
        pacer_.Pace(0);
        const int fps = engine::Application::targetFrameRate();
        // No frame has been timed yet, so the first step takes its nominal length: 1/30 s at a
        // target of 30, 1/60 s when no target is set.
        dt_ = fps > 0 ? 1.0 / fps : 1.0 / 60.0;
    }
    PumpEvents();
    // Tested after the events and before the step, so closing the window ends the loop without
    // another frame. `done` may also end it before the first one, and is not asked once a quit is
    // requested.
    if (engine::Application::IsQuitRequested() || (done && done())) return false;
    StepAndPresent(static_cast<float>(dt_));
    // A frame that asked to quit has run; the next call ends the loop.
    if (!engine::Application::IsQuitRequested()) dt_ = pacer_.Pace(engine::Application::targetFrameRate());
    return true;
}

long long SdlApp::Run(const std::function<bool()>& done) {
    if (!initialized()) return 0;
    long long frames = 0;
    while (Tick(done)) ++frames;
    // Ending through `done` sends no quit notice. Code that calls Tick itself gets none from here
    // either.
    if (engine::Application::IsQuitRequested()) engine::Engine::Instance().NotifyQuit();
    return frames;
}

std::shared_ptr<engine::Texture2D> SdlApp::CaptureFrame() const {
    if (!initialized()) return nullptr;
    SDL_GL_MakeCurrent(window_, context_);
    return renderer_.ReadFrame();
}

SdlResult SdlApp::Screenshot(const std::string& path) const {
    std::shared_ptr<engine::Texture2D> frame = CaptureFrame();
    // An app that is not initialised ends here as well.
    if (!frame) return {false, path + ": no frame has been drawn"};
    ImageWriteResult written = SdlImage::WriteFile(*frame, path);
    return {written.success, written.error};
}

bool DisplayNamed() {
    if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
    // A driver asked for by name is the answer; SDL would not try another after it.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked == nullptr || *asked == '\0' || ShowsWindows(asked);
}

bool DisplayAvailable() {
    if (!DisplayNamed()) return false;
    // With video already up, its current driver is the answer and no probe is needed.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return ShowsWindows(SDL_GetCurrentVideoDriver());
    std::string ignored;
    if (!StartVisibleVideo(kDisplayProbeAttempts, &ignored)) return false;
    // The probe drops its own hold, so asking does not leave video running.
    SDL_QuitSubSystem(kVideo);
    return true;
}

}  // namespace platform
