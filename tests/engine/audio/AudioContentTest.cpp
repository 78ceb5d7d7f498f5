// The audio the build renders into the resources folder, and the score tool that feeds it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/AudioClipInfo.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Checks the rendered audio clips in the build's resources folder, and the score tool by running
// it on small scores. The clip tests read each file's length, and where it matters its channels
// and frequency, and skip when the audio is not built. The tool tests share a fixture that writes
// a score to a temporary folder, runs the tool through the shell and keeps what it wrote, so a
// test calls `render` first and then looks at the captured output, errors or MIDI bytes.
const std::string kResources = std::string(CADENZO_BUILD_DIR) + "/resources";
const std::string kRenderer = std::string(CADENZO_BUILD_DIR) + "/tools/music_renderer";

// Binary mode keeps MIDI bytes, zeros included, exactly as written. A file that cannot be opened
// gives an empty string, so a caller cannot tell it from an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(AudioContentTest, MinuetIsLongEnoughForTheFirstLevel) {
    const std::string path = kResources + "/Audios/Minuet.ogg";
    if (!fs::exists(path)) GTEST_SKIP() << path << " is not built (build the cadenzo_resources target)";
    const auto r = engine::ReadAudioClipInfo(path);
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_GE(r.info.length, 70.0);
    EXPECT_EQ(r.info.channels, 2);
    EXPECT_EQ(r.info.frequency, 44100);
}

// Only the folder's absence skips the test: once it exists, a missing or unreadable clip is a
// failure. The ASSERT ends the whole test at the first such clip, while a wrong length or channel
// count lets the loop go on.
TEST(AudioContentTest, EveryMusicAndEffectClipIsBuiltAndReadable) {
    if (!fs::exists(kResources + "/Audios")) GTEST_SKIP() << "audio resources are not built (build cadenzo_resources)";
    for (const char* name : {"Minuet", "Sunset", "Christmas", "ModlitwaDziewicy", "LesDerniersJoursdAnastasiaKemsky",
                             "Canon", "ForElise", "SteppingOnTheRainyStreet", "highland", "Toyland", "Spring"}) {
        SCOPED_TRACE(name);
        const auto r = engine::ReadAudioClipInfo(kResources + "/Audios/" + name + ".ogg");
        ASSERT_TRUE(r.success) << r.error;
        EXPECT_GE(r.info.length, 20.0);
    }
    for (const char* name :
         {"tap", "reward", "unlock", "popIn", "popOut", "star", "getCrown", "dead", "complete", "fail"}) {
        SCOPED_TRACE(name);
        const auto r = engine::ReadAudioClipInfo(kResources + "/Audios/Effs/" + name + ".wav");
        ASSERT_TRUE(r.success) << r.error;
        EXPECT_GT(r.info.length, 0.03);
        EXPECT_LT(r.info.length, 3.0);  // effects are short; a long one would overlap the next replay
        EXPECT_EQ(r.info.channels, 1);
    }
}

class MusicRendererTest : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so no test calls `render` without the
    // tool.
    void SetUp() override {
        if (!fs::exists(kRenderer)) GTEST_SKIP() << kRenderer << " is not built (build the music_renderer target)";
    }
    /// Runs the tool on `score`; returns its exit status and keeps its output and MIDI bytes.
    int render(const std::string& score) {
        // The temporary stream closes at the end of this statement, so the score is on disk before
        // the tool starts.
        std::ofstream(dir_.file("piece.score")) << score;
        // The single quotes let the paths contain spaces. The shell empties `out` and `err` on
        // each run, but not `piece.mid`: after a run that writes no MIDI, an earlier one in the
        // same test would be read again.
        const std::string command = "'" + kRenderer + "' '" + dir_.file("piece.score") + "' -o '" +
                                    dir_.file("piece.mid") + "' --print-duration >'" + dir_.file("out") + "' 2>'" +
                                    dir_.file("err") + "'";
        // This is the raw value from std::system, not a decoded exit code, so tests compare it
        // only with zero.
        const int status = std::system(command.c_str());
        out_ = readFile(dir_.file("out"));
        err_ = readFile(dir_.file("err"));
        midi_ = readFile(dir_.file("piece.mid"));
        return status;
    }
    testing_support::TempDir dir_;
    std::string out_, err_, midi_;
};

TEST_F(MusicRendererTest, WritesTempoTrackAndOneTrackPerVoice) {
    const int status = render(
        "# two beats of melody in a one-bar section, then a beat of tail\n"
        "tempo 120\n"
        "meter 4\n"
        "tail 1          # ring out\n"
        "voice lead 0 100\n"
        "section A 1\n"
        "lead 1:1   1   C4\n"
        "lead 1:2   1/2 F#4,G4 80   # a chord of two notes\n"
        "end\n");
    ASSERT_EQ(status, 0) << err_;
    EXPECT_EQ(out_, "2.5\n");  // (4 + 1) beats at 120 per minute

    // The explicit lengths here and below are needed because the data holds zero bytes, at which a
    // plain literal would be cut off. They must change with the bytes.
    const std::string header("MThd\0\0\0\x06\0\x01\0\x02\x01\xE0", 14);  // format 1, 2 tracks, 480 ticks
    // A track's length field leaves out its own 8-byte header: 0x14 is 20, and 28 bytes in all.
    // Delta times carry 7 bits per byte, so 92 60 is 18 * 128 + 96 = 2400 ticks, the five beats at
    // 480 each.
    const std::string tempoTrack(
        "MTrk\0\0\0\x14"
        "\0\xFF\x51\x03\x07\xA1\x20"      // 500000 us per beat
        "\0\xFF\x58\x04\x04\x02\x18\x08"  // 4/4
        "\x92\x60\xFF\x2F\x00",
        28);  // end at tick 2400
    // Deltas count from the previous event: 480, then 81 70 = 240 to reach 720, then 8D 10 = 1680
    // to reach 2400. The velocity is 80 (0x50) where the score gives it and 90 where it does not.
    const std::string voiceTrack(
        "MTrk\0\0\0\x2E"
        "\0\xFF\x03\x04lead"
        "\0\xB0\x07\x64"        // volume 100
        "\0\xC0\x00"            // program 0
        "\0\x90\x3C\x5A"        // C4 on at 0, velocity 90
        "\x83\x60\x80\x3C\x40"  // C4 off at 480 before ...
        "\0\x90\x42\x50"
        "\0\x90\x43\x50"  // ... F#4 and G4 on at 480
        "\x81\x70\x80\x42\x40"
        "\0\x80\x43\x40"  // both off at 720
        "\x8D\x10\xFF\x2F\x00",
        54);  // end at 2400
    EXPECT_EQ(midi_, header + tempoTrack + voiceTrack);
}

TEST_F(MusicRendererTest, RejectsBadScoresWithFileAndLine) {
    struct Case {
        const char* score;
        const char* expected;
    };
    const Case cases[] = {
        {"tempo 120\nsection A 1\nlead 1:1 1 C4\n", "piece.score:3: unknown directive or voice 'lead'"},
        {"voice v 0\nsection A 1\nv 1:4 2 C4\n", "piece.score:3: the note ends after the end of section 'A'"},
        {"voice v 0\nsection A 1\n\nv 1:1 1 H4\n", "piece.score:4: bad pitch 'H4'"},
        {"voice v 0\nsection A 1\nv 1:1 2 C4\nv 1:2 1 C4\n", "piece.score:4: C4 starts while the same note"},
        {"voice v 0\nsection A 1\nv 1:1 2 C4\nsection B 1\nv 1:2 1 C4\nplay A B A+B\n",
         "piece.score:5: C4 starts while the same note"},  // fine apart, clashing when layered
        {"voice v 0\nsection A 1\nv 1:1 1 C4\nplay A B\n", "piece.score:4: 'play' names an unknown section 'B'"},
        {"voice v 0\nsection A 1\nv 1:5 1 C4\n", "piece.score:3: bad start '1:5'"},
        {"voice v 0\n", "piece.score: the score has no sections"},
        {"voice v 0\nlead w\nsection A 1\nv 1:1 1 C4\n", "piece.score:2: 'lead' names an undeclared voice 'w'"},
        {"voice v 0\nlead v\nlead v\nsection A 1\nv 1:1 1 C4\n", "piece.score:3: the lead voice is already set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_NE(render(c.score), 0);
        EXPECT_NE(err_.find(c.expected), std::string::npos) << err_;
        // All cases share one folder, so a MIDI file left by one bad score would fail the later
        // cases too.
        EXPECT_FALSE(fs::exists(dir_.file("piece.mid")));
    }
}

}  // namespace
