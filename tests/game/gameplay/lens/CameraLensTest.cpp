// The camera rig's follow step and the lenses that change it: blends, instant moves, the frozen
// follow, orbits, shakes, fog and exposure flashes, the fog shader variant, and who sets them off.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/math/Color.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shader.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/lens/BaseLens.h"
#include "game/gameplay/lens/ExposureLens.h"
#include "game/gameplay/lens/FogConfig.h"
#include "game/gameplay/lens/FogLens.h"
#include "game/gameplay/lens/LensComponents.h"
#include "game/gameplay/lens/ShakeLens.h"
#include "game/gameplay/lens/SurroundLens.h"
#include "game/gameplay/triggers/LevelFixture.h"

namespace {

using engine::Color;
using engine::Ease;
using engine::GameObject;
using engine::RenderSettings;
using engine::Transform;
using engine::Vector3;
using game::BaseLens;
using game::CameraController;
using game::LineController;

// Builds a camera rig in the level fixture and lets lenses act on it. A test makes a lens, sets
// its fields, sends the line or the scripted line into it with Enter, lets frames pass, and reads
// the result from the rig, the camera or RenderSettings. Fog settings are global, so SetUp puts
// them back to known values before each test.
class CameraLensTest : public level_test::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        rigObject = GameObject::Create("CameraRig");
        // The object stays inactive while it is put together, so MainCamera and Around are
        // assigned before SetActive(true) brings the rig to life.
        rigObject->SetActive(false);
        cameraObject = GameObject::Create("Main Camera", rigObject->transform());
        cameraObject->set_tag("MainCamera");
        camera = cameraObject->AddComponent<engine::Camera>();
        around = GameObject::Create("Around", rigObject->transform())->transform();
        rig = rigObject->AddComponent<CameraController>();
        rig->MainCamera = camera;
        rig->Around = around;
        rigObject->SetActive(true);

        line2 = MakeBody("Line2");
        // These values are the base for the fog arithmetic below: start 10, end 100, and the same
        // grey for fog and background, so a change to either colour shows.
        RenderSettings::set_fogStartDistance(10.0f);
        RenderSettings::set_fogEndDistance(100.0f);
        RenderSettings::set_fogColor(grey);
        camera->set_backgroundColor(grey);
    }

    /// A lens volume; `configure` sets its fields before it starts, as a level file does.
    template <class Lens>
    Lens* MakeLens(const std::string& name = "lens", const std::function<void(Lens*)>& configure = {}) {
        // The order matters: configure runs before the frame in which Start runs. Fields that a
        // test sets on the returned lens come after Start but still before Enter.
        auto* lens = MakeBody(name)->AddComponent<Lens>();
        if (configure) configure(lens);
        Frame();  // Start takes the rig (or its camera) from the game manager
        return lens;
    }

    GameObject* rigObject = nullptr;
    GameObject* cameraObject = nullptr;
    engine::Camera* camera = nullptr;
    Transform* around = nullptr;
    CameraController* rig = nullptr;
    GameObject* line2 = nullptr;
    const Color grey{0.5f, 0.5f, 0.5f};
    const Color red{1, 0, 0};
};

// --- the rig ---

TEST_F(CameraLensTest, TheRigRegistersItselfAndFollowsTheLineAtItsRates) {
    EXPECT_EQ(manager->cameraController.get(), rig);
    EXPECT_EQ(rig->Player.get(), line);

    lineObject->transform()->set_position({0, 0.5f, 40});
    rig->AddPosition = Vector3(2, 10, -5);
    // Both positions are read before the frame because the checks repeat the rig's own Slerp step
    // from the old position to the target.
    const Vector3 rigBefore = rigObject->transform()->position();
    const Vector3 camBefore = cameraObject->transform()->localPosition();
    Frame();
    // Read after the frame, so it is the time step which that frame used.
    const float dt = engine::Time::deltaTime();
    // The target is the line's position plus AddPosition: (0, 0.5, 40) + (2, 10, -5) = (2, 10.5,
    // 35).
    EXPECT_EQ(rigObject->transform()->position(),
              Vector3::Slerp(rigBefore, Vector3(2, 10.5f, 35), rig->FollowSpeed * dt));
    // The camera moves only along the rig's local z and sits behind it, hence the minus sign in
    // front of the distance.
    EXPECT_EQ(cameraObject->transform()->localPosition(),
              Vector3::Slerp(camBefore, Vector3(0, 0, -rig->DistanceFromObject), rig->DisSpeed * dt));
    EXPECT_NEAR(engine::Quaternion::Angle(rigObject->transform()->rotation(), engine::Quaternion::Euler(rig->Rotate)),
                0.0f, 0.01f);
    EXPECT_EQ(around->position(), cameraObject->transform()->position());

    // Each step covers a fraction of what is left, so the rig closes in on the target without a
    // fixed arrival time. The check therefore allows 0.05.
    Seconds(20.0f);
    EXPECT_NEAR(Vector3::Distance(rigObject->transform()->position(), Vector3(2, 10.5f, 35)), 0.0f, 0.05f);
}

TEST_F(CameraLensTest, TheRigStopsFollowingOnceTheLineStops) {
    line->lineStatus = LineController::Stop;
    // The rig notices the stopped line during this frame, so the position to compare with is taken
    // only afterwards.
    Frame();
    EXPECT_FALSE(rig->Following);
    const Vector3 p = rigObject->transform()->position();
    lineObject->transform()->set_position({0, 0.5f, 50});
    Seconds(1.0f);
    EXPECT_EQ(rigObject->transform()->position(), p);
}

TEST_F(CameraLensTest, DisablingTheRigStopsTweensOfItsTransform) {
    // The tween runs for 5 seconds and would still be active if disabling the rig did not end it.
    engine::TweenPtr move = engine::DOMove(rigObject->transform(), Vector3(0, 50, 0), 5.0f);
    rig->set_enabled(false);
    EXPECT_FALSE(move->IsActive());
}

// --- BaseLens ---

TEST_F(CameraLensTest, ALensBlendsDistanceOrientationAndFollowSpeedOverItsTime) {
    auto* lens = MakeLens<BaseLens>();
    lens->AddPosition = Vector3(1, 2, 3);
    lens->Rotate = Vector3(30, 90, 0);
    lens->FollowSpeed = 3.0f;
    lens->NeedTime = 2.0f;
    lens->NewDistance = 15.0f;
    // Set away from 1.2 so that the lens's own value shows up as a change.
    rig->DisSpeed = 5.0f;
    const float distanceBefore = rig->DistanceFromObject;
    const Vector3 rotateBefore = rig->Rotate;

    Enter(lens, lineObject);
    EXPECT_EQ(rig->AddPosition, Vector3(1, 2, 3));  // at once
    EXPECT_FLOAT_EQ(rig->DisSpeed, 1.2f);
    EXPECT_FALSE(rig->IsSurround);
    Seconds(1.0f);
    // InOutSine is at 0.5 half way through, so after 1 of 2 seconds each value is midway.
    const float half = engine::Easing::Evaluate(Ease::InOutSine, 0.5f);
    EXPECT_NEAR(rig->DistanceFromObject, distanceBefore + (15.0f - distanceBefore) * half, 1e-2f);
    EXPECT_NEAR(rig->Rotate.y, rotateBefore.y + (90.0f - rotateBefore.y) * half, 1e-2f);
    // The blend starts from 1.2, not from the speed the rig had before: 1.2 + 1.8 * 0.5 = 2.1.
    EXPECT_NEAR(rig->FollowSpeed, 1.2f + (3.0f - 1.2f) * half, 1e-3f);
    // The extra 0.05 s carries the clock past the 2 second end, so the final values can be
    // compared exactly.
    Seconds(1.05f);
    EXPECT_FLOAT_EQ(rig->DistanceFromObject, 15.0f);
    EXPECT_EQ(rig->Rotate, Vector3(30, 90, 0));
    EXPECT_FLOAT_EQ(rig->FollowSpeed, 3.0f);
}

TEST_F(CameraLensTest, ALensThatMovesThePositionMovesTheRigAtOnceAndKeepsTheDistance) {
    auto* lens = MakeLens<BaseLens>();
    lens->IsDoPosition = true;
    lens->AddPosition = Vector3(0, 8, -8);
    lens->Rotate = Vector3(40, 0, 0);
    lens->FollowSpeed = 2.5f;
    line2->transform()->set_position({3, 1, 7});  // the scripted line may set it off too
    const float distanceBefore = rig->DistanceFromObject;

    Enter(lens, line2);
    // The position counts from the object that entered, here line2: (3, 1, 7) + (0, 8, -8) = (3,
    // 9, -1).
    EXPECT_EQ(rigObject->transform()->position(), Vector3(3, 9, -1));
    EXPECT_NEAR(rigObject->transform()->eulerAngles().x, 40.0f, 1e-3f);
    EXPECT_EQ(rig->Rotate, Vector3(40, 0, 0));
    EXPECT_FLOAT_EQ(rig->FollowSpeed, 2.5f);
    // Time passes before this check so that a blend of the distance, had one been started, would
    // show.
    Seconds(2.5f);
    EXPECT_FLOAT_EQ(rig->DistanceFromObject, distanceBefore);
}

TEST_F(CameraLensTest, TheGameManagerFramesTheRigFromALensAtOnce) {
    auto* lens = MakeLens<BaseLens>();
    lens->AddPosition = Vector3(0, 6, -6);
    lens->Rotate = Vector3(35, 0, 0);
    lens->FollowSpeed = 2.0f;
    lens->NewDistance = 18.0f;
    // No Enter and no frame come between this call and the checks, so resetCamera has to write the
    // values itself rather than start a blend.
    manager->resetCamera(*lens);
    EXPECT_EQ(rigObject->transform()->position(), Vector3(0, 6, -6));
    EXPECT_EQ(rig->Rotate, Vector3(35, 0, 0));
    EXPECT_FLOAT_EQ(rig->FollowSpeed, 2.0f);
    EXPECT_FLOAT_EQ(rig->DistanceFromObject, 18.0f);
}

TEST_F(CameraLensTest, ALensEnteredWhileTheLineStandsStillSnapsNowAndFromThenOn) {
    auto* lens = MakeLens<BaseLens>();
    lens->AddPosition = Vector3(0, 5, 0);
    lens->Rotate = Vector3(20, 10, 0);
    lens->NewDistance = 12.0f;
    // The idle status at the moment of entry is what makes the lens snap.
    line->lineStatus = LineController::Idle;
    lineObject->transform()->set_position({4, 0.5f, 9});

    Enter(lens, lineObject);
    // The zero is written into the lens itself, which is why the second entry below is instant
    // too. The rig lands at (4, 0.5, 9) + (0, 5, 0) = (4, 5.5, 9).
    EXPECT_FLOAT_EQ(lens->NeedTime, 0.0f);
    EXPECT_EQ(rigObject->transform()->position(), Vector3(4, 5.5f, 9));
    Frames(2);
    EXPECT_FLOAT_EQ(rig->DistanceFromObject, 12.0f);
    EXPECT_EQ(rig->Rotate, Vector3(20, 10, 0));

    line->lineStatus = LineController::Move;
    // Moves the distance well away from 12, so only a fresh write by the lens can bring it back
    // within two frames. The line is moving again, so the idle rule no longer explains the snap.
    rig->DistanceFromObject = -25.0f;
    Enter(lens, lineObject);
    Frames(2);
    EXPECT_FLOAT_EQ(rig->DistanceFromObject, 12.0f);  // still instant
}

TEST_F(CameraLensTest, AStopFollowLensFreezesTheRigHalfASecondAfterItsBlendUntilAnotherLens) {
    auto* stop = MakeLens<BaseLens>("stop");
    stop->StopFollow = true;
    stop->NeedTime = 1.0f;
    stop->FollowSpeed = 2.0f;
    auto* later = MakeLens<BaseLens>("later");
    later->NeedTime = 0.5f;
    later->FollowSpeed = 1.5f;
    // The line has to run, or a rig that still followed would stand still as well and the freeze
    // would prove nothing.
    line->mainObjects.Speed = 2.0f;

    Enter(stop, lineObject);
    Seconds(1.05f);
    EXPECT_NEAR(rig->FollowSpeed, 2.0f, 0.05f);
    // The blend ends at 1 s and the freeze comes at 1.5 s. The checks stand at 1.05 s and 1.55 s,
    // just after each.
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(rig->FollowSpeed, 0.0f);
    const Vector3 frozen = rigObject->transform()->position();
    Seconds(1.0f);  // the line runs on
    // A follow speed of zero makes the Slerp fraction zero, so the position can be compared
    // exactly.
    EXPECT_EQ(rigObject->transform()->position(), frozen);

    // The later lens blends FollowSpeed up from the frozen state over its own 0.5 s, which sets
    // the rig moving again.
    Enter(later, lineObject);
    Seconds(0.6f);
    EXPECT_FLOAT_EQ(rig->FollowSpeed, 1.5f);
    EXPECT_NE(rigObject->transform()->position(), frozen);
}

TEST_F(CameraLensTest, ALaterLensStopsTheBlendOfAnEarlierOne) {
    auto* first = MakeLens<BaseLens>("first");
    first->NewDistance = 40.0f;
    first->NeedTime = 4.0f;
    auto* second = MakeLens<BaseLens>("second");
    second->NewDistance = 5.0f;
    second->NeedTime = 1.0f;
    Enter(first, lineObject);
    Seconds(1.0f);
    Enter(second, lineObject);
    // The clock is now at 5 s, past the 4 s at which the first lens would have ended. Had its
    // blend survived, it would have written the distance last and left 40 instead of 5.
    Seconds(4.0f);
    EXPECT_FLOAT_EQ(rig->DistanceFromObject, 5.0f);
}

TEST_F(CameraLensTest, AnOrbitOf360DegreesAt25PerSecondLastsFourteenSecondsBeforeTheCameraHeadsHome) {
    auto* lens = MakeLens<BaseLens>();
    lens->IsSurround = true;
    ASSERT_FLOAT_EQ(lens->SurroundSpeed, 25.0f);
    ASSERT_FLOAT_EQ(lens->SurroundAngle, 360.0f);
    // A turn left over from before, so that the reset to zero on entry can be seen.
    around->set_localEulerAngles({0, 30, 0});

    Enter(lens, lineObject);
    EXPECT_TRUE(rig->IsSurround);
    EXPECT_FLOAT_EQ(rig->RotateCount, 0.0f);
    EXPECT_EQ(around->localEulerAngles(), Vector3::zero());

    // 360 / 25 is 14.4, yet the orbit is expected to be on at 13.9 s and over at 14.1 s: its
    // length counts as 14 whole seconds.
    Seconds(13.9f);
    EXPECT_TRUE(rig->IsSurround);
    EXPECT_NE(around->localPosition(), Vector3::zero());  // still circling the line
    // RotateCount adds up degrees, not turns: 25 * 13.9 = 347.5.
    EXPECT_NEAR(rig->RotateCount, 25.0f * 13.9f, 0.05f);
    Seconds(0.2f);
    // Around goes back to the rig's origin at once, while the camera needs time to reach its place
    // behind the rig, so that is checked 10 seconds later.
    EXPECT_EQ(around->localPosition(), Vector3::zero());  // returning
    Seconds(10.0f);
    EXPECT_NEAR(Vector3::Distance(cameraObject->transform()->localPosition(), Vector3(0, 0, -rig->DistanceFromObject)),
                0.0f, 0.01f);
}

TEST_F(CameraLensTest, AShakeLastsTwoSecondsAndMovesTheRigOnlyInItsLocalXAndY) {
    auto* strong = MakeLens<game::ShakeLens>();
    strong->strength = 0.5f;
    rig->FollowSpeed = 0.0f;  // only the shake moves the rig
    const Vector3 start = rigObject->transform()->localPosition();

    Enter(strong, line2);  // the scripted line sets shakes off too
    EXPECT_FLOAT_EQ(rig->ShakeDuration, 2.0f);
    EXPECT_FLOAT_EQ(rig->ShakeAmount, 0.5f);
    bool movedX = false, movedY = false;
    Vector3 previous = start;
    // 119 frames stay just inside the 2 seconds, so the rig is still shaking in each frame looked
    // at.
    for (int frame = 0; frame < 119; ++frame) {
        Frame();
        const Vector3 p = rigObject->transform()->localPosition();
        EXPECT_NEAR(p.z, start.z, 1e-4f);
        // The limit holds for the step from one frame to the next, not for the distance from the
        // start. The offsets may add up, so the rig can wander further than 0.5 in all.
        EXPECT_LE(Vector3::Distance(p, previous), 0.5f + 1e-4f);
        // Collected over all the frames, because a single random offset may be close to zero on
        // either axis.
        movedX |= std::fabs(p.x - previous.x) > 1e-4f;
        movedY |= std::fabs(p.y - previous.y) > 1e-4f;
        previous = p;
    }
    EXPECT_TRUE(movedX);
    EXPECT_TRUE(movedY);
    Frames(2);
    // The rig must stay where the shake left it. Coming back to the start position is not asked
    // for here.
    const Vector3 settled = rigObject->transform()->localPosition();
    Seconds(1.0f);
    EXPECT_EQ(rigObject->transform()->localPosition(), settled);
    EXPECT_LE(rig->ShakeDuration, 0.0f);
}

// --- fog and exposure ---

TEST_F(CameraLensTest, AnExposureFlashClosesTheFogHoldsAndOpensItFurther) {
    struct Case {
        bool recover;
        Color finalColor;
    };
    for (const Case c : {Case{true, grey}, Case{false, red}}) {
        SCOPED_TRACE(c.recover);
        // The previous pass leaves the fog end at 120 and may leave the colours red, so each pass
        // sets its own starting values.
        RenderSettings::set_fogStartDistance(10.0f);
        RenderSettings::set_fogEndDistance(100.0f);
        RenderSettings::set_fogColor(grey);
        camera->set_backgroundColor(grey);
        auto* lens = MakeLens<game::ExposureLens>("exposure", [&](game::ExposureLens* l) {
            l->AddEndDis = 20.0f;
            l->RecoverColot = c.recover;
            l->newColor = red;
        });

        Enter(lens, lineObject);
        EXPECT_EQ(RenderSettings::fogColor(), red);
        EXPECT_EQ(camera->backgroundColor(), red);
        Seconds(0.5f);
        // OutQuad has covered 1 - 0.5 * 0.5 = 0.75 of the way at half time, so a quarter of each
        // distance is left: 2.5 and 25.
        EXPECT_NEAR(RenderSettings::fogStartDistance(), 10.0f * 0.25f, 0.05f);  // OutQuad half way
        EXPECT_NEAR(RenderSettings::fogEndDistance(), 100.0f * 0.25f, 0.5f);
        Seconds(1.5f);  // 2 s: closed, holding (the hold is counted from the entry)
        EXPECT_FLOAT_EQ(RenderSettings::fogStartDistance(), 0.0f);
        EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 0.0f);
        EXPECT_EQ(RenderSettings::fogColor(), red);
        Seconds(1.5f);  // 3.5 s: opening
        // The end distance opens towards 100 + AddEndDis = 120, and three quarters of that is 90.
        EXPECT_NEAR(RenderSettings::fogEndDistance(), 120.0f * 0.75f, 0.5f);
        Seconds(0.6f);  // 4.1 s: open again, further than before
        EXPECT_FLOAT_EQ(RenderSettings::fogStartDistance(), 10.0f);
        EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 120.0f);
        // With RecoverColot the lens stays busy after the fog has opened, because the colours
        // still have to go back. Without it the lens is done here.
        EXPECT_EQ(lens->IsExposure, c.recover);
        Seconds(1.0f);
        EXPECT_FALSE(lens->IsExposure);
        EXPECT_EQ(camera->backgroundColor(), c.finalColor);
        EXPECT_EQ(RenderSettings::fogColor(), c.finalColor);
        // Removes this pass's lens before the next pass makes another of the same name.
        engine::Object::Destroy(lens->gameObject());
    }
}

TEST_F(CameraLensTest, AnExposureWithoutAStartFadesTheBackgroundAndThenTheFogColour) {
    auto* lens = MakeLens<game::ExposureLens>();
    // With no closing phase the fog distances stay out of it, and only the colour fade is left to
    // watch.
    lens->StartDuration = 0.0f;
    lens->EndDuration = 1.0f;
    lens->newColor = red;
    Enter(lens, lineObject);
    Seconds(0.5f);
    // Half way through the background has neither the old nor the new colour, and the fog colour
    // matches it at that moment.
    EXPECT_NE(camera->backgroundColor(), grey);
    EXPECT_NE(camera->backgroundColor(), red);
    EXPECT_EQ(RenderSettings::fogColor(), camera->backgroundColor());
    Seconds(0.6f);
    EXPECT_FALSE(lens->IsExposure);
    EXPECT_EQ(camera->backgroundColor(), red);
    EXPECT_EQ(RenderSettings::fogColor(), red);
    EXPECT_FLOAT_EQ(RenderSettings::fogStartDistance(), 10.0f);
    EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 100.0f);
}

TEST_F(CameraLensTest, AFogLensRecoloursAtOnceAndBlendsTheDistances) {
    auto* lens = MakeLens<game::FogLens>();
    lens->newColor = red;
    Enter(lens, lineObject);
    EXPECT_TRUE(lens->isStart);
    EXPECT_EQ(RenderSettings::fogColor(), red);
    EXPECT_EQ(camera->backgroundColor(), red);
    Seconds(0.5f);
    // Only the distances are eased. At half time three quarters are covered: 10 + 30 = 40 for the
    // start and 100 + 15 = 115 for the end.
    EXPECT_NEAR(RenderSettings::fogStartDistance(), 10.0f + 40.0f * 0.75f, 0.1f);
    EXPECT_NEAR(RenderSettings::fogEndDistance(), 100.0f + 20.0f * 0.75f, 0.1f);
    Seconds(0.6f);
    EXPECT_FLOAT_EQ(RenderSettings::fogStartDistance(), 50.0f);
    EXPECT_FLOAT_EQ(RenderSettings::fogEndDistance(), 120.0f);
    EXPECT_FALSE(lens->isStart);
}

TEST_F(CameraLensTest, TheScriptedLineSetsOffNeitherExposureNorFog) {
    auto* exposure = MakeLens<game::ExposureLens>("exposure");
    auto* fog = MakeLens<game::FogLens>("fog");
    // Red on both lenses makes a wrong trigger visible, since everything else in the scene is
    // grey.
    exposure->newColor = red;
    fog->newColor = red;
    Enter(exposure, line2);
    Enter(fog, line2);
    Seconds(1.0f);
    EXPECT_FALSE(exposure->IsExposure);
    EXPECT_FALSE(fog->isStart);
    EXPECT_EQ(RenderSettings::fogColor(), grey);
    EXPECT_EQ(camera->backgroundColor(), grey);
    EXPECT_FLOAT_EQ(RenderSettings::fogStartDistance(), 10.0f);
}

TEST_F(CameraLensTest, FogConfigPicksTheDepthVariantTheDeviceSupports) {
    struct Case {
        bool supported;
        const char* on;
        const char* off;
    };
    for (const Case c : {Case{true, "DEPTH_ON", "DEPTH_OFF"}, Case{false, "DEPTH_OFF", "DEPTH_ON"}}) {
        SCOPED_TRACE(c.supported);
        // The wrong variant is switched on first, so the test sees FogConfig turn it off and not
        // just turn the other one on.
        engine::Shader::EnableKeyword(c.off);
        camera->set_depthTextureMode(engine::DepthTextureMode::None);
        // The lambda holds the loop variable by reference and the hook is static, so it must not
        // outlive this pass. The next pass replaces it, and the line after the loop puts in one
        // that captures nothing.
        game::FogConfig::depthTextureSupported = [&c] { return c.supported; };
        auto* config = MakeLens<game::FogConfig>("FogConfig");
        EXPECT_TRUE(engine::Shader::IsKeywordEnabled(c.on));
        EXPECT_FALSE(engine::Shader::IsKeywordEnabled(c.off));
        EXPECT_EQ(config->cam.get(), camera);  // the main camera when none is set
        EXPECT_EQ(engine::HasFlag(camera->depthTextureMode(), engine::DepthTextureMode::Depth), c.supported);
        engine::Object::Destroy(config->gameObject());
    }
    game::FogConfig::depthTextureSupported = [] { return true; };
}

TEST_F(CameraLensTest, LevelFilesCanHoldTheRigAndEveryLens) {
    engine::ComponentRegistry::AddRegistrations(&game::RegisterLensComponents);
    struct Expected {
        const char* type;
        std::vector<const char*> fields;
    };
    const Expected expected[] = {
        {"CameraController",
         {"Around", "AddPosition", "Rotate", "FollowSpeed", "DisSpeed", "SurroundSpeed", "MainCamera",
          "DistanceFromObject", "Following", "ShakeAmount"}},
        {"BaseLens",
         {"AddPosition", "Rotate", "FollowSpeed", "NeedTime", "NewDistance", "Ease", "IsDoPosition", "IsSurround",
          "SurroundSpeed", "SurroundAngle", "StopFollow"}},
        {"ExposureLens", {"StartDuration", "MidDuration", "EndDuration", "AddEndDis", "newColor", "RecoverColot"}},
        {"FogLens", {"Duration", "StartDis", "EndDis", "newColor"}},
        {"ShakeLens", {"strength"}},
        {"SurroundLens", {"SurroundSpeed", "SurroundEndAngle"}},
        {"FogConfig", {"cam"}},
    };
    for (const Expected& e : expected) {
        const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(e.type);
        ASSERT_NE(type, nullptr) << e.type;
        // Only the listed names are looked up, so a type may have further fields without failing
        // here.
        for (const char* f : e.fields) EXPECT_NE(type->FindField(f), nullptr) << e.type << "." << f;
    }
    const engine::FieldInfo* ease = engine::ComponentRegistry::Instance().Find("BaseLens")->FindField("Ease");
    bool named = false;
    // The ease must be known by name as well as by number, so the enum's registered names are
    // searched for one of them.
    for (const auto& [name, value] : ease->type->enumValues) named |= name == "InOutSine";
    EXPECT_TRUE(named);
}

}  // namespace
