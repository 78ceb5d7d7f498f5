#pragma once
// A scripted player for headless runs: a text file of steps that drive the game through its real
// input path and check what it shows, one step a line:
//
//   # a comment
//   click MainPanel/MainNode/StartBtn      tap a widget by its path (through the input, hit test and all)
//   tap                                     a tap for the line (the Space key)
//   back                                    the back key (Escape)
//   wait 2.5                                game seconds
//   wait-until active REVIVEPANEL [within 30]   a panel (UIType or template name) or a widget path;
//   wait-until inactive MainPanel/HandNode       within: game seconds before the step fails (default 60)
//   wait-until ended [within 120]           the run has ended (the line stopped after it had started)
//   expect text MainPanel/LvProgress "100%" a Text's exact text
//   expect active|inactive PANEL-OR-PATH
//   expect interactable|not-interactable PATH
//   expect record Diamond 42                a field of the player record as stored (JSON value)
//   set-clock 2026-01-01T15:59:59Z          the device clock from now on (it runs on with game time)
//   offline | online                        the network as the game sees it
//   auto on|off                             auto-play
//   taps 3.2,4.8,7                          taps for the line at these run-clock seconds
//   result                                  prints "result: win|dead|running percent=.. diamonds=.. crowns=..
//   checkpoints=.."
//   start-level [NAME] [opened]             from wherever the game is to the tap-to-begin hand of the level
//                                           NAME (default: the one the home screen shows), as a player gets
//                                           there; "opened": a locked level is opened for this session
//   report on|off                           a progress line each second of a run
//   wait-until clock SECONDS [within S]     the run's clock has reached SECONDS (or the run has ended)
//
// A panel or path to wait for or expect may be a list of alternatives: "REVIVEPANEL|SUCCEDPANEL".
//
// Each step is printed as it runs ("> click ..."); the first failed one prints "<file>:<line>: <why>"
// and ends the run.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct ScriptLine {
    int number = 0;
    std::string verb;
    std::vector<std::string> args;
    std::string text;  ///< the line as written, for the log
};

struct Script {
    std::string name;
    std::vector<ScriptLine> lines;
};

/// Parses a script; false with "<name>:<line>: <problem>" for an unknown verb or wrong arguments.
bool ParseScript(std::string_view text, const std::string& name, Script* out, std::string* error);

/// What running a script answers: every step passed, one failed (printed to `out`), the file could
/// not be read or parsed (or the start-up screen not loaded), or the frame function stopped the run
/// before the script's end (a window closed, a frame budget spent).
inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptFailed = 1;
inline constexpr int kScriptRefused = 2;
inline constexpr int kScriptStopped = 3;

/// Runs one frame of the game; false when no more frames can run (the script then stops).
using ScriptFrame = std::function<bool()>;

/// The scene the game starts in: the start-up screen.
inline constexpr const char* kFirstScene = "Loading";

/// Reads and parses the script at `path` and runs it from the start-up screen (RunScriptFromStart);
/// kScriptRefused for a file that cannot be read or parsed.
int RunScriptFile(const std::string& path, std::ostream& out, ScriptFrame frame = {});

/// Loads the start-up screen and runs `script` from there, the game marked as playing while it runs:
/// kScriptRefused when the start-up screen cannot be loaded, else what RunScript answers. The game
/// must be started (root object, components).
int RunScriptFromStart(const Script& script, std::ostream& out, ScriptFrame frame = {});

/// Runs `script` on the running engine, a frame being 1/60 s of game time: kScriptPassed,
/// kScriptFailed or kScriptStopped. `frame` runs one frame; by default the engine steps headless (a
/// window passes its own, which also draws).
int RunScript(const Script& script, std::ostream& out, ScriptFrame frame = {});

}  // namespace game
