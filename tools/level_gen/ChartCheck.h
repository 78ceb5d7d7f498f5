#pragma once
// The rules every level chart of the game must keep, checked at build time against the level's
// score and the game's level table. A chart that breaks one fails the build with the level, the
// bar and the beat.
//
// - Every turn lies within kOnsetTolerance of a note onset of the score's lead voice (the score's
//   `lead <voice>`), computed from the score's note positions and tempo.
// - Turns are at least MinTurnGap apart: the line must have moved its own length along one heading
//   before it can turn again (the tail's corner piece is that long), and a tap needs two frames (a
//   press and a release). At speed 2 that is 0.1 s; the generator itself refuses closer turns.
// - Each checkpoint stands on a straight: at least kCheckpointAfterTurn (0.75 s) after the turn
//   before it (clear of the corner, so the line revives on a straight piece of floor) and at least
//   kCheckpointBeforeTurn (0.8 s) before the next turn or the end volume (a revive resumes 0.15 s
//   after the checkpoint, which leaves the player at least 0.65 s, a beat or two, before the first
//   tap). It is not in the air over a jump.
// - The course never comes back near itself: two points of the line's path more than twice the
//   floor's width apart along the path are at least one floor width apart on the ground, so no
//   floor overlaps another stretch of the course.
// - The checkpoints sit at the level's revive points (GameConfig::Respawns, within a millisecond),
//   the chart holds the level's diamond count (GameConfig::Diamonds, by LevelID) and three crowns,
//   and a line colour the chart states is the level's GameConfig::CubeColors entry (by play order).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/level_gen/Catalogue.h"
#include "tools/level_gen/Chart.h"
#include "tools/music_renderer/Score.h"

namespace level_gen {

/// How far a turn may lie from a lead-voice onset (seconds).
constexpr double kOnsetTolerance = 0.010;
/// Checkpoint clearances (seconds), see above.
constexpr double kCheckpointAfterTurn = 0.75;
constexpr double kCheckpointBeforeTurn = 0.8;
/// The line is a unit cube.
constexpr double kLineLength = 1.0;
/// A tap is a press in one frame and a release in the next, at 60 frames per second.
constexpr double kTapSeconds = 2.0 / 60.0;

/// The shortest time between two turns at the chart's speed (the line runs 5 x speed units/s).
double MinTurnGap(double speed);
/// What is wrong with turn `i` (from 1) coming so soon after turn i - 1, as "<level>, bar B beat b
/// (T s): ...", or empty when it is far enough. The generator refuses such a chart itself.
std::string TurnGapProblem(const Chart& chart, size_t i);

/// Note onsets of the score's lead voice in seconds, sorted and without repeats; empty when the
/// score names no lead voice or it plays no note.
std::vector<double> LeadOnsets(const music_renderer::Score& score);

struct ChartCheckResult {
    /// One message per broken rule: "<chart>:<line>: <level>, bar B beat b (T s): <what>".
    std::vector<std::string> errors;
    /// How far the turns lie from the nearest lead onset (milliseconds).
    double medianOnsetMs = 0;
    double worstOnsetMs = 0;
    /// The turn with the worst distance, as a bar and beat.
    std::string worstAt;
    int turns = 0;
    bool ok() const { return errors.empty(); }
};

/// Checks `chart` (whose built summary is `summary`, as BuildLevel writes it) against its lead
/// voice's onsets and its entry in the level table.
ChartCheckResult CheckChart(const Chart& chart, const nlohmann::json& summary, const std::vector<double>& onsets,
                            const std::string& leadName, const CatalogueLevel& level);

}  // namespace level_gen
