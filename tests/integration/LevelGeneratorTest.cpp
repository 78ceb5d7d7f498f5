// The level generator refuses charts whose content could not play as written, and chart or
// template files with bad values, text that is not UTF-8 or paths that would lead outside the
// output folder, naming the file and line; it writes nothing for them and never aborts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

#include "support/TempDir.h"

namespace level_test {
namespace {

/// A generator run: its exit status and what it printed.
struct GenRun {
    // The raw wait status from pclose, to be read with the W macros. The -1 that stays when the
    // pipe cannot be opened does not count as a normal exit, so Refused() is false for it.
    int status = -1;
    std::string output;
    /// Whether the tool ended by returning 1 (a refusal), not by a signal or a hang.
    bool Refused() const { return WIFEXITED(status) && WEXITSTATUS(status) == 1; }
};

const std::string kTemplatesFile = CADENZO_SOURCE_DIR "/content/levels/Templates.txt";

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs the generator on `chart` (written as <dir>/<name>.chart) with the shared templates, or with
/// `templates` written as <dir>/Shared.txt.
GenRun Generate(const testing_support::TempDir& dir, const std::string& name, const std::string& chart,
                const std::string* templates = nullptr) {
    // The file's stem matters: the generator refuses a chart whose file is not named after its
    // level.
    const std::string chartFile = dir.file(name + ".chart");
    // The unnamed stream is closed at the end of the statement, so the chart is complete on disk
    // before the generator starts. Binary mode and the string's own length let invalid bytes and
    // NULs through as they are.
    std::ofstream(chartFile, std::ios::binary) << chart;
    std::string templatesFile = kTemplatesFile;
    if (templates) {
        templatesFile = dir.file("Shared.txt");
        std::ofstream(templatesFile, std::ios::binary) << *templates;
    }
    // The timeout only guards against a hang.
    const std::string command = "timeout 120 '" CADENZO_BUILD_DIR "/tools/level_gen' --templates '" + templatesFile +
                                "' --chart '" + chartFile + "' --out '" + dir.file("out") + "' 2>&1";
    GenRun r;
    // pclose as the deleter closes the pipe if reading throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return r;
    // A line longer than the buffer arrives in pieces, which are joined again in `output`.
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get())) r.output += buffer.data();
    // release() gives up ownership first, so that pclose runs once only, here, where its return
    // value is the tool's status.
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
    // Times are in beats unless marked with an s. Beat 2.1 is 1.05 s, only 0.05 s after the turn
    // at 1 s; a finish at 74 s leaves 0.6 s of the 74.6 s of music; beat 9 is 4.5 s, half a second
    // into the jump that starts at 4 s. kChart has seven lines, so an added line is number 8 and a
    // second one number 9.
    const Case cases[] = {
        {"a checkpoint at a turn", "checkpoint 2.1", "Trial.chart:8: checkpoint lies within 0.40 s of a turn"},
        {"a finish after the music", "finish 74s", "the run must end at least 1 s before the music"},
        {"a lens met from the leg before it", "lens base 4.1 NewDistance=10",
         "Trial.chart:8: the line reaches Lens at"},
        {"a crown in a jump's flight", "jump 8 power=6\ncrown 9", "Trial.chart:9: crown cannot lie in a jump's flight"},
        {"a turn during a jump", "jump 3.5 power=6", "no turn may come within the jump's flight"},
        {"scenery on the path", "decor tree 10 side=left off=0.5", "Trial.chart:8: the tree stands on the path"},
        {"a fourth checkpoint", "checkpoint 7\ncheckpoint 9\ncheckpoint 11\ncheckpoint 13",
         "at most three checkpoints"},
        {"a misspelt directive", "diamnod 10", "Trial.chart:8: unknown directive 'diamnod'"},
        {"a time past the bar", "diamond 3:5", "Trial.chart:8: expected a time, found '3:5'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::string chart = kChart;
        // The chart already has a finish, so a case about the finish takes its place, the 9 being
        // the length of "finish 20". Other cases are added at the end.
        if (c.extra.rfind("finish", 0) == 0) chart.replace(chart.find("finish 20"), 9, c.extra);
        else chart += c.extra + "\n";
        const GenRun r = Generate(dir, "Trial", chart);
        // Any non-zero status will do here; ExpectRefused below asks for an exit with exactly 1.
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/scenes/Trial.scene.json")));
    }

    testing_support::TempDir dir;
    // Shows that the base chart is accepted, so the refusals above come from the added lines. The
    // checkpoint at beat 12 is at 6 s, well clear of the turns at 1 and 2 s.
    const GenRun ok = Generate(dir, "Trial", kChart + "diamond 10\ncheckpoint 12\n");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/scenes/Trial.scene.json")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/Levels/Trial.level.json")));
    const GenRun misnamed = Generate(dir, "Other", kChart);
    EXPECT_NE(misnamed.status, 0);
    EXPECT_NE(misnamed.output.find("must be named Trial.chart"), std::string::npos) << misnamed.output;
    EXPECT_NE(misnamed.output.find("Other.chart:1: "), std::string::npos) << misnamed.output;
}

/// A chart line and what the generator must say about it.
struct BadLine {
    const char* what;
    // May hold several lines separated by \n; the message then gives the number of the one at
    // fault.
    std::string line;
    std::string message;
    /// The chart line `line` takes the place of (empty: it is added at line 8).
    const char* replaces = "";
};

/// Runs each case on kChart and expects a clean refusal with its message and nothing written.
void ExpectRefused(const std::vector<BadLine>& cases) {
    // Each case gets a folder of its own, so a scene found there can only come from that case's
    // run.
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::string chart = kChart;
        if (*c.replaces) chart.replace(chart.find(c.replaces), std::string(c.replaces).size(), c.line);
        else chart += c.line + "\n";
        const GenRun r = Generate(dir, "Trial", chart);
        // Stricter than a non-zero status: a crash by a signal or a run stopped by the timeout
        // does not count as a refusal.
        EXPECT_TRUE(r.Refused()) << "status " << r.status << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/scenes/Trial.scene.json")));
    }
}

TEST(LevelGeneratorTest, ReportsBadValuesWithTheirLine) {
    ExpectRefused({
        {"a word for a number", "lens surround 10 SurroundAngle=wide",
         "Trial.chart:8: SurroundAngle must be a number, found 'wide'"},
        {"a time far beyond the music", "prop LineAnimation 10 until=1e300",
         "Trial.chart:8: until must be a time, found '1e300'"},
        {"a scripted line past the finish", "prop LineAnimation 10 until=30",
         "Trial.chart:8: the scripted line must stop by the finish"},
        {"a huge time in seconds", "diamond 1e300s", "Trial.chart:8: expected a time, found '1e300s'"},
        {"a huge meter", "meter 1e300", "Trial.chart:8: meter must be a whole number from 1 to 32"},
        {"a huge tempo", "tempo 1e300", "Trial.chart:8: tempo must be positive and at most 1000"},
        {"a huge speed", "speed 1e300", "Trial.chart:8: speed must be positive and at most 50"},
        {"endless music", "music Audios/Minuet 1e300", "Trial.chart:8: the music may last at most 600 s"},
        {"a start far away", "start 0 1e300 0", "Trial.chart:8: start's coordinates must lie between -10000 and 10000"},
        {"a fractional count", "prop Bounce 10 count=2.5", "Trial.chart:8: count must be a whole number from 1 to 60"},
        {"a huge count", "trigger cubeGroup 10 count=1e300",
         "Trial.chart:8: count must be a whole number from 1 to 60"},
        {"a huge height", "prop CloudProps 10 height=1e300", "Trial.chart:8: height must lie between -100 and 100"},
        {"a huge offset", "decor tree 10 side=left off=1e300", "Trial.chart:8: off must lie between 0 and 100"},
        {"a negative size", "prop TileCube 10 size=-5", "Trial.chart:8: size must be positive and at most 100"},
        {"a huge end angle", "end 16 angle=1e300", "Trial.chart:6: angle must lie between -360 and 360", "end 16"},
        {"a huge floor", "floor width=1e300",
         "Trial.chart:8: floor width must lie between 1 (the line's width) and 50"},
        {"a misspelt floor key", "floor width=2 colur=#FFFFFF", "Trial.chart:8: unknown floor key 'colur'"},
        {"a floor colour by name", "floor colour=red", "Trial.chart:8: colour must be #RRGGBB, found 'red'"},
        {"a fog colour by name", "render fogColor=sky", "Trial.chart:8: fogColor must be #RRGGBB, found 'sky'"},
        {"a water colour by name", "floor below=sea", "Trial.chart:8: below must be #RRGGBB, found 'sea'"},
        {"a pulse beyond 1", "decor lantern 10 side=left pulse=2", "Trial.chart:8: pulse must lie between 0 and 1"},
        {"a pulse of words", "decor tree 10 side=left pulse=much",
         "Trial.chart:8: pulse must be a number, found 'much'"},
        {"an unknown decor", "decor statue 10 side=left", "Trial.chart:8: unknown decor kind 'statue'"},
        {"a camera angle of two numbers", "camera Rotate=45,45", "Trial.chart:8: Rotate must be x,y,z, found '45,45'"},
        {"a key a pick-up does not take", "diamond 10 colour=#FF0000", "Trial.chart:8: diamond takes no key 'colour'"},
        {"a key given twice", "decor tree 10 side=left side=right off=4", "Trial.chart:8: 'side' is given twice"},
        {"a flag that is not true or false", "prop FlightProps 10 trigger=yes",
         "Trial.chart:8: trigger must be true or false, found 'yes'"},
        {"an absolute music path", "music /abs/Minuet 74.6", "Trial.chart:8: the music path '/abs/Minuet' is absolute"},
        {"a music path climbing out", "music Audios/../../Minuet 74.6",
         "Trial.chart:8: the music path 'Audios/../../Minuet' holds '..'"},
        {"no level name", "", "Trial.chart:7: the chart names no level", "level Trial"},
        {"no finish", "", "Trial.chart:7: the chart has no finish", "finish 20"},
        {"no end", "", "Trial.chart:7: the chart has no end", "end 16"},
        {"a fourth checkpoint", "checkpoint 7\ncheckpoint 9\ncheckpoint 11\ncheckpoint 13",
         "Trial.chart:11: a level holds at most three checkpoints"},
    });
}

TEST(LevelGeneratorTest, ALevelNameMayHoldSpacesAndNamesItsFiles) {
    testing_support::TempDir dir;
    std::string chart = kChart;
    // Swaps the whole first line up to its line break, so the other line numbers stay as they
    // were.
    chart.replace(0, chart.find('\n'), "level Trial Run");
    const GenRun run = Generate(dir, "Trial Run", chart);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/scenes/Trial Run.scene.json")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/Levels/Trial Run.level.json")));
    // The file's name must still be the level's, spaces and all.
    const GenRun other = Generate(dir, "TrialRun", chart);
    EXPECT_TRUE(other.Refused()) << other.output;
    EXPECT_NE(other.output.find("must be named Trial Run.chart"), std::string::npos) << other.output;
}

TEST(LevelGeneratorTest, RefusesTextThatIsNotUtf8) {
    // Columns start at 1, and a faulty sequence is reported at its first byte: "# " fills columns
    // 1 and 2, so what follows is at 3. Several cases put the bytes after a #, which shows that
    // comments are checked as well. The NUL case gives its length, 11, because a string built from
    // the bare literal would end before the NUL.
    ExpectRefused({
        {"a byte that is never UTF-8", "# \xFF", "Trial.chart:8: the text is not UTF-8 (the byte 0xFF at column 3)"},
        {"a continuation byte alone", "diamond 10 # \x80",
         "Trial.chart:8: the text is not UTF-8 (a continuation byte "
         "without a lead byte at column 14)"},
        {"a two-byte overlong", "lens base 10 Name=\xC0\xAF",
         "Trial.chart:8: the text is not UTF-8 (an overlong "
         "sequence at column 19)"},
        {"a three-byte overlong", "lens base 10 Name=\xE0\x80\xAF",
         "Trial.chart:8: the text is not UTF-8 (an "
         "overlong sequence at column 19)"},
        {"a four-byte overlong", "# \xF0\x82\x82\xAC",
         "Trial.chart:8: the text is not UTF-8 (an overlong "
         "sequence at column 3)"},
        {"a surrogate", "lens base 10 Name=\xED\xA0\x80",
         "Trial.chart:8: the text is not UTF-8 (a surrogate at "
         "column 19)"},
        {"beyond U+10FFFF", "# \xF4\x90\x80\x80",
         "Trial.chart:8: the text is not UTF-8 (a code point beyond "
         "U+10FFFF at column 3)"},
        {"a sequence cut short", "# \xE2\x82 x",
         "Trial.chart:8: the text is not UTF-8 (a truncated sequence at "
         "column 3)"},
        {"a sequence cut short by the end", "# \xF0\x9F\x98",
         "Trial.chart:8: the text is not UTF-8 (a truncated "
         "sequence at column 3)"},
        {"a control character", "diamond 10\x01", "Trial.chart:8: a control character (0x01) at column 11"},
        {"a NUL", std::string("diamond 10\0", 11), "Trial.chart:8: a control character (0x00) at column 11"},
    });

    // UTF-8 itself is fine, in comments and in names.
    testing_support::TempDir dir;
    // The comment line holds sequences of two, three and four bytes, so each valid length is
    // covered.
    const GenRun ok = Generate(dir, "Trial",
                               kChart +
                                   "# caf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5\n"
                                   "trigger anim 10 side=left off=6 name=M\xC3\xBChle\n");
    EXPECT_EQ(ok.status, 0) << ok.output;
}

/// The shared templates file with `extra` added at its end, and the number of `extra`'s first line.
std::pair<std::string, int> TemplatesWith(const std::string& extra) {
    std::string text = ReadText(kTemplatesFile);
    // Without a line break at the end of the file, `extra` would run on from its last line and the
    // number below would be wrong.
    if (!text.empty() && text.back() != '\n') text += '\n';
    const int line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    return {text + extra + "\n", line};
}

TEST(LevelGeneratorTest, RefusesTemplatePathsLeadingOutsideTheOutputFolder) {
    struct Case {
        const char* what;
        std::string extra;
        int lineOffset;  ///< the line of the message, from the first added line
        std::string message;
        const char* mustNotExist;  ///< below the test folder
    };
    // The absolute path has to be known when the table is built, before any case has its folder,
    // so it points into this separate one, which is looked at after the loop.
    testing_support::TempDir probe;
    // An offset of 1 means that the second added line is at fault, as when "texture Line/T" is
    // written again. The output folder lies directly in the test folder, so "../evil" would land
    // beside it as evil.png, and "Skin/../../evil" in the same place. Columns count characters,
    // not bytes: in the part name that is not UTF-8, the two-byte letter takes one column, which
    // puts the bad byte at 10 and not 11.
    const Case cases[] = {
        {"a texture climbing out", "texture ../evil 16 stripes #000000 #FFFFFF", 0,
         "the texture path '../evil' holds '..'", "evil.png"},
        {"an absolute texture path", "texture " + probe.file("abs") + " 16 stripes #000000 #FFFFFF", 0,
         "the texture path '" + probe.file("abs") + "' is absolute", ""},
        {"a texture path with a backslash", "texture Line\\..\\evil 16 stripes #000000 #FFFFFF", 0,
         "the texture path 'Line\\..\\evil' holds a backslash", ""},
        {"a template climbing out", "template Skin/../../evil", 0, "the template path 'Skin/../../evil' holds '..'",
         "evil.template.json"},
        {"a texture written twice", "texture Line/T 16 stripes #000000 #FFFFFF\ntexture Line/T 8 dots #000000 #FFFFFF",
         1, "the texture 'Line/T' is written twice", ""},
        {"a huge scale", "template Extra\npart X Cube #FFFFFF scale=1e300,1,1", 1,
         "scale's components must lie between -1000 and 1000", ""},
        {"a key given twice", "template Extra shape=Cube shape=Sphere", 0, "'shape' is given twice", ""},
        {"a burst of half a particle", "template Extra\npart B particles #FFFFFF count=2.5", 1,
         "count must be positive and at most 500", ""},
        {"an endless burst", "template Extra\npart B particles #FFFFFF life=1e300", 1,
         "life must be positive and at most 10", ""},
        {"a burst key on a shape", "template Extra\npart B Cube #FFFFFF count=3", 1, "unknown key 'count'", ""},
        {"a part name that is not UTF-8", "template Extra\npart B\xC3\xA4ll\xFF Cube #FFFFFF", 1,
         "the text is not UTF-8 (the byte 0xFF at column 10)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const auto [templates, line] = TemplatesWith(c.extra);
        // The chart is the valid one, so a refusal has to come from the templates file.
        const GenRun r = Generate(dir, "Trial", kChart, &templates);
        EXPECT_TRUE(r.Refused()) << "status " << r.status << ": " << r.output;
        const std::string expected = "Shared.txt:" + std::to_string(line + c.lineOffset) + ": " + c.message;
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
        // An empty entry means that there is no single file to look for in this case's folder.
        if (*c.mustNotExist) {
            EXPECT_FALSE(std::filesystem::exists(dir.file(c.mustNotExist)));
        }
    }
    // Covers the absolute path, whose target is outside each case's own folder.
    EXPECT_FALSE(std::filesystem::exists(probe.file("abs.png")));
}

TEST(LevelGeneratorTest, RefusesToWriteThroughLinksLeadingOutsideTheOutputFolder) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* link;  ///< below the output folder, made to point at a folder outside it
        std::string message;
    };
    // The numbers 11 and 101 are lines of the shared Templates.txt itself, so adding or removing
    // lines above those entries means changing them here. The scenes folder is reported against
    // the chart, at the line that names the level.
    const Case cases[] = {
        {"a template folder", "Line", "Templates.txt:11: the path 'Line/Tail2.template.json' leads outside"},
        {"a texture folder", "Line/TailTextures",
         "Templates.txt:101: the path 'Line/TailTextures/tail_cat.png' leads outside"},
        {"the scenes folder", "scenes", "Trial.chart:1: the path 'scenes/Trial.scene.json' leads outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const fs::path link = fs::path(dir.file("out")) / c.link;
        // The link's parent has to exist before the link can be made: "Line/TailTextures" needs a
        // real out/Line, while "Line" and "scenes" need only the output folder.
        fs::create_directories(link.parent_path());
        // A sibling of the output folder, so a link to it leads outside although both are in the
        // test's temporary folder.
        fs::create_directories(dir.file("elsewhere"));
        fs::create_directory_symlink(dir.file("elsewhere"), link);
        const GenRun r = Generate(dir, "Trial", kChart);
        EXPECT_TRUE(r.Refused()) << "status " << r.status << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // The refusal alone is not enough: nothing may have been written through the link before
        // it.
        EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
    }

    // A link to a file outside, where the generator writes its temporary file.
    testing_support::TempDir dir;
    fs::create_directories(dir.file("out/Levels"));
    std::ofstream(dir.file("precious")) << "keep";
    // Opening this name for writing would follow the link and overwrite `precious`, so its text is
    // read back after the run.
    fs::create_symlink(dir.file("precious"), dir.file("out/Levels/Trial.level.json.tmp"));
    const GenRun r = Generate(dir, "Trial", kChart);
    EXPECT_TRUE(r.Refused()) << "status " << r.status << ": " << r.output;
    EXPECT_NE(r.output.find("Trial.chart:1: the path 'Levels/Trial.level.json.tmp' leads outside"), std::string::npos)
        << r.output;
    EXPECT_EQ(ReadText(dir.file("precious")), "keep");

    // A hard link left where the temporary file goes: the file it shares stays as it was.
    testing_support::TempDir hard;
    fs::create_directories(hard.file("out/Levels"));
    std::ofstream(hard.file("precious")) << "keep";
    // Unlike a symbolic link, a hard link has no target path that could lead outside; both names
    // are the same file. The run is therefore expected to succeed, and `precious` keeps its text
    // only if the generator does not write into the file already there. Both names must be on one
    // file system, which the shared temporary folder sees to.
    fs::create_hard_link(hard.file("precious"), hard.file("out/Levels/Trial.level.json.tmp"));
    const GenRun linked = Generate(hard, "Trial", kChart);
    EXPECT_EQ(linked.status, 0) << linked.output;
    EXPECT_EQ(ReadText(hard.file("precious")), "keep");
    // The level's summary must still arrive under its final name, despite what stood at the
    // temporary one.
    EXPECT_TRUE(fs::exists(hard.file("out/Levels/Trial.level.json")));

    // A link that stays inside the output folder is fine.
    testing_support::TempDir inside;
    fs::create_directories(inside.file("out/real"));
    fs::create_directory_symlink(inside.file("out/real"), inside.file("out/Line"));
    const GenRun ok = Generate(inside, "Trial", kChart);
    EXPECT_EQ(ok.status, 0) << ok.output;
    // Looked up by the real folder, not through the link, to show that the template was written to
    // where the link points.
    EXPECT_TRUE(fs::exists(inside.file("out/real/Tail2.template.json")));
}

}  // namespace
}  // namespace level_test
