#pragma once
// The executable's modes; each returns the process exit status.

#include <optional>
#include <string>
#include <vector>

namespace app {

/// Exit statuses (listed in --help).
constexpr int kExitOk = 0;
/// The mode could not do its work (window, screenshot, record, download).
constexpr int kExitFailed = 1;
/// The command line was refused.
constexpr int kExitUsage = 2;
/// The level cannot be played.
constexpr int kExitLevel = 3;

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
    /// Stop after this many seconds of game time (0: at the first frame); none: at the run's end.
    std::optional<float> maxSeconds;
    /// A scripted player's steps: the game from its start-up screen through its panels.
    std::string script;
    // Windowed: stop after this many frames (0: run until quit) and write the last one as a picture.
    long long frames = 0;
    std::string screenshot;
    bool reportFrameTimes = false;
};

/// True for the picture files --screenshot writes (.png, .jpg, .jpeg, in any case); the SDL
/// platform writes them by the same rule.
bool IsScreenshotFile(const std::string& path);

/// Why the options cannot run together ("" when they can): what no mode could honour, checked
/// before anything starts.
std::string CheckOptions(const Options& options);

/// Engine and game start-up shared by the modes that play: resources, scenes, components, record.
void StartGame();

/// Prints the save record and the per-level integers as one JSON object.
int RunPrintRecord(const Options& options);
/// Downloads `fetchUrl` to `fetchOut`, resuming from its ".temp" partial file.
int RunFetchCommand(const Options& options);
/// Plays a level without a window (the headless demo); the UI kit's showcase scene instead runs
/// its frames (RunUiKitHeadless).
int RunHeadless(const Options& options);
/// Loads the showcase scene ("UiKit") and runs --max-seconds of headless frames (at least one).
int RunUiKitHeadless(const Options& options);
/// Plays a level in a window, or on SDL's offscreen driver (no display needed): opens the windowed
/// module (WindowedModule.h) and runs there; kExitFailed when it cannot be opened.
int RunWindowed(const Options& options, bool offscreen);
/// Frames --frame-times leaves out at the start: the level's loading and the first uploads of
/// meshes and textures, which are not what a frame of play costs.
constexpr long long kFrameTimesWarmUp = 30;
/// True when the environment names a display: the game then plays in a window on it, or fails.
bool CanOpenWindow();
/// Plays the game: windowed on a display, offscreen for the frame options (--frames,
/// --screenshot, --frame-times) without one, otherwise headless.
int RunGame(const Options& options);

}  // namespace app
