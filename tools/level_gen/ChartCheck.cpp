/*
 * Holds a parsed chart against the score's lead-voice onsets, the built level's summary and the
 * level's table entry, and gathers the broken rules as messages. CheckChart is the way in: it
 * builds a Checker over its arguments, runs the rules one after another and takes the result out
 * at the end. The rules share only that result and don't depend on one another, so their order
 * sets just the order of the messages. LeadOnsets prepares the sorted onset list that the turn
 * rule searches. TurnGapProblem is kept outside the class so that the same wording can serve a
 * caller that has no Checker.
 */
#include "tools/level_gen/ChartCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <unordered_map>

#include "tools/level_gen/Path.h"

namespace level_gen {
namespace {

std::string Seconds(double t) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(3);
    s << t << " s";
    return s.str();
}

std::string Fixed(double v, int digits) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(digits);
    s << v;
    return s.str();
}

/// Distance from `t` to the nearest of the sorted `onsets`.
double NearestOnset(const std::vector<double>& onsets, double t) {
    // The first onset not before `t` and the one just ahead of it are the only candidates. With
    // onsets 1.0 and 1.5 and `t` = 1.4 the distances are 0.1 and 0.4, so 0.1 is returned. An empty
    // list leaves infinity.
    auto it = std::lower_bound(onsets.begin(), onsets.end(), t);
    double best = std::numeric_limits<double>::infinity();
    if (it != onsets.end()) best = *it - t;
    if (it != onsets.begin()) best = std::min(best, t - *(it - 1));
    return best;
}

// Runs the rules over one chart, each adding to `r_`. It keeps references to its inputs, so they
// must outlive it.
class Checker {
public:
    Checker(const Chart& chart, const nlohmann::json& summary, const CatalogueLevel& level)
        : c_(chart), s_(summary), level_(level) {}

    void Error(int line, double t, const std::string& what) {
        r_.errors.push_back(c_.Where(line, c_.level + ", " + c_.BarBeat(t) + " (" + Seconds(t) + "): " + what));
    }
    void Error(int line, const std::string& what) { r_.errors.push_back(c_.Where(line, c_.level + ": " + what)); }

    // Also fills the turn statistics. Without onsets there is nothing to measure against, so one
    // error at the level's line stands in for one per turn.
    void Onsets(const std::vector<double>& onsets, const std::string& lead) {
        r_.turns = static_cast<int>(c_.turns.size());
        if (onsets.empty()) {
            Error(c_.levelLine, "the score of " + c_.music + " names no lead voice (\"lead <voice>\") with notes");
            return;
        }
        std::vector<double> distances;
        for (size_t i = 0; i < c_.turns.size(); ++i) {
            const double d = NearestOnset(onsets, c_.turns[i]);
            distances.push_back(d * 1000);
            // Below a microsecond is rounding in the beat arithmetic, not a place worth naming.
            if (d * 1000 > r_.worstOnsetMs && d > 1e-6) {
                r_.worstOnsetMs = d * 1000;
                r_.worstAt = c_.BarBeat(c_.turns[i]);
            }
            // Judged in seconds and apart from the worst-turn record above, so a turn 8 ms off can
            // be the worst and still pass.
            if (d > kOnsetTolerance)
                Error(c_.turnLines[i], c_.turns[i],
                      "the turn is " + Fixed(d * 1000, 1) + " ms from the nearest onset of the lead voice '" + lead +
                          "' (at most " + Fixed(kOnsetTolerance * 1000, 0) + " ms)");
        }
        if (!distances.empty()) {
            std::sort(distances.begin(), distances.end());
            const size_t n = distances.size();
            // An even count has no middle element, so the two around the middle are averaged: 1,
            // 2, 4 and 9 ms give 3 ms.
            r_.medianOnsetMs = n % 2 ? distances[n / 2] : (distances[n / 2 - 1] + distances[n / 2]) / 2;
        }
    }

    void TurnGaps() {
        for (size_t i = 1; i < c_.turns.size(); ++i)
            if (std::string problem = TurnGapProblem(c_, i); !problem.empty())
                r_.errors.push_back(c_.Where(c_.turnLines[i], problem));
    }

    void Checkpoints() {
        std::vector<const Entry*> points;
        for (const Entry& e : c_.entries)
            if (e.directive == "checkpoint") points.push_back(&e);
        // A wrong count doesn't end the check: the checkpoints that exist are still measured
        // below.
        if (points.size() != 3) {
            Error(points.empty() ? c_.lastLine : points.back()->line,
                  "the level has " + std::to_string(points.size()) + " checkpoints; it needs 3, at its revive points");
        }
        // The k-th checkpoint in time is paired with the k-th revive point, whatever order the
        // chart lists them in. If an early one is missing, the later ones are compared with the
        // wrong point and reported too.
        std::stable_sort(points.begin(), points.end(),
                         [](const Entry* a, const Entry* b) { return a->time < b->time; });
        // The end volume turns the line too: a checkpoint needs its clearance before it as well.
        std::vector<double> turns = c_.turns;
        if (s_.contains("end")) turns.push_back(s_["end"].get<double>());
        std::sort(turns.begin(), turns.end());
        for (size_t k = 0; k < points.size(); ++k) {
            const Entry& p = *points[k];
            // A fourth checkpoint has no revive point to compare with, but the clearance and jump
            // rules still apply to it. The slack is half a millisecond: 20.7504 passes for 20.75,
            // 20.751 does not.
            if (k < 3 && std::fabs(p.time - level_.respawns[k]) > 0.0005)
                Error(p.line, p.time,
                      "checkpoint " + std::to_string(k + 1) + " must stand at the level's revive point " +
                          Seconds(level_.respawns[k]));
            // A turn at exactly the checkpoint's time counts as the next turn, at distance 0, and
            // so fails the clearance ahead.
            auto next = std::lower_bound(turns.begin(), turns.end(), p.time);
            if (next != turns.begin() && p.time - *(next - 1) < kCheckpointAfterTurn)
                Error(p.line, p.time,
                      "the checkpoint comes " + Fixed(p.time - *(next - 1), 3) + " s after a turn; a revive needs " +
                          Fixed(kCheckpointAfterTurn, 2) + " s of straight behind it");
            if (next != turns.end() && *next - p.time < kCheckpointBeforeTurn)
                Error(p.line, p.time,
                      "the next turn comes " + Fixed(*next - p.time, 3) + " s after the checkpoint; a revive needs " +
                          Fixed(kCheckpointBeforeTurn, 2) + " s of straight ahead");
            for (const auto& jump : s_.value("jumps", nlohmann::json::array())) {
                const double from = jump.value("time", 0.0), to = jump.value("landing", 0.0);
                // The margin makes the take-off and landing instants themselves count as in the
                // air.
                if (p.time > from - 1e-9 && p.time < to + 1e-9)
                    Error(p.line, p.time, "the checkpoint lies in the air, over the jump at " + c_.BarBeat(from));
            }
        }
    }

    void PickUps() {
        int diamonds = 0, crowns = 0, lastDiamond = 0, lastCrown = 0;
        for (const Entry& e : c_.entries) {
            if (e.directive == "diamond") ++diamonds, lastDiamond = e.line;
            if (e.directive == "crown") ++crowns, lastCrown = e.line;
        }
        // With no diamond in the chart `lastDiamond` stays 0, and the error goes to the chart's
        // last line.
        if (diamonds != level_.diamonds)
            Error(lastDiamond ? lastDiamond : c_.lastLine, "the level has " + std::to_string(diamonds) +
                                                               " diamonds; its entry in the level table gives " +
                                                               std::to_string(level_.diamonds));
        if (crowns != CatalogueLevel::kCrowns)
            Error(lastCrown ? lastCrown : c_.lastLine, "the level has " + std::to_string(crowns) +
                                                           " crowns; it needs " +
                                                           std::to_string(CatalogueLevel::kCrowns));
    }

    void Colour() {
        if (c_.lineColour.empty()) return;
        std::string a = c_.lineColour, b = level_.colour;
        // Hex digits may be written in either case, so copies are upper-cased to compare and the
        // message keeps the original spelling.
        for (std::string* s : {&a, &b})
            for (char& ch : *s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (a != b)
            Error(c_.SettingLine("line.colour"),
                  "the line's colour " + c_.lineColour + " is not the level's colour " + level_.colour);
    }

    /// Samples the course from the start to the finish and looks, cell by cell, for two samples that
    /// lie far apart along the path but close together on the ground.
    void Crossings() {
        const double width = s_.value("floorWidth", 2.0);
        const double speed = s_.value("unitsPerSecond", 5.0 * c_.speed);
        const double end = s_.value("end", c_.turns.empty() ? 0.0 : c_.turns.back());
        const double finish = std::max(end, s_.value("finish", end));
        // A zero width or speed would give a zero or infinite time step below, and a zero step
        // would never reach the finish.
        if (width <= 0 || speed <= 0) return;
        const Path path(c_.start, speed, c_.turns, end, s_.value("endAngle", 0.0));
        // With width 2 and speed 10 the samples lie 0.25 units, or 0.025 s, apart.
        const double step = width / 8;  // along the path, in units
        const double dt = step / speed;
        struct Sample {
            double t, x, z;
        };
        std::vector<Sample> samples;
        for (double t = 0; t <= finish + 1e-9; t += dt) {
            const Vec3 p = path.At(t);
            samples.push_back({t, p.x, p.z});
        }
        // Cells are one floor width square. `floor` rather than a plain cast keeps negative
        // coordinates apart from positive ones: at width 2, x = -0.5 falls in cell -1, not 0.
        auto key = [&](double x, double z) {
            return std::make_pair(static_cast<long long>(std::floor(x / width)),
                                  static_cast<long long>(std::floor(z / width)));
        };
        std::map<std::pair<long long, long long>, std::vector<size_t>> cells;
        for (size_t i = 0; i < samples.size(); ++i) cells[key(samples[i].x, samples[i].z)].push_back(i);
        // Neighbouring samples are always close on the ground, so pairs within two widths of path
        // are exempt: 0.4 s at width 2 and speed 10.
        const double apart = 2 * width / speed;  // seconds along the path
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto [cx, cz] = key(samples[i].x, samples[i].z);
            // Points less than a width apart differ by at most one cell on each axis, so these
            // nine cells hold every possible partner.
            for (long long ox = -1; ox <= 1; ++ox)
                for (long long oz = -1; oz <= 1; ++oz) {
                    auto cell = cells.find({cx + ox, cz + oz});
                    if (cell == cells.end()) continue;
                    for (size_t j : cell->second) {
                        // Taking only later samples visits each pair once and makes `j` the
                        // return, `i` the earlier pass.
                        if (j <= i || samples[j].t - samples[i].t <= apart) continue;
                        const double d = std::hypot(samples[j].x - samples[i].x, samples[j].z - samples[i].z);
                        // Only x and z count, so a difference in height does not excuse a
                        // crossing. The margin lets stretches exactly one width apart pass despite
                        // rounding.
                        if (d < width - 1e-6) {
                            Error(LineAt(samples[j].t), samples[j].t,
                                  "the course comes back within " + Fixed(d, 2) + " units of where it was at " +
                                      c_.BarBeat(samples[i].t) + " (the floor is " + Fixed(width, 2) + " wide)");
                            return;  // one report is enough: the rest follow from it
                        }
                    }
                }
        }
    }

    // Moves the result out, so it must be the last call on the checker.
    ChartCheckResult Take() { return std::move(r_); }

private:
    /// The line of the last turn at or before `t` (the level's line before the first).
    int LineAt(double t) const {
        // `upper_bound` finds the first turn after `t`, so the one before it is the turn that set
        // the current heading.
        auto it = std::upper_bound(c_.turns.begin(), c_.turns.end(), t);
        if (it == c_.turns.begin()) return c_.levelLine;
        return c_.turnLines[static_cast<size_t>(it - c_.turns.begin()) - 1];
    }

    const Chart& c_;
    const nlohmann::json& s_;
    const CatalogueLevel& level_;
    ChartCheckResult r_;
};

}  // namespace

// At speed 2 the line covers its length in 0.1 s, which exceeds the two-frame tap. Above speed 6
// the tap time becomes the larger and sets the limit.
double MinTurnGap(double speed) { return std::max(kLineLength / (5.0 * speed), kTapSeconds); }

std::string TurnGapProblem(const Chart& chart, size_t i) {
    // The first turn has no predecessor, and an index past the end is answered with "no problem"
    // too.
    if (i == 0 || i >= chart.turns.size()) return {};
    const double gap = chart.turns[i] - chart.turns[i - 1], least = MinTurnGap(chart.speed);
    // The slack keeps turns written exactly at the limit from failing through rounding in the beat
    // arithmetic.
    if (gap >= least - 1e-9) return {};
    return chart.level + ", " + chart.BarBeat(chart.turns[i]) + " (" + Seconds(chart.turns[i]) + "): the turn comes " +
           Fixed(gap, 3) + " s after the one before; at speed " + Fixed(chart.speed, 2) + " the line needs " +
           Fixed(least, 3) + " s between turns";
}

std::vector<double> LeadOnsets(const music_renderer::Score& score) {
    std::vector<double> out;
    if (score.lead < 0 || score.lead >= static_cast<int>(score.voices.size()) || score.tempo <= 0) return out;
    // Notes are matched to the lead voice by channel number. Ticks become beats, then seconds:
    // beat 3 at tempo 120 lies at 1.5 s.
    const int channel = score.voices[score.lead].channel;
    for (const music_renderer::Note& n : score.notes)
        if (n.channel == channel)
            out.push_back(n.startTick / static_cast<double>(music_renderer::kTicksPerBeat) * 60.0 / score.tempo);
    // `unique` drops only adjacent equals, so the sort must come first. Notes struck together then
    // count as one onset, and NearestOnset gets the order its binary search needs.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

ChartCheckResult CheckChart(const Chart& chart, const nlohmann::json& summary, const std::vector<double>& onsets,
                            const std::string& leadName, const CatalogueLevel& level) {
    Checker c(chart, summary, level);
    c.Onsets(onsets, leadName);
    c.TurnGaps();
    c.Checkpoints();
    c.PickUps();
    c.Colour();
    c.Crossings();
    return c.Take();
}

}  // namespace level_gen
