#pragma once
// The executable's modes; each returns the process exit status.

#include <string>
#include <vector>

namespace app {

struct Options {
    std::string dataDir;
    bool printRecord = false;
    bool quiet = false;
    std::string fetchUrl;
    std::string fetchOut;
    // Playing a level.
    bool headless = false;
    std::string scene;
    bool autoPlay = false;
    std::vector<float> taps;
    float maxSeconds = 0.0f;
    // Windowed: stop after this many frames (0: run until quit) and write the last one as a PNG.
    long long frames = 0;
    std::string screenshot;
    bool reportFrameTimes = false;
};

/// Engine and game start-up shared by the modes that play: resources, scenes, components, record.
void StartGame();

/// Prints the save record and the per-level integers as one JSON object.
int RunPrintRecord(const Options& options);
/// Downloads `fetchUrl` to `fetchOut`, resuming from its ".temp" partial file.
int RunFetchCommand(const Options& options);
/// Plays a level without a window (the headless demo).
int RunHeadless(const Options& options);
/// Plays a level in a window (or, for screenshots without a display, SDL's offscreen driver).
int RunWindowed(const Options& options);
/// True when a display is there to open a window on.
bool CanOpenWindow();
/// Plays the game.
int RunGame(const Options& options);

}  // namespace app
