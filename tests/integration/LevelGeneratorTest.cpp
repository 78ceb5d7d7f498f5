// The level generator refuses charts whose content could not play as written, naming the chart
// line, and writes nothing for them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/TempDir.h"

namespace level_test {
namespace {

/// A generator run: its exit status and what it printed.
struct GenRun {
    int status = -1;
    std::string output;
};

/// Runs the generator on `chart` (written as <dir>/<name>.chart).
GenRun Generate(const testing_support::TempDir& dir, const std::string& name, const std::string& chart) {
    const std::string chartFile = dir.file(name + ".chart");
    std::ofstream(chartFile) << chart;
    const std::string command = "'" CADENZO_BUILD_DIR "/tools/level_gen' --templates '" CADENZO_SOURCE_DIR
                                "/content/levels/Templates.txt' --chart '" + chartFile + "' --out '" +
                                dir.file("out") + "' 2>&1";
    GenRun r;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return r;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) r.output += buffer.data();
    r.status = pclose(pipe.release());
    return r;
}

/// Two turns at 1 s and 2 s (120 beats a minute: a beat is half a second), the end at 8 s, the
/// finish at 10 s; each case adds one line.
const std::string kChart = R"(level Trial
music Audios/Minuet 74.6
tempo 120
meter 4
turn 2 4
end 16
finish 20
)";

TEST(LevelGeneratorTest, RefusesContentThatCouldNotPlayAsCharted) {
    struct Case {
        const char* what;
        std::string extra;
        std::string message;
    };
    const Case cases[] = {
        {"a checkpoint at a turn", "checkpoint 2.1", "Trial.chart:8: checkpoint lies within 0.40 s of a turn"},
        {"a finish after the music", "finish 74s", "the run must end at least 1 s before the music"},
        {"a lens met from the leg before it", "lens base 4.1 NewDistance=10",
         "Trial.chart:8: the line reaches Lens at"},
        {"a crown in a jump's flight", "jump 8 power=6\ncrown 9", "Trial.chart:9: crown cannot lie in a jump's flight"},
        {"a turn during a jump", "jump 3.5 power=6", "no turn may come within the jump's flight"},
        {"scenery on the path", "decor tree 10 side=left off=0.5", "Trial.chart:8: the tree stands on the path"},
        {"a fourth checkpoint", "checkpoint 7\ncheckpoint 9\ncheckpoint 11\ncheckpoint 13", "at most three checkpoints"},
        {"a misspelt directive", "diamnod 10", "Trial.chart:8: unknown directive 'diamnod'"},
        {"a time past the bar", "diamond 3:5", "Trial.chart:8: expected a time, found '3:5'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::string chart = kChart;
        if (c.extra.rfind("finish", 0) == 0) chart.replace(chart.find("finish 20"), 9, c.extra);
        else chart += c.extra + "\n";
        const GenRun r = Generate(dir, "Trial", chart);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/scenes/Trial.scene.json")));
    }

    testing_support::TempDir dir;
    const GenRun ok = Generate(dir, "Trial", kChart + "diamond 10\ncheckpoint 12\n");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/scenes/Trial.scene.json")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/Levels/Trial.level.json")));
    const GenRun misnamed = Generate(dir, "Other", kChart);
    EXPECT_NE(misnamed.status, 0);
    EXPECT_NE(misnamed.output.find("must be named Trial.chart"), std::string::npos) << misnamed.output;
}

}  // namespace
}  // namespace level_test
