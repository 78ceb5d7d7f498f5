#pragma once
// The executable's modes; each returns the process exit status.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/gameplay/ScriptPlayer.h"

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
    /// Stop after this many seconds of the run's clock (0: at the run's first frame); none: at the
    /// run's end.
    std::optional<float> maxSeconds;
    /// A scripted player's steps: the game from its start-up screen through its panels.
    std::string script;
    // Stop after this many frames (0: no limit); windowed, write the last one as a picture.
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
/// Game seconds a level's run may take beyond --max-seconds before its steps give up; ten times
/// this bounds a whole run (the longest level lasts 150 s).
constexpr float kRunOverrunSeconds = 60.0f;
/// True when the options ask for a level (--scene other than the showcase, --auto, --taps,
/// --max-seconds): the game then goes from its start-up screen to that level's run by itself.
bool PlaysALevel(const Options& options);
/// The scripted player's steps for the level options: to the level's start hand through the start-up
/// screen and the home screen (the level opened for the session when --scene names it), then, headless
/// or with --auto, --taps or --max-seconds, the tap on the hand, the steering, a progress line each
/// second and the result (headless), up to the run's end or --max-seconds.
std::string LevelScriptText(const Options& options, bool headless);
/// Runs those steps from the start-up screen on `frame`'s frames: kExitOk when they passed or the
/// frames stopped first, kExitLevel when a step failed (printed to `out`).
int RunLevelSteps(const Options& options, bool headless, std::ostream& out, game::ScriptFrame frame);
/// Plays without a window: the steps of --script, or of the level options (RunLevelSteps); the UI
/// kit's showcase scene instead runs its frames (RunUiKitHeadless).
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
