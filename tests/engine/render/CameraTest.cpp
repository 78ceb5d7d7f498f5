// Camera::main and the viewport projection.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Checks how the main camera is chosen, how world points map to the viewport and back, what a
// reset does to render settings, and how depth texture flags combine. Tests make their cameras
// through one helper, which tags the object before adding the component. The camera choice, the
// screen size and the render settings are global state, so each expectation depends on the calls
// made before it in the same test.
class CameraTest : public testing_support::EngineTest {
protected:
    static Camera* MakeCamera(const char* name, const char* tag) {
        GameObject* go = GameObject::Create(name);
        go->set_tag(tag);
        return go->AddComponent<Camera>();
    }
};

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* ui = MakeCamera("UICamera", "Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera("Main", "MainCamera");
    Camera* second = MakeCamera("Other", "MainCamera");
    EXPECT_EQ(Camera::main(), first);

    // A disabled component and an inactive object each take a camera out of the choice, so the
    // next tagged one steps in.
    first->set_enabled(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    ui->gameObject()->set_tag("MainCamera");
    EXPECT_EQ(Camera::main(), ui) << "the tag is read when asked";
    Object::Destroy(ui->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    // One camera is left to count: `second` is still inactive and `ui` was destroyed.
    first->set_enabled(true);
    EXPECT_EQ(Camera::main(), first);
    EXPECT_EQ(Camera::allCameras().size(), 1u);
}

TEST_F(CameraTest, WorldToViewportPointAndBack) {
    // The aspect of 2 comes from this size, 800 / 400, so it must be set before the projection is
    // checked.
    Screen::SetResolution(800, 400);
    Camera* cam = MakeCamera("Main", "MainCamera");
    cam->set_fieldOfView(90.0f);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    cam->transform()->set_position({0, 0, -10});

    struct Case {
        Vector3 world, viewport;
    };
    // At 10 units the view spans y in [-10, 10] (fov 90) and x in [-20, 20] (aspect 2).
    const Case cases[] = {
        {{0, 0, 0}, {0.5f, 0.5f, 10}},
        {{20, 10, 0}, {1, 1, 10}},
        {{-10, -5, 0}, {0.25f, 0.25f, 10}},
        {{0, 0, -15}, {0.5f, 0.5f, -5}},
    };
    for (const Case& c : cases) {
        // x and y are fractions of the view, while z stays a distance along the view direction: x
        // = -10 in a half-width of 20 gives 0.5 - 0.25 = 0.25.
        const Vector3 v = cam->WorldToViewportPoint(c.world);
        EXPECT_NEAR(v.x, c.viewport.x, 1e-5);
        EXPECT_NEAR(v.y, c.viewport.y, 1e-5);
        EXPECT_NEAR(v.z, c.viewport.z, 1e-5);
        // Points behind the camera have a negative depth and are left out of the round trip.
        if (c.viewport.z > 0) {
            EXPECT_LT((cam->ViewportToWorldPoint(v) - c.world).magnitude(), 1e-4f);
        }
    }

    // Turned to look along +X, a point ahead is centred; one to its left (+Z) is left of centre.
    cam->transform()->set_position(Vector3::zero());
    cam->transform()->set_eulerAngles({0, 90, 0});
    EXPECT_NEAR(cam->WorldToViewportPoint({10, 0, 0}).x, 0.5f, 1e-5);
    EXPECT_LT(cam->WorldToViewportPoint({10, 0, 5}).x, 0.5f);
    // Screen x is viewport x times the width: 0.5 * 800 = 400.
    EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 0}).x, 400.0f, 1e-3);
    // The checks above do not end the test on failure, so the resolution is restored even then.
    Screen::ResetResolution();
}

TEST_F(CameraTest, RenderSettingsReturnToDefaultsOnReset) {
    // The values set here all differ from the defaults, so a setting that the reset missed would
    // show.
    RenderSettings::set_fog(true);
    RenderSettings::set_fogMode(FogMode::Linear);
    RenderSettings::set_fogStartDistance(50);
    RenderSettings::set_fogEndDistance(120);
    RenderSettings::set_fogColor(Color::red());
    Engine::Instance().Reset();
    EXPECT_FALSE(RenderSettings::fog());
    EXPECT_EQ(RenderSettings::fogMode(), FogMode::ExponentialSquared);
    EXPECT_EQ(RenderSettings::fogStartDistance(), 0.0f);
    EXPECT_EQ(RenderSettings::fogEndDistance(), 300.0f);
    EXPECT_EQ(RenderSettings::fogColor(), Color(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST_F(CameraTest, DepthTextureModeIsAFlagSet) {
    Camera* cam = MakeCamera("Main", "MainCamera");
    EXPECT_FALSE(HasFlag(cam->depthTextureMode(), DepthTextureMode::Depth));
    DepthTextureMode mode = cam->depthTextureMode();
    mode |= DepthTextureMode::Depth;
    cam->set_depthTextureMode(mode | DepthTextureMode::DepthNormals);
    EXPECT_TRUE(HasFlag(cam->depthTextureMode(), DepthTextureMode::Depth));
    EXPECT_TRUE(HasFlag(cam->depthTextureMode(), DepthTextureMode::DepthNormals));
    EXPECT_FALSE(HasFlag(cam->depthTextureMode(), DepthTextureMode::MotionVectors));
}

}  // namespace
