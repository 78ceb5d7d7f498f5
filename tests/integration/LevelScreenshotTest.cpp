// The first level drawn by the desktop renderer (under an X server, or SDL's offscreen driver):
// the line's colour at the centre of the view, the fog colour towards the far edge, and a death
// that changes the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/scene/SceneLoader.h"
#include "game/GameComponents.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"
#include "game/toolkit/common/SDKManager.h"
#include "platform/sdl/SdlApp.h"
#include "support/TempDir.h"

namespace {

using game::GameManager;
using game::LineController;

struct Rgb {
    float r, g, b;
};

class LevelScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string resources = std::string(CADENZO_BUILD_DIR) + "/resources";
        if (!std::filesystem::exists(resources + "/scenes/Minuet.scene.json"))
            GTEST_SKIP() << "the level Minuet has not been built (target cadenzo_resources)";
        engine::Engine::Instance().Reset();
        engine::Application::SetPersistentDataPath(data_.str());
        engine::Resources::SetRoot(resources);
        platform::SdlAppOptions options;
        options.offscreen = !platform::DisplayAvailable();
        options.dummyAudio = true;
        if (auto r = app_.Init(options); !r.success) GTEST_SKIP() << "no OpenGL 3.3 context here: " << r.error;
        engine::SceneLoader::Install();
        game::RegisterGameComponents();
        engine::GameObject::Create("SDKManager")->AddComponent<game::SDKManager>();
        auto load = GameManager::Instance()->PreloadLoadingScene("Minuet");
        ASSERT_TRUE(load);
        for (int i = 0; i < 600 && !load->isDone(); ++i) app_.Frame(1.0f / 60);
        ASSERT_TRUE(load->isDone() && load->error().empty()) << load->error();
        ASSERT_TRUE(GameManager::Instance()->lineController);
    }
    void TearDown() override {
        app_.Shutdown();
        engine::Engine::Instance().Reset();
    }

    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) app_.Frame(1.0f / 60);
    }
    Rgb Pixel(const engine::Texture2D& t, int x, int y) const {
        const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }

    testing_support::TempDir data_;
    platform::SdlApp app_;
};

float Distance(Rgb a, engine::Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

// Same hue and saturation as `c` whatever the light on it: compare the channel proportions.
bool SameChroma(Rgb p, engine::Color c) {
    float ps = p.r + p.g + p.b, cs = c.r + c.g + c.b;
    if (ps < 0.15f || cs <= 0) return false;
    return std::fabs(p.r / ps - c.r / cs) + std::fabs(p.g / ps - c.g / cs) + std::fabs(p.b / ps - c.b / cs) < 0.08f;
}

TEST_F(LevelScreenshotTest, TheLineIsAtTheCentreAndTheFogAtTheFarEdge) {
    GameManager* gm = GameManager::Instance();
    gm->gameStart();
    gm->IsAuto = true;
    Run(2.0f);
    auto frame = app_.CaptureFrame();
    ASSERT_TRUE(frame && frame->width() > 0);
    const int w = frame->width(), h = frame->height();

    // Not blank: the picture holds more than one colour.
    float spread = 0;
    Rgb first = Pixel(*frame, 0, 0);
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            Rgb p = Pixel(*frame, x, y);
            spread = std::max(spread, std::fabs(p.r - first.r) + std::fabs(p.g - first.g) + std::fabs(p.b - first.b));
        }
    EXPECT_GT(spread, 0.3f);

    // The line's colour (its shared material's) within the middle fifth of the view.
    LineController* line = gm->lineController.get();
    ASSERT_TRUE(line);
    auto* renderer = line->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->sharedMaterial());
    const engine::Color lineColour = renderer->sharedMaterial()->color();
    int lineHits = 0;
    for (int y = h * 2 / 5; y < h * 3 / 5; ++y)
        for (int x = w * 2 / 5; x < w * 3 / 5; ++x) lineHits += SameChroma(Pixel(*frame, x, y), lineColour);
    EXPECT_GT(lineHits, 20) << "no pixel of the line's colour " << lineColour.ToHtmlStringRGB() << " near the centre";

    // The fog colour along the far (top) edge, where the level fades out.
    const engine::Color fog = engine::RenderSettings::fogColor();
    int fogHits = 0, total = 0;
    for (int y = h - h / 12; y < h; ++y)  // rows run bottom-up: the top rows come last
        for (int x = 0; x < w; ++x, ++total) fogHits += Distance(Pixel(*frame, x, y), fog) < 0.06f;
    EXPECT_GT(fogHits, total / 3) << "the far edge is not the fog colour " << fog.ToHtmlStringRGB();
}

TEST_F(LevelScreenshotTest, ADeathChangesThePicture) {
    GameManager* gm = GameManager::Instance();
    gm->gameStart();  // no taps: the line runs straight past the first turn and dies
    Run(1.0f);
    auto before = app_.CaptureFrame();
    for (int i = 0; i < 60 * 15 && gm->lineController->lineStatus != LineController::Idle; ++i) app_.Frame(1.0f / 60);
    ASSERT_EQ(gm->lineController->lineStatus, LineController::Idle) << "the line did not die without taps";
    Run(1.5f);
    auto after = app_.CaptureFrame();
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->pixels().size(), after->pixels().size());
    size_t differing = 0;
    for (size_t i = 0; i < before->pixels().size(); i += 4)
        differing += std::abs(before->pixels()[i] - after->pixels()[i]) +
                         std::abs(before->pixels()[i + 1] - after->pixels()[i + 1]) +
                         std::abs(before->pixels()[i + 2] - after->pixels()[i + 2]) >
                     24;
    EXPECT_GT(differing, before->pixels().size() / 4 / 20) << "less than 5% of the picture changed after the death";
}

}  // namespace
