// `cadenzo --scene UiKit`, the UI kit's showcase, run as the built executable: headless it loads the
// scene and runs its frames without an error; with the frame options (offscreen without a display)
// its screenshot shows the kit over the sky.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/math/Color.h"
#include "platform/sdl/SdlImage.h"
#include "support/TempDir.h"

namespace {

const std::string kCadenzo = CADENZO_BUILD_DIR "/cadenzo";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CadenzoCommandUiKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    }
    /// Runs cadenzo with `args` without a display; the exit status, stdout and stderr.
    int Run(const std::string& args) {
        const std::string command = "cd '" + dir_.str() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + kCadenzo +
                                    "' --data-dir data " + args + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        out = ReadText(dir_.file("out.txt"));
        err = ReadText(dir_.file("err.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    testing_support::TempDir dir_;
    std::string out, err;
};

TEST_F(CadenzoCommandUiKitTest, HeadlessTheShowcaseLoadsAndRunsItsFramesWithoutAnError) {
    ASSERT_EQ(Run("--headless --scene UiKit --max-seconds 1"), 0) << err;
    EXPECT_NE(out.find("scene UiKit: 60 frames"), std::string::npos) << out;
    const std::string log = ReadText(dir_.file("data/cadenzo.log"));
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
}

TEST_F(CadenzoCommandUiKitTest, ItsScreenshotShowsTheKitOverTheSky) {
    ASSERT_EQ(Run("--quiet --scene UiKit --frames 20 --screenshot kit.png"), 0) << err;
    engine::ImageDecodeResult picture = platform::SdlImage::LoadFile(dir_.file("kit.png"));
    ASSERT_TRUE(picture.success) << picture.error;
    const engine::Texture2D& t = *picture.texture;
    ASSERT_EQ(t.width(), 405);
    ASSERT_EQ(t.height(), 720);
    // The sky at the top left; the "Play" button's orange face (#FF8A5C) left of its label.
    const engine::Color sky = t.GetPixel(2, 717);
    EXPECT_GT(sky.b, 0.9f);
    EXPECT_GT(sky.g, 0.85f);
    const engine::Color face = t.GetPixel(30, 580);
    EXPECT_GT(face.r, 0.9f);
    EXPECT_NEAR(face.g, 0x8A / 255.0f, 0.08f);
    EXPECT_NEAR(face.b, 0x5C / 255.0f, 0.08f);
}

}  // namespace
