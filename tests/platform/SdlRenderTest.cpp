// The desktop renderer draws a small lit, fogged scene the way the engine describes it: pictures
// are read back from the frame and checked where the engine's camera says things are.
// Runs under an X server (xvfb-run) or, without one, on SDL's offscreen driver; skips when no
// OpenGL 3.3 context can be made, unless CADENZO_EXPECT_VIDEO_DRIVER names the driver the run is
// for (CI sets it): then anything else fails.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneFile.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlImage.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

const Color kBackground{0.1f, 0.1f, 0.3f};
const Color kFog{0.8f, 0.8f, 0.8f};

float Distance(Color a, Color b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

class SdlRenderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::ClearQuitRequest();
        platform::SdlAppOptions options;
        options.offscreen = !platform::DisplayAvailable();
        options.audio = false;
        platform::SdlResult r = app_.Init(options);
        const char* expected = std::getenv("CADENZO_EXPECT_VIDEO_DRIVER");
        if (!r.success && expected) FAIL() << "no OpenGL 3.3 context on " << expected << ": " << r.error;
        if (!r.success) GTEST_SKIP() << "no OpenGL 3.3 context: " << r.error;
        if (expected) {
            ASSERT_EQ(app_.videoDriver(), expected);
        }
    }
    void TearDown() override {
        app_.Shutdown();
        Application::ClearQuitRequest();
        EngineTest::TearDown();
    }

    // A camera looking down the +Z axis over a long floor, one directional light, linear fog.
    Camera* MakeStage() {
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->set_tag("MainCamera");
        camGo->transform()->set_position({0, 1.5f, -6});
        camGo->transform()->set_eulerAngles({8, 0, 0});
        Camera* cam = camGo->AddComponent<Camera>();
        cam->set_backgroundColor(kBackground);

        GameObject* sun = GameObject::Create("Directional Light");
        sun->transform()->set_eulerAngles({30, 0, 0});
        sun->AddComponent<Light>()->set_color(Color::white());

        RenderSettings::set_ambientLight({0.2f, 0.2f, 0.2f});
        RenderSettings::set_fog(true);
        RenderSettings::set_fogMode(FogMode::Linear);
        RenderSettings::set_fogColor(kFog);
        RenderSettings::set_fogStartDistance(12);
        RenderSettings::set_fogEndDistance(30);

        GameObject* floor = CreatePrimitive(PrimitiveType::Plane);
        floor->transform()->set_position({0, -0.5f, 40});
        floor->transform()->set_localScale({2, 1, 10});
        floor->GetComponent<MeshRenderer>()->material()->set_color({0.5f, 0.5f, 0.5f});
        return cam;
    }

    static GameObject* Cube(Vector3 at, const std::shared_ptr<Material>& material) {
        GameObject* cube = CreatePrimitive(PrimitiveType::Cube);
        cube->transform()->set_position(at);
        cube->GetComponent<MeshRenderer>()->set_sharedMaterial(material);
        return cube;
    }

    // The drawn colour where `world` appears.
    static Color At(const Texture2D& frame, const Camera& cam, Vector3 world) {
        const Vector3 s = cam.WorldToScreenPoint(world);
        return frame.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }

    platform::SdlApp app_;
};

TEST_F(SdlRenderTest, LitCubesFogAndBackgroundLandWhereTheCameraSaysAndMaterialsBatch) {
    Camera* cam = MakeStage();
    auto red = std::make_shared<Material>("Standard", "Red");
    red->set_color(Color::red());
    auto shared = std::make_shared<Material>("Standard", "Shared");
    shared->set_color(Color::green());
    Cube({0, 0, 0}, red);
    GameObject* left = Cube({-1.6f, 0, 0}, shared);
    GameObject* right = Cube({1.6f, 0, 0}, shared);
    GameObject* mirrored = Cube({-1.6f, 1.6f, 0}, shared);
    mirrored->transform()->set_localScale({-1, 1, 1});
    Cube({1.6f, 1.6f, 0}, shared);
    // The right cube takes its own material instance and turns blue; the shared one stays green.
    right->GetComponent<MeshRenderer>()->material()->set_color(Color::blue());

    app_.Frame(1.0f / 60);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), Screen::width());
    EXPECT_EQ(frame->height(), Screen::height());
    EXPECT_EQ(static_cast<float>(frame->width()) / static_cast<float>(frame->height()), 9.0f / 16.0f);

    const Vector3 face{0, 0, -0.5f};  // the front face's centre, seen by the camera
    const Color centre = At(*frame, *cam, face);
    EXPECT_GT(centre.r, 0.8f);
    EXPECT_LT(centre.g, 0.15f);
    EXPECT_LT(centre.b, 0.15f);
    const Color l = At(*frame, *cam, left->transform()->position() + face);
    const Color r = At(*frame, *cam, right->transform()->position() + face);
    EXPECT_GT(l.g, 0.8f);
    EXPECT_LT(l.b, 0.15f);
    EXPECT_GT(r.b, 0.8f) << "the instance's colour";
    EXPECT_LT(r.g, 0.15f) << "not the shared colour";
    const Color m = At(*frame, *cam, mirrored->transform()->position() + face);
    EXPECT_GT(m.g, 0.8f) << "a mirrored cube keeps its front faces";

    // Lambert plus ambient: the light comes down at 30 degrees along +Z, so the top face gets
    // sin 30 = 0.5 of it, a face across the light's path none (ambient 0.2 only).
    EXPECT_NEAR(At(*frame, *cam, {0, 0.5f, -0.1f}).r, 0.5f + 0.2f, 0.03f);
    EXPECT_NEAR(At(*frame, *cam, {-1.1f, 0, 0}).g, 0.2f, 0.03f);

    const Color farFloor = At(*frame, *cam, {0, -0.5f, 70});
    EXPECT_LT(Distance(farFloor, kFog), 0.03f) << "fully fogged beyond the fog's end";
    const Color nearFloor = At(*frame, *cam, {0, -0.5f, -2});
    EXPECT_GT(Distance(nearFloor, kFog), 0.1f) << "no fog before its start";
    EXPECT_LT(Distance(frame->GetPixel(frame->width() / 2, frame->height() - 2), kBackground), 0.01f)
        << "the sky is the camera's background colour";

    // Floor, red, the three cubes still on the shared material in one call (the mirrored one
    // apart: its triangles wind the other way), the blue instance.
    EXPECT_EQ(app_.renderer().stats().drawCalls, 5);
    EXPECT_EQ(app_.renderer().stats().instances, 6);
    if (const char* keep = std::getenv("CADENZO_KEEP_SCREENSHOT")) app_.Screenshot(keep);

    shared->set_color(Color::yellow());
    app_.Frame(1.0f / 60);
    frame = app_.CaptureFrame();
    const Color l2 = At(*frame, *cam, left->transform()->position() + face);
    EXPECT_GT(l2.r, 0.8f) << "a change to the shared material shows on every holder";
    EXPECT_GT(At(*frame, *cam, right->transform()->position() + face).b, 0.8f) << "but not on the instance";
}

// Fog is reckoned for every pixel: one sheet far larger than the fog's reach, whose corners all lie
// deep in the fog, still shows its own colour up close and the linear ramp in between.
TEST_F(SdlRenderTest, FogOnOneSheetLargerThanTheFogFollowsEachPixelsDistance) {
    Camera* cam = MakeStage();
    GameObject::Find("Plane")->SetActive(false);
    const Color sheetColour{0.1f, 0.5f, 0.3f};
    auto material = std::make_shared<Material>("Unlit/Color", "Sheet");
    material->set_color(sheetColour);
    GameObject* sheet = Cube({0, -0.55f, 0}, material);
    sheet->transform()->set_localScale({400, 0.1f, 400});

    app_.Frame(1.0f / 60);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    // Fog from 12 to 30 units: points on the sheet's top before, inside and past the ramp.
    const Vector3 eye = cam->transform()->position();
    const Vector3 points[] = {{0, -0.5f, -2}, {0.5f, -0.5f, 8}, {-1, -0.5f, 14}, {0, -0.5f, 20}, {0, -0.5f, 50}};
    for (const Vector3& p : points) {
        const float d = (p - eye).magnitude();
        const float f = std::clamp((30 - d) / (30 - 12), 0.0f, 1.0f);
        const Color want = Color::Lerp(kFog, sheetColour, f);
        EXPECT_LT(Distance(At(*frame, *cam, p), want), 0.03f) << "at " << d << " units, " << f << " of the colour left";
    }
}

float ToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Half-transparent surfaces and particles mix with what lies beneath on linear light when the frame
// is sRGB, and on the colours as written otherwise; opaque colours, lit or not, stay as written
// either way (the levels' palettes do not move).
TEST_F(SdlRenderTest, BlendedDrawsMixOnLinearLightWhileOpaqueColoursStayAsWritten) {
    std::vector<std::string> log;
    const int listener = Debug::AddListener([&](bool, std::string_view m) { log.emplace_back(m); });
    const Color grey{0.5f, 0.5f, 0.5f}, pale{0.8f, 0.6f, 0.3f};
    struct Case {
        bool linear;
    } cases[] = {{false}, {true}};  // each change of how the frame blends is logged
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linear ? "linear blending asked for" : "blending as written");
        log.clear();
        Camera* cam = MakeStage();
        RenderSettings::set_fog(false);
        cam->set_backgroundColor(Color::black());
        GameObject::Find("Plane")->SetActive(false);
        app_.renderer().SetRequestedLinearBlending(c.linear);
        auto opaque = std::make_shared<Material>("Unlit/Color", "Grey");
        opaque->set_color(grey);
        Cube({-1.6f, 0, 0}, opaque);
        auto lit = std::make_shared<Material>("Standard", "Pale");
        lit->set_color(pale);
        Cube({-1.6f, 1.6f, 0}, lit);
        auto red = std::make_shared<Material>("Unlit/Color", "Red");
        red->set_color(Color::red());
        Cube({1.6f, 0, 1.5f}, red);
        // Half-transparent grey over the black sky, half-transparent blue over the red cube: middle
        // tones, which the sRGB curve moves (0 and 1 it does not).
        auto glass = [](Color colour) {
            auto m = std::make_shared<Material>("Unlit/Color", "Glass");
            m->set_color(colour);
            m->set_renderQueue(RenderQueue::Transparent);
            return m;
        };
        Cube({0, 0, 0}, glass({0.6f, 0.6f, 0.6f, 0.5f}))->transform()->set_localScale({1, 1, 0.1f});
        Cube({1.6f, 0, 0}, glass({0.2f, 0.4f, 0.9f, 0.5f}))->transform()->set_localScale({1, 1, 0.1f});
        GameObject* fx = GameObject::Create("Glow");
        fx->transform()->set_position({0, 2.5f, 0});
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->main.startSpeed = 0;
        ps->main.startSize = 0.8f;
        ps->main.startLifetime = 1000;
        ps->main.startColor = {1, 0.7f, 0.4f, 0.25f};
        ps->emission.rateOverTime = 0;
        ps->emission.bursts = {{0.0f, 1}};
        ps->Play();

        app_.Frame(1.0f / 60);
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        ASSERT_TRUE(frame);
        const bool linear = app_.renderer().linearBlending();
        if (c.linear) {
            const bool said = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
                return line.find(linear ? "blending runs on linear light" : "the context refused an sRGB") !=
                       std::string::npos;
            });
            EXPECT_TRUE(said) << "the renderer says how it blends";
        } else {
            EXPECT_FALSE(linear);
        }
        auto mix = [&](float top, float under, float a) {
            return linear ? ToSrgb(a * ToLinear(top) + (1 - a) * ToLinear(under)) : a * top + (1 - a) * under;
        };
        EXPECT_LT(Distance(At(*frame, *cam, {-1.6f, 0, -0.5f}), grey), 0.01f) << "opaque, as written";
        // The lit cube's front face: ambient 0.2 plus cos 30 of the light, on the colour as written.
        const Color front = At(*frame, *cam, {-1.6f, 1.6f, -0.5f});
        const float light = 0.2f + 0.866f;
        EXPECT_NEAR(front.r, pale.r * light, 0.02f);
        EXPECT_NEAR(front.g, pale.g * light, 0.02f);
        EXPECT_NEAR(front.b, pale.b * light, 0.02f);
        const Color overSky = At(*frame, *cam, {0, 0, -0.05f});
        EXPECT_NEAR(overSky.r, mix(0.6f, 0, 0.5f), 0.02f) << "grey over black";
        const Color overRed = At(*frame, *cam, {1.6f, 0, -0.05f});
        EXPECT_NEAR(overRed.r, mix(0.2f, 1, 0.5f), 0.02f) << "blue over red";
        EXPECT_NEAR(overRed.g, mix(0.4f, 0, 0.5f), 0.02f) << "blue over red";
        EXPECT_NEAR(overRed.b, mix(0.9f, 0, 0.5f), 0.02f) << "blue over red";
        const Color glow = At(*frame, *cam, {0, 2.5f, 0});
        EXPECT_NEAR(glow.g, mix(0.7f, 0, 0.25f), 0.02f) << "a faint particle";
        EXPECT_NEAR(glow.b, mix(0.4f, 0, 0.25f), 0.02f) << "a faint particle";
        Engine::Instance().Reset();
    }
    Debug::RemoveListener(listener);
}

// llvmpipe draws on worker threads: a frame read back straight after it is presented must be that
// frame, never the one before (screenshots and every pixel check here depend on it).
TEST_F(SdlRenderTest, EveryCaptureIsTheFrameJustDrawn) {
    Camera* cam = MakeStage();
    RenderSettings::set_fog(false);
    auto material = std::make_shared<Material>("Unlit/Color", "Flashing");
    Cube({0, 0, 0}, material);
    const Color colours[] = {Color::red(), Color::green(), Color::blue(), Color::white()};
    int stale = 0;
    for (int i = 0; i < 40; ++i) {
        const Color want = colours[i % 4];
        material->set_color(want);
        cam->set_backgroundColor({want.r * 0.5f, want.g * 0.5f, want.b * 0.5f});
        app_.Frame(1.0f / 60);
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        ASSERT_TRUE(frame);
        const bool cube = Distance(At(*frame, *cam, {0, 0, -0.5f}), want) < 0.02f;
        const Color sky = frame->GetPixel(frame->width() / 2, frame->height() - 2);
        const bool skyOk = Distance(sky, cam->backgroundColor()) < 0.02f;
        if (!cube || !skyOk) ++stale;
    }
    EXPECT_EQ(stale, 0) << "captures that were not the frame just drawn, of 40";
}

TEST_F(SdlRenderTest, MainTextureFromAFileIsDecodedAndKeepsItsRowsTheRightWayUp) {
    Camera* cam = MakeStage();
    RenderSettings::set_fog(false);
    // Bottom half yellow, top half cyan.
    auto picture = std::make_shared<Texture2D>(8, 8, "TwoTone");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) picture->SetPixel(x, y, y < 4 ? Color{1, 1, 0} : Color{0, 1, 1});
    testing_support::TempDir dir;
    ASSERT_TRUE(platform::SdlImage::WritePng(*picture, dir.file("two_tone.png")).success);

    auto material = std::make_shared<Material>("Unlit/Texture", "Picture");
    material->set_mainTexture(Texture2D::FromSourcePath(dir.file("two_tone.png")));
    GameObject* quad = CreatePrimitive(PrimitiveType::Quad);
    quad->transform()->set_position({0, 0.5f, -2});
    quad->transform()->set_localScale({2, 2, 1});
    quad->GetComponent<MeshRenderer>()->set_sharedMaterial(material);

    app_.Frame(1.0f / 60);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(material->mainTexture()->isDecoded());
    EXPECT_LT(Distance(At(*frame, *cam, {0, 0.0f, -2}), {1, 1, 0}), 0.02f) << "lower half";
    EXPECT_LT(Distance(At(*frame, *cam, {0, 1.0f, -2}), {0, 1, 1}), 0.02f) << "upper half";
}

TEST_F(SdlRenderTest, ParticlesShowAsQuadsAndScreenshotWritesTheFrame) {
    Camera* cam = MakeStage();
    RenderSettings::set_fog(false);
    GameObject* fx = GameObject::Create("Burst");
    fx->transform()->set_position({0, 2.5f, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->main.startSpeed = 0;
    ps->main.startSize = 0.6f;
    ps->main.startLifetime = 10;
    ps->main.startColor = Color::white();
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0.0f, 5}};
    ps->Play();

    app_.Frame(1.0f / 60);
    ASSERT_GT(ps->particleCount(), 0);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    EXPECT_GT(app_.renderer().stats().particles, 0);
    EXPECT_LT(Distance(At(*frame, *cam, {0, 2.5f, 0}), Color::white()), 0.05f);

    testing_support::TempDir dir;
    const std::string path = dir.file("shot.png");
    platform::SdlResult shot = app_.Screenshot(path);
    ASSERT_TRUE(shot.success) << shot.error;
    engine::ImageDecodeResult png = platform::SdlImage::LoadFile(path);
    ASSERT_TRUE(png.success) << png.error;
    ASSERT_EQ(png.texture->width(), frame->width());
    ASSERT_EQ(png.texture->height(), frame->height());
    EXPECT_EQ(png.texture->pixels(), frame->pixels());
}

TEST_F(SdlRenderTest, AResizedWindowKeepsTheViewAtNineBySixteen) {
    MakeStage();
    struct Case {
        int w, h, screenW, screenH;
    } cases[] = {{810, 720, 405, 720}, {405, 1000, 405, 720}, {900, 1600, 900, 1600}};
    for (const Case& c : cases) {
        SDL_SetWindowSize(app_.window(), c.w, c.h);
        // An X server reports the new size with an event that may take a few frames to arrive.
        for (int i = 0; i < 50 && Screen::width() != c.screenW; ++i) {
            app_.Frame(1.0f / 60);
            if (Screen::width() != c.screenW) SDL_Delay(10);
        }
        app_.Frame(1.0f / 60);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(app_.window(), &ww, &wh);
        if (ww != c.w || wh != c.h) GTEST_SKIP() << "the video driver does not resize windows";
        EXPECT_EQ(Screen::width(), c.screenW) << c.w << "x" << c.h;
        EXPECT_EQ(Screen::height(), c.screenH) << c.w << "x" << c.h;
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width(), c.screenW);
        EXPECT_EQ(frame->height(), c.screenH);
    }
}

// The light comes down at 45 degrees towards +X: a unit cube standing on the floor shades the
// floor for one unit on its +X side, and nowhere else.
TEST_F(SdlRenderTest, TheSunsShadowFallsOnTheFloorBehindACubeAndNowhereElse) {
    struct Case {
        const char* name;
        bool shadows;
    } cases[] = {{"shadows on", true}, {"shadows off", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = MakeStage();
        RenderSettings::set_fog(false);
        auto* sun = GameObject::Find("Directional Light");
        ASSERT_TRUE(sun);
        sun->transform()->set_eulerAngles({45, 90, 0});
        sun->GetComponent<Light>()->set_shadows(c.shadows);
        sun->GetComponent<Light>()->set_shadowStrength(0.6f);
        auto white = std::make_shared<Material>("Standard", "White");
        white->set_color(Color::white());
        Cube({0, 0, 0}, white);

        app_.Frame(1.0f / 60);
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(app_.renderer().stats().shadowCasters > 0, c.shadows);

        // Floor 0.5 grey under ambient 0.2 and sin 45 of the light; the shadow keeps 0.4 of the light.
        const float lit = 0.5f * (0.2f + 0.7071f), shaded = 0.5f * (0.2f + 0.4f * 0.7071f);
        const Vector3 inShadow[] = {{1.0f, -0.5f, 0}, {1.2f, -0.5f, -0.3f}, {0.7f, -0.5f, 0.3f}};
        const Vector3 outside[] = {
            {-1.0f, -0.5f, 0}, {0, -0.5f, -1.5f}, {1.8f, -0.5f, 2}, {-1.2f, -0.5f, 6}, {-1.5f, -0.5f, 3}};
        for (const Vector3& p : inShadow) {
            const float got = At(*frame, *cam, p).r;
            EXPECT_NEAR(got, c.shadows ? shaded : lit, 0.04f) << "floor at " << p.x << ", " << p.z;
        }
        for (const Vector3& p : outside)
            EXPECT_NEAR(At(*frame, *cam, p).r, lit, 0.03f) << "floor at " << p.x << ", " << p.z;
        // The lit faces of the caster itself are not in its own shadow.
        EXPECT_NEAR(At(*frame, *cam, {0, 0.5f, -0.1f}).r, 0.2f + 0.7071f, 0.03f) << "top face";
        EXPECT_NEAR(At(*frame, *cam, {-0.3f, 0, -0.5f}).r, 0.2f, 0.03f) << "front face, across the light";
        Engine::Instance().Reset();
    }
}

// A white square turned 30 degrees on black: its slanted edges blend into the background where the
// frame is multisampled and are hard where it is not; the renderer says which one it made.
TEST_F(SdlRenderTest, MultisamplingSoftensEdgesOrTheFallbackIsLogged) {
    std::vector<std::string> log;
    const int listener = Debug::AddListener([&](bool, std::string_view m) { log.emplace_back(m); });
    struct Case {
        int requested;
    } cases[] = {{0}, {4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("samples asked: " + std::to_string(c.requested));
        log.clear();
        Camera* cam = MakeStage();
        RenderSettings::set_fog(false);
        cam->set_backgroundColor(Color::black());
        auto white = std::make_shared<Material>("Unlit/Color", "White");
        white->set_color(Color::white());
        GameObject* cube = Cube({0, 1.5f, 0}, white);
        cube->transform()->set_eulerAngles({0, 0, 30});
        GameObject::Find("Plane")->SetActive(false);
        app_.renderer().SetRequestedSamples(c.requested);

        app_.Frame(1.0f / 60);
        std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
        ASSERT_TRUE(frame);
        int between = 0, white_ = 0;
        for (int y = 0; y < frame->height(); ++y)
            for (int x = 0; x < frame->width(); ++x) {
                const float v = frame->GetPixel(x, y).r;
                if (v > 0.9f) ++white_;
                else if (v > 0.1f) ++between;
            }
        ASSERT_GT(white_, 1000) << "the square is drawn";
        const int samples = app_.renderer().samples();
        auto logged = [&](const std::string& text) {
            return std::any_of(log.begin(), log.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        if (c.requested == 0) {
            EXPECT_EQ(samples, 0);
            EXPECT_EQ(between, 0) << "hard edges: every pixel is the square's or the background's";
            EXPECT_TRUE(logged("not multisampled"));
        } else if (samples > 0) {
            EXPECT_TRUE(logged("multisampled, " + std::to_string(samples) + " samples"));
            // Four slanted edges of about 80 pixels each, most of their pixels partly covered.
            EXPECT_GT(between, 150) << samples << " samples";
        } else {
            EXPECT_TRUE(logged("not multisampled: the context")) << "the fallback says why";
        }
        Engine::Instance().Reset();
    }
    Debug::RemoveListener(listener);
}

TEST_F(SdlRenderTest, AGradientSkyRunsFromTheBackgroundColourAtTheBottomToTheTopColour) {
    const Color bottom{0.1f, 0.3f, 0.6f}, top{0.9f, 0.7f, 0.3f};
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->set_tag("MainCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->set_backgroundColor(bottom);
    cam->set_backgroundTopColor(top);
    cam->set_backgroundGradient(true);
    auto red = std::make_shared<Material>("Unlit/Color", "Red");
    red->set_color(Color::red());
    Cube({0, 0, 4}, red);

    app_.Frame(1.0f / 60);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    const int w = frame->width(), h = frame->height();
    // Rows are bottom-up.
    EXPECT_LT(Distance(frame->GetPixel(w / 2, 0), bottom), 0.01f) << "bottom row";
    EXPECT_LT(Distance(frame->GetPixel(5, h - 1), top), 0.01f) << "top row";
    const Color middle = frame->GetPixel(5, h / 2);
    EXPECT_LT(Distance(middle, Color::Lerp(bottom, top, 0.5f)), 0.02f) << "half way up";
    float last = -1;
    int falling = 0;
    for (int y = 0; y < h; y += 8) {
        const float r = frame->GetPixel(5, y).r;
        if (r < last) ++falling;
        last = r;
    }
    EXPECT_EQ(falling, 0) << "the red channel rises all the way up";
    EXPECT_LT(Distance(At(*frame, *cam, {0, 0, 3.5f}), Color::red()), 0.02f) << "the scene draws over the sky";

    cam->set_backgroundGradient(false);
    app_.Frame(1.0f / 60);
    frame = app_.CaptureFrame();
    EXPECT_LT(Distance(frame->GetPixel(5, h - 1), bottom), 0.01f) << "without the gradient: one colour";
}

// The window is given the multisampled frame resolved straight into it when it fits unscaled: it
// must show the very pixels a read-back gives.
TEST_F(SdlRenderTest, TheWindowShowsTheSamePixelsAsTheReadBackFrame) {
    Camera* cam = MakeStage();
    auto red = std::make_shared<Material>("Standard", "Red");
    red->set_color(Color::red());
    Cube({0, 0, 0}, red)->transform()->set_eulerAngles({0, 30, 20});
    app_.Frame(1.0f / 60);
    const platform::Viewport vp = app_.letterbox().viewport();
    if (vp.width != Screen::width() || vp.height != Screen::height())
        GTEST_SKIP() << "the window is scaled; the frame goes through the plain frame first";
    // Drawn again into the back buffer, which is read before any swap can leave it undefined.
    app_.renderer().Present(app_.letterbox());
    std::vector<uint8_t> window(static_cast<size_t>(vp.width) * static_cast<size_t>(vp.height) * 4);
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp.x, vp.y, vp.width, vp.height, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->pixels().size(), window.size());
    size_t differing = 0;
    for (size_t i = 0; i < window.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(window[i + c]) - int(frame->pixels()[i + c])) > 1) {
                ++differing;
                break;
            }
    EXPECT_EQ(differing, 0u) << app_.renderer().samples() << " samples";
    EXPECT_GT(Distance(At(*frame, *cam, {0, 0, -0.5f}), kBackground), 0.3f) << "the cube is in the frame";
}

// Level scenes choose the sky and the sun's shadows in their files.
TEST_F(SdlRenderTest, ASceneFileSetsTheGradientSkyAndTheSunsShadows) {
    const char* text = R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {
            "backgroundColor": "#204080", "backgroundGradient": true, "backgroundTopColor": "#F0C060"}}]},
        {"name": "Sun", "transform": {"rotation": [50, 30, 0]}, "components": [{"type": "Light", "fields": {
            "shadows": false, "shadowStrength": 0.3, "shadowDistance": 25}}]}]})";
    Scene* scene = SceneManager::CreateScene("Sky");
    SceneFileResult r = SceneFile::LoadScene(text, "Sky.scene.json", scene);
    ASSERT_TRUE(r.success) << r.error;
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam->backgroundGradient());
    auto* sun = GameObject::Find("Sun")->GetComponent<Light>();
    EXPECT_FALSE(sun->shadows());
    EXPECT_FLOAT_EQ(sun->shadowStrength(), 0.3f);
    EXPECT_FLOAT_EQ(sun->shadowDistance(), 25.0f);

    app_.Frame(1.0f / 60);
    std::shared_ptr<Texture2D> frame = app_.CaptureFrame();
    ASSERT_TRUE(frame);
    const Color bottom = *Color::ParseHtmlString("#204080"), top = *Color::ParseHtmlString("#F0C060");
    EXPECT_LT(Distance(frame->GetPixel(3, 0), bottom), 0.01f);
    EXPECT_LT(Distance(frame->GetPixel(3, frame->height() - 1), top), 0.01f);
}

// Sets an environment variable for one scope (nullptr: unset), then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// SDL goes down its driver list when the display's driver cannot connect and would settle on the
// offscreen one: a window asked for on a display must fail instead, saying so, and leave SDL video
// closed.
TEST(SdlAppDisplayTest, AWindowOnADisplayThatDoesNotAnswerFailsInsteadOfGoingOffscreen) {
    ScopedEnv display("DISPLAY", ":4093");  // no X server there
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    EXPECT_FALSE(platform::DisplayAvailable());

    platform::SdlApp app;
    platform::SdlAppOptions options;
    options.audio = false;
    options.videoAttempts = 2;
    platform::SdlResult r = app.Init(options);
    EXPECT_FALSE(r.success) << "opened on " << app.videoDriver();
    EXPECT_NE(r.error.find("2 tries"), std::string::npos) << r.error;
    EXPECT_FALSE(app.initialized());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    app.Shutdown();
}

struct QuitCounter : MonoBehaviour {
    int quits = 0;
    void OnApplicationQuit() override { ++quits; }
};

TEST_F(SdlRenderTest, ClosingTheWindowEndsRunAndTellsTheGame) {
    auto* counter = GameObject::Create("Counter")->AddComponent<QuitCounter>();
    int asked = 0;
    const long long frames = app_.Run([&] {
        if (++asked == 3) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        return asked > 10;  // a safety net; the quit comes first
    });
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(Application::IsQuitRequested());
    EXPECT_EQ(counter->quits, 1);
}

}  // namespace
