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

/// RunScriptFile's answer for a file it cannot read or parse (printed to `out`).
inline constexpr int kScriptRefused = 2;

/// The scene the game starts in: the start-up screen.
inline constexpr const char* kFirstScene = "Loading";

/// Reads and parses the script at `path`, loads the start-up screen and runs the steps: 0 when all
/// passed, 1 when one failed, kScriptRefused for a file that cannot be read or parsed or a start-up
/// screen that cannot be loaded. The game must be started (root object, components).
int RunScriptFile(const std::string& path, std::ostream& out);

/// Runs `script` on the running engine with frames of 1/60 s: 0 when every step passed, 1 when one
/// failed (printed to `out`). `frame` runs one frame; by default the engine steps headless (a window
/// passes its own, which also draws).
int RunScript(const Script& script, std::ostream& out, std::function<void()> frame = {});

}  // namespace game
