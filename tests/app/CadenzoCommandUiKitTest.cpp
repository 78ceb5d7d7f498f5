// `cadenzo --scene UiKit`, the UI kit's showcase, run as the built executable: headless it loads the
// scene and runs its frames without an error; with the frame options (offscreen without a display)
// its screenshot shows the kit over the sky.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "platform/sdl/SdlImage.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"

namespace {

const std::string kCadenzo = CADENZO_BUILD_DIR "/cadenzo";

using testing_support::ReadFile;

class CadenzoCommandUiKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    }
    /// Runs cadenzo with `args` without a display; the exit status, stdout and stderr.
    int Run(const std::vector<std::string>& args) {
        std::vector<std::string> all{kCadenzo, "--data-dir", "data"};
        all.insert(all.end(), args.begin(), args.end());
        testing_support::ProcessOptions options;
        options.workingDir = dir_.str();
        options.withoutDisplay = true;
        const testing_support::ProcessOutcome o = testing_support::RunProcess(all, dir_.str(), options);
        out = o.out;
        err = o.err;
        return o.status;
    }
    testing_support::TempDir dir_;
    std::string out, err;
};

TEST_F(CadenzoCommandUiKitTest, HeadlessTheShowcaseLoadsAndRunsItsFramesWithoutAnError) {
    ASSERT_EQ(Run({"--headless", "--scene", "UiKit", "--max-seconds", "1"}), 0) << err;
    EXPECT_NE(out.find("scene UiKit: 60 frames"), std::string::npos) << out;
    const std::string log = ReadFile(dir_.file("data/cadenzo.log"));
    EXPECT_EQ(log.find("error"), std::string::npos) << log;
}

TEST_F(CadenzoCommandUiKitTest, ItsScreenshotShowsTheKitOverTheSky) {
    ASSERT_EQ(Run({"--quiet", "--scene", "UiKit", "--frames", "20", "--screenshot", "kit.png"}), 0) << err;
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
