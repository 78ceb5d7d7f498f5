#pragma once
// Runs the engine without a window or audio device: fixed frame times, as fast as the machine
// allows, never reading the wall clock for game time.

#include <functional>

namespace platform {

struct HeadlessOptions {
    float frameTime = 1.0f / 60.0f;
    /// Stop after this many frames (0: no limit).
    long long maxFrames = 0;
};

class HeadlessRunner {
public:
    explicit HeadlessRunner(HeadlessOptions options = {}) : options_(options) {}

    /// Steps frames until `done` returns true, the application asks to quit, or the frame limit is
    /// reached. Returns the number of frames run.
    long long Run(const std::function<bool()>& done = {});

private:
    HeadlessOptions options_;
};

}  // namespace platform
