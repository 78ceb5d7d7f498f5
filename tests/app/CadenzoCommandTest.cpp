// The built `cadenzo` executable run as a player would run it: which command lines it refuses
// (exit status 2, a message, nothing started), and the frame options, which draw on SDL's
// offscreen driver when there is no display: a one-frame screenshot in the format its name asks
// for, frame times, a run cut short by --max-seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/sdl/SdlImage.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"

namespace {

const std::string kCadenzo = CADENZO_BUILD_DIR "/cadenzo";
using testing_support::ReadFile;

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

using Outcome = testing_support::ProcessOutcome;

class CadenzoCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    }

    /// Runs cadenzo with `args` (after --data-dir and --quiet) in the test's folder; `noDisplay`
    /// takes DISPLAY and WAYLAND_DISPLAY away from it, `display` (when not null) names the X display.
    Outcome Run(const std::vector<std::string>& args, bool noDisplay, const char* display = nullptr) {
        std::vector<std::string> all{kCadenzo, "--data-dir", dir_.file("data"), "--quiet"};
        all.insert(all.end(), args.begin(), args.end());
        testing_support::ProcessOptions options;
        options.workingDir = dir_.str();
        options.withoutDisplay = noDisplay;
        if (display) options.display = display;
        return testing_support::RunProcess(all, dir_.str(), options);
    }

    testing_support::TempDir dir_;
};

TEST_F(CadenzoCommandTest, CommandLinesNoModeCanHonourAreRefusedWithAMessageAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        bool noDisplay;
        const char* says;  // part of the message on stderr
    } cases[] = {
        // Without a frame count the picture would wait for a quit nobody can give offscreen.
        {{"--screenshot", "shot.png"}, false, "--screenshot needs --frames"},
        {{"--screenshot", "shot.png"}, true, "--screenshot needs --frames"},
        {{"--screenshot", "shot.png", "--frames", "0"}, false, "--screenshot needs --frames"},
        {{"--frames", "1", "--screenshot", "shot.bmp"}, true, ".png, .jpg or .jpeg"},
        {{"--frames", "1", "--screenshot", "shot"}, true, ".png, .jpg or .jpeg"},
        {{"--frames", "-1"}, true, "--frames must be 0 or more"},
        {{"--max-seconds", "-2"}, true, "--max-seconds must be 0 or more"},
        {{"--frame-times", "--frames", "30"}, true, "first 30 frames"},
        {{"--frame-times"}, true, "--frame-times needs --frames"},
        {{"--headless", "--auto", "--script", kCadenzo}, true, "excludes"},
        {{"--headless", "--taps", "0.01", "--tap-shift", "-50"}, true, "--taps are run-clock seconds"},
        {{"--headless", "--screenshot", "shot.png", "--frames", "1"}, true, "excludes"},
        {{"--auto", "--taps", "1.5"}, true, "excludes"},
        {{"--frames", "many"}, true, "--frames"},
        {{"--no-such-option"}, true, "--no-such-option"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line + (c.noDisplay ? "(no display)" : "(the display as it is)"));
        const Outcome o = Run(c.args, c.noDisplay);
        ASSERT_FALSE(o.hung) << "it ran instead of refusing";
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("result:"), std::string::npos) << "no level was played: " << o.out;
        EXPECT_FALSE(std::filesystem::exists(dir_.file("shot.png")));
    }
}

TEST_F(CadenzoCommandTest, OneFrameIsDrawnAndSavedInTheFormatItsNameAsksForWithoutADisplay) {
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G'}, jpeg{0xFF, 0xD8, 0xFF};
    struct Case {
        const char* name;
        const std::vector<uint8_t>& magic;
    } cases[] = {{"one.png", png}, {"one.jpg", jpeg}, {"one.JPEG", jpeg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = Run({"--frames", "1", "--screenshot", c.name}, true);
        ASSERT_FALSE(o.hung);
        ASSERT_EQ(o.status, 0) << o.err;
        const std::string bytes = ReadFile(dir_.file(c.name));
        ASSERT_GE(bytes.size(), c.magic.size());
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), reinterpret_cast<const uint8_t*>(bytes.data())))
            << "the file is in the format its name says";
        engine::ImageDecodeResult picture = platform::SdlImage::LoadFile(dir_.file(c.name));
        ASSERT_TRUE(picture.success) << picture.error;
        EXPECT_EQ(picture.texture->width(), 405);
        EXPECT_EQ(picture.texture->height(), 720);
    }
}

TEST_F(CadenzoCommandTest, HeadlessLevelOptionsGoThroughTheStartUpScreenAndTheHomeScreen) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;  // in the output
    } cases[] = {
        // A fresh record: the notice and the tutorial on the way, the locked level opened for the run.
        {{"--headless", "--scene", "Spring", "--max-seconds", "1"}, 0, "result: running percent=1 "},
        // A downloadable level with no content server to fetch it from.
        {{"--headless", "--scene", "Christmas", "--content-url", "http://127.0.0.1:1"}, 3, "could not be downloaded"},
        // One frame of the start-up screen: no level, no result.
        {{"--headless", "--frames", "1"}, 0, "> start-level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        std::filesystem::remove_all(dir_.file("data"));  // a fresh record each
        const Outcome o = Run(c.args, true);
        ASSERT_FALSE(o.hung);
        EXPECT_EQ(o.status, c.status) << o.out << o.err;
        EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
        if (c.args[1] == "--frames") {
            EXPECT_EQ(o.out.find("result:"), std::string::npos) << o.out;
        }
    }
}

TEST_F(CadenzoCommandTest, AScreenshotAfterTheLevelHasLoadedShowsTheLevel) {
    const Outcome o = Run({"--max-seconds", "1", "--auto", "--screenshot", "level.png"}, true);
    ASSERT_FALSE(o.hung);
    ASSERT_EQ(o.status, 0) << o.err;
    engine::ImageDecodeResult picture = platform::SdlImage::LoadFile(dir_.file("level.png"));
    ASSERT_TRUE(picture.success) << picture.error;
    // A cleared or stale frame is one colour; the level has a floor, a line, the fog.
    std::set<uint32_t> colours;
    const std::vector<uint8_t>& px = picture.texture->pixels();
    for (size_t i = 0; i + 3 < px.size() && colours.size() < 16; i += 4 * 97)
        colours.insert(static_cast<uint32_t>(px[i]) << 16 | static_cast<uint32_t>(px[i + 1]) << 8 | px[i + 2]);
    EXPECT_GE(colours.size(), 16u);
}

TEST_F(CadenzoCommandTest, FrameTimesDrawWithTheDisplaysDriverOrOffscreenWithoutOneAndLeaveOutTheWarmUp) {
    for (const bool noDisplay : {true, false}) {
        if (!noDisplay && !HasDisplay()) continue;
        SCOPED_TRACE(noDisplay ? "no display" : "display");
        const Outcome o = Run({"--frames", "40", "--frame-times", "--auto"}, noDisplay);
        ASSERT_FALSE(o.hung);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("frames=10 median="), std::string::npos)
            << "40 frames less the 30 of the warm-up: " << o.out;
        EXPECT_EQ(o.out.find("result:"), std::string::npos) << "not a headless run: " << o.out;
        if (noDisplay) {
            EXPECT_NE(o.out.find("(offscreen video driver)"), std::string::npos) << o.out;
        } else if (const char* expected = std::getenv("CADENZO_EXPECT_VIDEO_DRIVER")) {
            EXPECT_NE(o.out.find(std::string("(") + expected + " video driver)"), std::string::npos) << o.out;
        } else {
            EXPECT_EQ(o.out.find("(offscreen video driver)"), std::string::npos)
                << "a display shows the window: " << o.out;
        }
    }
}

TEST_F(CadenzoCommandTest, ADisplayThatDoesNotAnswerIsAnErrorNotAnInvisibleWindow) {
    const Outcome o = Run({"--frames", "2", "--screenshot", "shot.png"}, false, ":4093");  // no X server there
    ASSERT_FALSE(o.hung);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_NE(o.err.find("cannot open a window on the display"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("shot.png")));
}

TEST_F(CadenzoCommandTest, MaxSecondsEndsAWindowedRunLongBeforeItsFrames) {
    // Three seconds leave well over the 30 warm-up frames even when a loaded machine draws slowly.
    const Outcome o = Run({"--frames", "1000000", "--auto", "--max-seconds", "3", "--frame-times"}, true);
    ASSERT_FALSE(o.hung) << "the run went on past --max-seconds";
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("frames="), std::string::npos) << o.out;
}

}  // namespace
