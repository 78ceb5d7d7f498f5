#pragma once
// The desktop runner: a resizable portrait window (9:16, letterboxed) with an OpenGL 3.3 context,
// the GL renderer and the UI pass over it in the engine's render stage, the SDL_mixer audio
// backend, and SDL's input fed to the engine. Run drives frames with real frame times held to
// Application::targetFrameRate.
// Without a display, the "offscreen" option gives the same GL context through SDL's offscreen
// video driver (tests, screenshots on CI). One runner per process; main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/GlRenderer.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/UiRenderer.h"

struct SDL_Window;

namespace platform {

class SdlAudioBackend;

struct SdlAppOptions {
    /// Window size in points (the drawable may have more pixels on high-density displays).
    int width = 405;
    int height = 720;
    std::string title = "Cadenzo";
    /// SDL's offscreen video driver and no visible window: needs no display.
    bool offscreen = false;
    /// Tries at starting a video driver that shows windows before Init gives up (not offscreen):
    /// a display server may refuse a connection now and then (Xvfb does under load), and SDL
    /// would then quietly settle on its offscreen driver.
    int videoAttempts = 5;
    /// Install the SDL_mixer backend (the headless one stays when false or when it cannot open).
    bool audio = true;
    /// Audio on SDL's "dummy" driver even when a device is there.
    bool dummyAudio = false;
    /// Wait for the display's refresh on each swap (the frame pacer holds the rate either way).
    bool vsync = false;
    /// Longest frame time given to the engine, seconds: a stall becomes one long frame, not a leap.
    float maxFrameTime = 1.0f / 3.0f;
    /// The aspect kept by letterboxing.
    int aspectWidth = 9;
    int aspectHeight = 16;
};

/// Outcome of an SdlApp call that can fail: `error` says why when `success` is false.
struct SdlResult {
    bool success = false;
    std::string error;
};

class SdlApp {
public:
    SdlApp();
    /// Shuts down if still running.
    ~SdlApp();
    SdlApp(const SdlApp&) = delete;
    SdlApp& operator=(const SdlApp&) = delete;

    /// Opens the window and the GL context, joins the renderer to the frame loop, sets
    /// engine::Screen to the letterboxed size and installs the audio backend. Fails (and leaves
    /// nothing behind) when no window or 3.3 context can be made, and, unless `offscreen`, when
    /// no driver that shows windows starts in `videoAttempts` tries.
    SdlResult Init(const SdlAppOptions& options = {});

    /// Runs frames until `done` returns true (asked before each frame; may be empty), the window
    /// is closed, or engine::Application::Quit is called: events, one engine step of the real
    /// time since the previous frame (at most `maxFrameTime`), the picture, then a wait for the
    /// target frame rate. Calls OnApplicationQuit when quitting. Returns the frames run.
    long long Run(const std::function<bool()>& done = {});
    /// One frame of that loop, for a caller that owns the loop: false (and no frame) once the window
    /// is closed, Quit was called or `done` answers true. The pacing carries on from one call to the
    /// next, and into a later Run.
    bool Tick(const std::function<bool()>& done = {});

    /// One frame of `dt` seconds without waiting (tests, tools): events, engine step, present.
    void Frame(float dt);

    /// The last frame drawn, rows bottom-up, the size of engine::Screen; nullptr before the first.
    std::shared_ptr<engine::Texture2D> CaptureFrame() const;
    /// Writes the last frame drawn as a PNG or JPEG file, as the name's extension says
    /// (SdlImage::WriteFile).
    SdlResult Screenshot(const std::string& path) const;

    /// Closes audio, renderer, context and window; the engine returns to the headless audio
    /// backend and the default screen size. Safe to call twice.
    void Shutdown();

    bool initialized() const { return window_ != nullptr; }
    /// The window (nullptr before Init): for its title, icon or size. Owned by the runner.
    SDL_Window* window() const { return window_; }
    /// SDL's video driver ("x11", "wayland", "offscreen").
    std::string videoDriver() const;
    /// The audio driver in use ("" when the headless backend plays).
    std::string audioDriver() const;
    GlRenderer& renderer() { return renderer_; }
    /// The 2D pass that draws the canvases over the scene.
    UiRenderer& uiRenderer() { return ui_; }
    const Letterbox& letterbox() const { return letterbox_; }

private:
    void PumpEvents();
    void UpdateSize();
    void StepAndPresent(float dt);

    SdlAppOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlRenderer renderer_;
    UiRenderer ui_;
    Letterbox letterbox_;
    SdlInput input_;
    FramePacer pacer_;
    SdlAudioBackend* audio_ = nullptr;  // owned by engine::AudioSystem once installed
    bool minimized_ = false;
    bool subsystemAdded_ = false;
    bool looping_ = false;
    double dt_ = 1.0 / 60.0;
};

/// True when the environment names a display to show windows on: DISPLAY or WAYLAND_DISPLAY is
/// set and SDL_VIDEODRIVER does not ask for the offscreen or dummy driver. Opens nothing.
bool DisplayNamed();

/// True when a display can be used: DISPLAY or WAYLAND_DISPLAY is set and SDL opens a video
/// driver that shows windows (asked a few times, as Init does; false at once when SDL_VIDEODRIVER
/// names the offscreen or dummy driver).
bool DisplayAvailable();

}  // namespace platform
