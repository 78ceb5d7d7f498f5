#pragma once
// A whole run of one level without a window: loads the level scene, starts the run at once (as
// the tap on the start hand does), plays scripted taps or lets the level's auto-turn triggers
// steer, and reports progress once per second of game time and the outcome at the end. Frames are
// headless frames of 1/60 s, run as fast as the machine allows.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace game {

struct DemoOptions {
    /// The level's scene (its song name).
    std::string scene = "Minuet";
    /// Auto-play: the level's turn triggers turn the line.
    bool autoPlay = false;
    /// Run-clock seconds at which a tap (a Space press) reaches the line; any order.
    std::vector<float> taps;
    /// Stop after this many seconds of game time (0: at the first frame); none: when the run ends.
    std::optional<float> maxSeconds;
};

/// Runs the demo, printing to `out` one progress line per game second
/// ("t=12.00 percent=16 diamonds=3+1 crowns=1 checkpoints=0": banked + pending diamonds), the panel
/// the end step opened ("panel: SuccedPanel" or "panel: RevivePanel") and last
/// "result: win|dead percent=P diamonds=D crowns=C checkpoints=K" ("result: stopped ..." when
/// `maxSeconds` ends it first). Returns 0 for a run that ended (won or died) or was stopped by
/// `maxSeconds`; 2 for bad options; 3 for content that cannot be run (no such scene, no line,
/// a run that never ends). The engine must be set up (resources folder, player record loaded).
int RunHeadlessDemo(const DemoOptions& o, std::ostream& out);

}  // namespace game
