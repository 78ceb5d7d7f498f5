// The build's chart check: a chart that breaks a level rule (a turn off the lead voice's onsets,
// turns closer than the line can take them, a checkpoint away from the level's revive point or too
// close to a turn, the wrong number of diamonds or crowns, a line colour not the level's, a course
// that comes back onto itself, a score without a lead voice) fails the generator, naming the level,
// the bar and the beat; a chart that keeps them passes and its onset distances are reported.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

struct CheckRun {
    int exit = -1;
    std::string output;
};

/// A lead voice with a note on every beat (120 a minute: every half second) for 64 s; with `run`
/// the first beat of each bar is four sixteenths.
std::string score(bool lead = true, bool run = false) {
    std::string s = "tempo 120\nmeter 4\nvoice melody 0 100\nvoice bass 0 80\n";
    if (lead) s += "lead melody\n";
    s += run ? "section A 1\nmelody 1:1 1/4 C5\nmelody 1:1.25 1/4 D5\nmelody 1:1.5 1/4 E5\nmelody 1:1.75 1/4 F5\n"
             : "section A 1\nmelody 1:1 1 C5\n";
    s += "melody 1:2 1 D5\nmelody 1:3 1 E5\nmelody 1:4 1 G5\nbass 1:1 4 C3\nplay";
    for (int i = 0; i < 32; ++i) s += " A";
    return s + "\n";
}

/// Minuet's level table entry: revive points 20.75, 34.5 and 48.75 s, five diamonds, #FFB031.
/// Turns every two seconds, clear of the checkpoints; `turns` replaces them, `extra` is added.
bool clearOfCheckpoints(int s) { return s != 20 && s != 34 && s != 48; }

std::string chart(const std::string& extra = {}, const std::string& turns = {}) {
    std::string t = turns;
    if (t.empty()) {
        for (int s = 2; s <= 56; s += 2)
            if (clearOfCheckpoints(s)) t += " " + std::to_string(s * 2);  // in beats
    }
    std::string c = "level Minuet\nmusic Audios/Minuet 64\ntempo 120\nmeter 4\nspeed 2\nturn" + t + "\n";
    c += "checkpoint 20.75s\ncheckpoint 34.5s\ncheckpoint 48.75s\n";
    for (const char* d : {"5s", "11s", "27s", "39s", "53s"}) c += std::string("diamond ") + d + "\n";
    for (const char* d : {"7s", "31s", "43s"}) c += std::string("crown ") + d + "\n";
    return c + "end 116\nfinish 120\n" + extra;
}

CheckRun check(const testing_support::TempDir& dir, const std::string& chartText, const std::string& scoreText) {
    std::filesystem::create_directories(dir.file("music"));
    std::ofstream(dir.file("Minuet.chart"), std::ios::binary) << chartText;
    std::ofstream(dir.file("music/Minuet.score"), std::ios::binary) << scoreText;
    const std::string command = "timeout 120 '" CADENZO_BUILD_DIR "/tools/level_gen' --templates '" CADENZO_SOURCE_DIR
                                "/content/levels/Templates.txt' --chart '" +
                                dir.file("Minuet.chart") + "' --out '" + dir.file("out") + "' --check --scores '" +
                                dir.file("music") + "' --report '" + dir.file("report.json") + "' 2>&1";
    CheckRun r;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return r;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) r.output += buffer.data();
    const int status = pclose(pipe.release());
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ChartCheckTest, AChartThatKeepsTheRulesPassesAndItsOnsetDistancesAreReported) {
    testing_support::TempDir dir;
    // A turn 9 ms after its onset is within the tolerance.
    std::string turns;
    for (int s = 2; s <= 56; s += 2)
        if (clearOfCheckpoints(s)) turns += s == 4 ? " 4.009s" : " " + std::to_string(s * 2);
    const CheckRun r = check(dir, chart({}, turns), score());
    ASSERT_EQ(r.exit, 0) << r.output;
    EXPECT_NE(r.output.find("level_gen: check Minuet: 25 turns on the lead voice 'melody': median 0.0 ms, worst 9.0 ms "
                            "from an onset (bar 3 beat 1.018)"),
              std::string::npos)
        << r.output;
    std::ifstream in(dir.file("report.json"));
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_NEAR(report["levels"][0]["worstOnsetMs"].get<double>(), 9.0, 1e-6);
    EXPECT_EQ(report["levels"][0]["turns"], 25);
}

TEST(ChartCheckTest, TurnsAFifthOfASecondApartPassAtTheSpeedsLevelsUse) {
    // 150 beats a minute: an eighth note every 0.2 s for 64 s.
    std::string eighths = "tempo 150\nmeter 4\nvoice melody 0 100\nlead melody\nsection A 1\n";
    for (int k = 0; k < 8; ++k) eighths += "melody " + std::to_string(k * 0.5) + " 1/2 C5\n";
    eighths += "play";
    for (int i = 0; i < 40; ++i) eighths += " A";
    eighths += "\n";
    // Runs of three turns 0.2 s apart every two seconds, clear of the checkpoints.
    std::string turns;
    for (int s = 2; s <= 56; s += 2)
        if (clearOfCheckpoints(s))
            for (double d : {0.0, 0.2, 0.4}) turns += " " + std::to_string(s + d) + "s";
    for (const char* speed : {"speed 1", "speed 2", "speed 3"}) {
        SCOPED_TRACE(speed);
        testing_support::TempDir dir;
        std::string text = chart({}, turns);
        text.replace(text.find("tempo 120"), 9, "tempo 150");
        text.replace(text.find("speed 2"), 7, speed);
        text.replace(text.find("end 116"), 7, "end 145");
        text.replace(text.find("finish 120"), 10, "finish 150");
        const CheckRun r = check(dir, text, eighths);
        EXPECT_EQ(r.exit, 0) << r.output;
    }
}

TEST(ChartCheckTest, EachBrokenRuleFailsNamingTheLevelBarAndBeat) {
    std::string offBeat, tooClose, nearCheckpoint;
    for (int s = 2; s <= 56; s += 2) {
        if (!clearOfCheckpoints(s)) continue;
        offBeat += s == 4 ? " 4.02s" : " " + std::to_string(s * 2);
        // At speed 0.5 the line runs 2.5 units a second: it needs 0.4 s to move its own length.
        tooClose += s == 4 ? " 8 8.75" : " " + std::to_string(s * 2);
        nearCheckpoint += s == 22 ? " 43 44" : " " + std::to_string(s * 2);
    }
    struct Case {
        const char* what;
        std::string chart;
        std::string score;
        std::string says;
    } cases[] = {
        {"a turn 20 ms off the lead voice", chart({}, offBeat), score(),
         "Minuet, bar 3 beat 1.04 (4.020 s): the turn is 20.0 ms from the nearest onset of the lead voice 'melody'"},
        {"turns closer than the line's own length",
         chart({}, tooClose).replace(chart().find("speed 2"), 7, "speed 0.5"), score(true, true),
         "Minuet, bar 3 beat 1.75 (4.375 s): the turn comes 0.375 s after the one before; at speed 0.50 the line "
         "needs 0.400 s between turns"},
        {"a checkpoint away from the revive point",
         chart().replace(chart().find("checkpoint 34.5s"), 16, "checkpoint 35s"), score(),
         "Minuet, bar 18 beat 3 (35.000 s): checkpoint 2 must stand at the level's revive point 34.500 s"},
        {"a turn just after a checkpoint", chart({}, nearCheckpoint), score(),
         "Minuet, bar 11 beat 2.5 (20.750 s): the next turn comes 0.750 s after the checkpoint"},
        {"a diamond too few", chart().replace(chart().find("diamond 53s\n"), 12, ""), score(),
         "Minuet: the level has 4 diamonds; its entry in the level table gives 5"},
        {"a crown too many", chart("crown 15s\n"), score(), "Minuet: the level has 4 crowns; it needs 3"},
        {"another level's line colour", chart("line colour=#5589C3\n"), score(),
         "Minuet: the line's colour #5589C3 is not the level's colour #FFB031"},
        {"a course that turns back on itself", chart().replace(chart().find("end 116"), 7, "end 116 angle=225"),
         score(), "the course comes back within"},
        {"a score without a lead voice", chart(), score(false), "names no lead voice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const CheckRun r = check(dir, c.chart, c.score);
        EXPECT_EQ(r.exit, 1) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Minuet.chart:"), std::string::npos) << "the chart's file and line: " << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/scenes/Minuet.scene.json"))) << "nothing is written";
    }
}

}  // namespace
