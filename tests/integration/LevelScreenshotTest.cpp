// The first level drawn by the desktop renderer (under an X server, or SDL's offscreen driver):
// the line's colour below the centre of the view, the fog colour towards the far edge, a death that
// changes the picture, and what a player must see through a whole run: the line's head and the
// next two turns in the frame at every moment, and each checkpoint's gate before it is reached.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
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

TEST_F(LevelScreenshotTest, TheLineIsBelowTheCentreAndTheFogAtTheFarEdge) {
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

    // The line's colour (its shared material's) in the middle of the lower half of the view: the
    // camera looks ahead of the line, so more of the frame shows the path to come.
    LineController* line = gm->lineController.get();
    ASSERT_TRUE(line);
    auto* renderer = line->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->sharedMaterial());
    const engine::Color lineColour = renderer->sharedMaterial()->color();
    int lineHits = 0;
    for (int y = h / 4; y < h / 2; ++y)  // rows run bottom-up
        for (int x = w / 4; x < w * 3 / 4; ++x) lineHits += SameChroma(Pixel(*frame, x, y), lineColour);
    EXPECT_GT(lineHits, 20) << "no pixel of the line's colour " << lineColour.ToHtmlStringRGB() << " below the centre";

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

struct Timed {
    float time;
    engine::Vector3 position;
};

/// The turns or checkpoints the level summary lists under `key`.
std::vector<Timed> SummaryPoints(const std::string& key) {
    std::ifstream in(std::string(CADENZO_BUILD_DIR) + "/resources/Levels/Minuet.level.json");
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json summary = nlohmann::json::parse(text.str(), nullptr, false);
    std::vector<Timed> out;
    if (summary.is_discarded() || !summary.contains(key)) return out;
    for (const auto& p : summary[key]) {
        const auto& v = p["position"];
        out.push_back({p["time"].get<float>(), {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}});
    }
    return out;
}

/// Whether `world` projects inside the frame of `camera`, `margin` (a fraction of the frame) from
/// each edge, and in front of it.
bool InFrame(const engine::Camera& camera, engine::Vector3 world, float margin) {
    const engine::Vector3 v = camera.WorldToViewportPoint(world);
    return v.z > camera.nearClipPlane() && v.x >= margin && v.x <= 1 - margin && v.y >= margin && v.y <= 1 - margin;
}

/// A viewport point for messages: "(x, y) at z".
std::string Where(engine::Vector3 v) {
    std::ostringstream s;
    s.precision(3);
    s << "(" << v.x << ", " << v.y << ") at " << v.z;
    return s.str();
}

/// How far ahead (seconds) the turns to come must be in the frame.
constexpr float kReadAhead = 2.0f;

TEST_F(LevelScreenshotTest, TheHeadTheNextTwoTurnsAndEachCheckpointAheadAreInTheFrameThroughARun) {
    const std::vector<Timed> turns = SummaryPoints("turns");
    const std::vector<Timed> checkpoints = SummaryPoints("checkpoints");
    ASSERT_GT(turns.size(), 50u);
    ASSERT_EQ(checkpoints.size(), 3u);
    GameManager* gm = GameManager::Instance();
    gm->gameStart();
    gm->IsAuto = true;
    LineController* line = gm->lineController.get();
    ASSERT_TRUE(line);
    size_t nextCheckpoint = 0;
    int samples = 0;
    // The camera's matrices give where each point lands in the frame; sampled every quarter second
    // up to the last turn (the turn points are where the line's centre passes).
    for (int frame = 1; line->timeCount < turns.back().time; ++frame) {
        app_.Frame(1.0f / 60);
        ASSERT_EQ(line->lineStatus == LineController::Idle, false) << "the line died at " << line->timeCount << " s";
        ASSERT_LT(frame, 60 * 90) << "the run did not reach its last turn";
        const float t = line->timeCount;
        engine::Camera* camera = engine::Camera::main();
        ASSERT_TRUE(camera);

        if (nextCheckpoint < checkpoints.size() && t >= checkpoints[nextCheckpoint].time - 1.0f) {
            // A second before it is reached: the gate over the path (its band, two units up) in the
            // frame, and drawn: pixels of its colour around where it lands.
            SCOPED_TRACE("checkpoint at " + std::to_string(checkpoints[nextCheckpoint].time) + " s");
            const engine::Vector3 band = checkpoints[nextCheckpoint].position + engine::Vector3(0, 1.8f, 0);
            EXPECT_TRUE(InFrame(*camera, band, 0.02f)) << Where(camera->WorldToViewportPoint(band));
            auto picture = app_.CaptureFrame();
            ASSERT_TRUE(picture && picture->width() > 0);
            const engine::Vector3 at = camera->WorldToViewportPoint(band);
            const int cx = static_cast<int>(at.x * picture->width()), cy = static_cast<int>(at.y * picture->height());
            // The gate's teal (#2EC4B6), told from the paler water and the warm path and sky by how far
            // its green stands above its red, whatever the light and the fog do to it.
            int hits = 0;
            for (int y = std::max(0, cy - 60); y < std::min(picture->height(), cy + 60); ++y)
                for (int x = std::max(0, cx - 60); x < std::min(picture->width(), cx + 60); ++x) {
                    const Rgb p = Pixel(*picture, x, y);
                    hits += p.g - p.r > 0.35f && p.b - p.r > 0.25f;
                }
            EXPECT_GT(hits, 40) << "the checkpoint's gate does not show near where it projects";
            ++nextCheckpoint;
        }

        if (frame % 15 != 0) continue;
        ++samples;
        EXPECT_TRUE(InFrame(*camera, line->transform()->position(), 0.03f))
            << "the head is out of the frame at " << t << " s, at "
            << Where(camera->WorldToViewportPoint(line->transform()->position()));
        // The turns a player reads ahead: the next two, as far as two seconds (five beats) off.
        int ahead = 0;
        for (const Timed& turn : turns) {
            if (turn.time <= t) continue;
            if (turn.time > t + kReadAhead) break;
            EXPECT_TRUE(InFrame(*camera, turn.position, 0.0f))
                << "the turn due at " << turn.time << " s is out of the frame at " << t << " s, at "
                << Where(camera->WorldToViewportPoint(turn.position));
            if (++ahead == 2) break;
        }
    }
    EXPECT_EQ(nextCheckpoint, checkpoints.size());
    EXPECT_GT(samples, 200);
}

// Where a turn joins two segments of the trail, the outer corner is the trail's: the head's square
// at the turn is covered by both segments' ends, leaving no notch of floor showing through.
TEST_F(LevelScreenshotTest, TheTrailFillsTheOuterCornerOfEveryTurn) {
    GameManager* gm = GameManager::Instance();
    gm->gameStart();
    gm->IsAuto = true;
    LineController* line = gm->lineController.get();
    ASSERT_TRUE(line);
    const engine::Color trail = line->mainObjects.Tail2->GetComponent<engine::MeshRenderer>()->color();
    auto forward = [](engine::Vector3 euler) {
        const float r = euler.y * 3.14159265f / 180.0f;
        return engine::Vector3(std::sin(r), 0, std::cos(r));
    };
    // The first turns, each seen half a second after the line has made it (where the line stands
    // when its heading changes).
    for (int k = 0; k < 4; ++k) {
        const engine::Vector3 in = forward(line->mainObjects.Forward);
        int frames = 0;
        while (forward(line->mainObjects.Forward) == in) {
            app_.Frame(1.0f / 60);
            ASSERT_NE(line->lineStatus, LineController::Idle) << "the line died before turn " << k;
            ASSERT_LT(++frames, 60 * 10) << "no turn " << k;
        }
        const engine::Vector3 out = forward(line->mainObjects.Forward);
        const engine::Vector3 turn = line->transform()->position();
        SCOPED_TRACE("the turn at " + std::to_string(line->timeCount) + " s");
        Run(0.5f);
        auto frame = app_.CaptureFrame();
        ASSERT_TRUE(frame && frame->width() > 0);
        engine::Camera* camera = engine::Camera::main();
        ASSERT_TRUE(camera);
        auto shown = [&](engine::Vector3 world) {
            const engine::Vector3 v = camera->WorldToViewportPoint(world);
            const int x = static_cast<int>(v.x * frame->width()), y = static_cast<int>(v.y * frame->height());
            EXPECT_TRUE(x >= 0 && x < frame->width() && y >= 0 && y < frame->height()) << Where(v);
            return Pixel(*frame, std::clamp(x, 0, frame->width() - 1), std::clamp(y, 0, frame->height() - 1));
        };
        // The quarter of the head's square on the outside of the bend, on the trail's top: ahead of
        // where the line came in and behind where it went out.
        const engine::Vector3 top = turn + engine::Vector3(0, 0.5f, 0);
        int covered = 0, points = 0;
        for (float a : {0.12f, 0.25f, 0.38f})
            for (float b : {0.12f, 0.25f, 0.38f}) {
                ++points;
                covered += SameChroma(shown(top + in * a - out * b), trail);
            }
        EXPECT_EQ(covered, points) << "floor shows through the outer corner";
        // Beyond the corner, on the floor: the check tells the two apart.
        EXPECT_FALSE(SameChroma(shown(top + (in - out) * 0.9f - engine::Vector3(0, 1, 0)), trail));
    }
}

// Reaching the gate sets off the celebration: a flash of light closes over the view and opens
// again onto the gate, with confetti bursting at the line and from the posts.
TEST_F(LevelScreenshotTest, TheArrivalFlashesAndShowersTheGateWithConfetti) {
    std::ifstream in(std::string(CADENZO_BUILD_DIR) + "/resources/Levels/Minuet.level.json");
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json summary = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_FALSE(summary.is_discarded());
    const float finish = summary["finish"].get<float>();
    GameManager* gm = GameManager::Instance();
    gm->gameStart();
    gm->IsAuto = true;
    LineController* line = gm->lineController.get();
    ASSERT_TRUE(line);
    engine::Camera* camera = engine::Camera::main();
    ASSERT_TRUE(camera);
    // Most of the run is played without drawing anything, then watched from a second before the end.
    const uint32_t mask = camera->cullingMask();
    camera->set_cullingMask(0);
    for (int i = 0; i < 60 * 90 && line->timeCount < finish - 1.0f; ++i) app_.Frame(1.0f / 60);
    ASSERT_EQ(line->lineStatus, LineController::Ending) << "the line is not on its final stretch";
    camera->set_cullingMask(mask);
    app_.Frame(1.0f / 60);

    // Confetti pink (#FF7AA2, and the same pink over the pale sky as it fades), told from the
    // orange trail, the gold and cream of the gate and the sky, and the blue water.
    auto pinkPixels = [&](const engine::Texture2D& frame) {
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const Rgb p = Pixel(frame, x, y);
                n += p.r - p.g > 0.25f && p.b - p.g > 0.02f;
            }
        return n;
    };
    auto before = app_.CaptureFrame();
    ASSERT_TRUE(before);
    const int pinkBefore = pinkPixels(*before);

    // The flash: within a few frames of the arrival nearly all of the view is the light's colour.
    const engine::Color flash = *engine::Color::ParseHtmlString("#FFE6B0");
    float brightest = 0;
    for (int i = 0; i < 60 * 2 && line->gameObject()->activeSelf(); ++i) app_.Frame(1.0f / 60);
    ASSERT_FALSE(line->gameObject()->activeSelf()) << "the line did not reach the gate";
    for (int i = 0; i < 12; ++i) {
        app_.Frame(1.0f / 60);
        auto frame = app_.CaptureFrame();
        int lit = 0, samples = 0;
        for (int y = 0; y < frame->height(); y += 4)
            for (int x = 0; x < frame->width(); x += 4, ++samples) lit += Distance(Pixel(*frame, x, y), flash) < 0.1f;
        brightest = std::max(brightest, static_cast<float>(lit) / static_cast<float>(samples));
    }
    EXPECT_GT(brightest, 0.6f) << "no flash of light after the arrival";

    // Half a second after it the view has opened again, with the confetti all round the gate.
    Run(0.3f);
    auto after = app_.CaptureFrame();
    ASSERT_TRUE(after);
    const int pinkAfter = pinkPixels(*after);
    // The gate's own streamers, seen as close, make a few hundred.
    EXPECT_GT(pinkAfter, std::max(800, 4 * pinkBefore))
        << pinkBefore << " pink pixels before, " << pinkAfter << " after";
}

}  // namespace
