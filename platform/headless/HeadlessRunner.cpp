/*
 * Steps the engine with a fixed frame time and counts the frames; `done`, the quit request and the
 * limit are tested before a step, so a condition already true runs no frame.
 */
#include "platform/headless/HeadlessRunner.h"

#include "engine/core/Application.h"
#include "engine/core/Engine.h"

namespace platform {

long long HeadlessRunner::Run(const std::function<bool()>& done) {
    engine::Engine& eng = engine::Engine::Instance();
    engine::Application::SetPlaying(true);
    long long frames = 0;
    while (!engine::Application::IsQuitRequested()) {
        if (done && done()) break;
        if (options_.maxFrames > 0 && frames >= options_.maxFrames) break;
        eng.Step(options_.frameTime);
        ++frames;
    }
    if (engine::Application::IsQuitRequested()) eng.NotifyQuit();
    return frames;
}

}  // namespace platform
