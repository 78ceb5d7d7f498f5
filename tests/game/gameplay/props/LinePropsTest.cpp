// Props that act on the player's line: the jump pad, the end trigger and the tail colour.

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/props/Endding.h"
#include "game/gameplay/props/JumpTrigger.h"
#include "game/gameplay/props/TailColor.h"
#include "game/gameplay/triggers/LevelFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using game::LineController;

using LinePropsTest = level_test::LevelFixture;

// Runs the same pad twice against a line heading 90. A pad at 90 must raise no turn event and a
// pad at 0 exactly one, while both must set the line flying with the pad's upward speed.
TEST_F(LinePropsTest, AJumpPadTurnsTheLineOnlyWhenItsHeadingDiffersAndThrowsItUp) {
    struct Case {
        float jumpRotate;
        int expectedTurns;
    };
    auto* body = lineObject->GetComponent<engine::Rigidbody>();
    // The fixture makes the body kinematic. The throw is read back as velocity, so the body has to
    // be a dynamic one here.
    body->set_isKinematic(false);
    int turns = 0;
    line->gameEvents.OnChangeDirection.Connect([&turns] { ++turns; });
    for (const Case c : {Case{90.0f, 0}, Case{0.0f, 1}}) {
        SCOPED_TRACE(c.jumpRotate);
        line->ChangeDirectionByAngle(90.0f);
        // The pass before left the line in Fly with an upward velocity of 7, and either leftover
        // would let the checks pass without a working pad.
        line->lineStatus = LineController::Move;
        body->set_velocity(Vector3::zero());
        // Cleared after ChangeDirectionByAngle, so a turn event from that setup call cannot be
        // counted as the pad's.
        turns = 0;
        auto* pad = MakeBody("JumpPad")->AddComponent<game::JumpTrigger>();
        pad->JumpPower = 7.0f;
        pad->JumpRotate = c.jumpRotate;

        Enter(pad, lineObject);
        EXPECT_EQ(turns, c.expectedTurns);
        EXPECT_FLOAT_EQ(line->mainObjects.Forward.y, c.jumpRotate);
        EXPECT_EQ(line->lineStatus, LineController::Fly);
        // No frame is stepped after the entry, so the velocity is still exactly what the pad gave.
        EXPECT_NEAR(body->velocity().y, 7.0f, 1e-4f);
    }
}

TEST_F(LinePropsTest, AJumpPadIgnoresObjectsWithoutALineController) {
    auto* pad = MakeBody("JumpPad")->AddComponent<game::JumpTrigger>();
    pad->JumpPower = 7.0f;
    GameObject* box = MakeBody("Line");  // the name alone does not make a line
    Enter(pad, box);
    // A jump would have changed the status to Fly.
    EXPECT_EQ(line->lineStatus, LineController::Move);
}

TEST_F(LinePropsTest, TheEndTriggerSetsTheFinalHeadingAndMayStopTheMusic) {
    game::AudioManager* audio = game::AudioManager::Instance();
    // 44100 * 30 samples at 44100 per second make 30 seconds of music, far longer than the test
    // needs, so the clip cannot run out and look like a stop.
    auto clip = engine::AudioClip::Create("song", 44100 * 30, 2, 44100);
    for (const bool stopMusic : {false, true}) {
        SCOPED_TRACE(stopMusic);
        audio->StartCoroutine(audio->LoadMusic(clip, true));
        audio->PlayMusic(true);
        // Without music playing at this point, the stopMusic pass would succeed for the wrong
        // reason.
        ASSERT_TRUE(audio->BGM && audio->BGM->isPlaying());
        // The first pass ends in Ending, so the status goes back to Move before the box tries the
        // trigger.
        line->lineStatus = LineController::Move;
        auto* end = MakeBody("Endding")->AddComponent<game::Endding>();
        end->endAngle = 45.0f;
        end->stopMusic = stopMusic;

        // The box goes first, while the status is still Move, because after the line has entered
        // an effect of the box could not be told apart.
        Enter(end, MakeBody("Box"));
        EXPECT_EQ(line->lineStatus, LineController::Move);

        Enter(end, lineObject);
        EXPECT_EQ(line->lineStatus, LineController::Ending);
        EXPECT_EQ(line->mainObjects.Forward, Vector3(0, 45, 0));
        EXPECT_NEAR(lineObject->transform()->eulerAngles().y, 45.0f, 1e-3f);
        EXPECT_EQ(audio->BGM->isPlaying(), !stopMusic);
    }
}

TEST_F(LinePropsTest, TailColourRecolorsTheLineAndItsTailTemplateOnlyForTheDefaultSkin) {
    auto lineMaterial = std::make_shared<engine::Material>();
    auto tailMaterial = std::make_shared<engine::Material>();
    // The test keeps pointers to the shared materials, so it sees a recolouring without asking the
    // renderers.
    lineObject->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(lineMaterial);
    tailTemplate->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(tailMaterial);
    const Color before(0.2f, 0.2f, 0.2f);
    const Color purple(0.5f, 0.0f, 1.0f);

    for (const int skin : {3, 0}) {
        SCOPED_TRACE(skin);
        // This is global state that outlives the level; the fixture's TearDown puts it back to 0.
        game::PlayerLocalData::playerdata.UseSkin = skin;
        lineMaterial->set_color(before);
        tailMaterial->set_color(before);
        line->mainObjects.TailColor = before;
        auto* prop = MakeBody("TailColor")->AddComponent<game::TailColor>();
        prop->color = purple;

        // The entering object is no line at all, so the colour change depends on the skin and not
        // on who enters.
        Enter(prop, MakeBody("anything"));
        Seconds(0.25f);
        if (skin != 0) {
            // Together with the wait above this makes 0.75 s, longer than the 0.55 s in which the
            // default skin finishes its fade, so a late change would be caught too.
            Seconds(0.5f);
            EXPECT_EQ(lineMaterial->color(), before);
            EXPECT_EQ(tailMaterial->color(), before);
            EXPECT_EQ(line->mainObjects.TailColor, before);
            continue;
        }
        EXPECT_NE(lineMaterial->color(), before);  // fading
        EXPECT_NE(lineMaterial->color(), purple);
        // The line's own TailColor already holds the final colour while the material is still part
        // way there.
        EXPECT_EQ(line->mainObjects.TailColor, purple);
        Seconds(0.3f);
        EXPECT_EQ(lineMaterial->color(), purple);
        EXPECT_EQ(tailMaterial->color(), purple);
    }
}

}  // namespace
