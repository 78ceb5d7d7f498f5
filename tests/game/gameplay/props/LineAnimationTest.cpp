// The scripted second line: its pace, trail and turns, its start and stop triggers, and its return
// to the start point on every resume.

#include <gtest/gtest.h>

#include <string>

#include "engine/math/Quaternion.h"
#include "game/events/EventManager.h"
#include "game/gameplay/props/LineAnimation.h"
#include "game/gameplay/props/LineAnimationTrigger.h"
#include "game/gameplay/triggers/LevelFixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using game::LineAnimation;
using game::LineAnimationTrigger;
using game::LineController;

// Adds a scripted second line to the fixture's level and checks how it runs, turns, stops and goes
// home. SetUp wires one LineAnimation to a tail template, a parent for its trail and a start
// point. The tests drive it from outside, by letting an object enter a trigger, by calling
// ChangeDirection or by posting the resume event. They then read its status, heading and
// transform, and count its trail segments as children of the tail parent.
class LineAnimationTest : public level_test::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        segmentTemplate = GameObject::Create("Tail2Template");
        // The template is inactive, so the later activeSelf check on LineBody shows that a segment
        // is switched on when it is made.
        segmentTemplate->SetActive(false);
        tails = GameObject::Create("rootTail2");
        start = GameObject::Create("start2");
        start->transform()->set_position({5, 30, 0});

        // High above the floor: the scripted line never tests for ground.
        line2 = MakeBody("Line2");
        // Same position as the start point, so the resume test can compare against (5, 30, 0).
        // With z at 0, the line's z also equals the distance it has run.
        line2->transform()->set_position({5, 30, 0});
        // Unlike the player's line, this object is already active when its component is added. The
        // fields below are therefore filled in after that, but before a frame is stepped.
        scripted = line2->AddComponent<LineAnimation>();
        scripted->Tail = segmentTemplate;
        scripted->LineTails = tails->transform();
        scripted->LineReviePoint = start->transform();
    }

    // Builds a trigger bound to the scripted line. Its collider needs no placing, because Enter
    // calls the callback directly instead of waiting for an overlap.
    LineAnimationTrigger* MakeTrigger(Vector3 dir, bool hide) {
        auto* t = MakeBody("LineAnimationTrigger")->AddComponent<LineAnimationTrigger>();
        t->LineAnimation = scripted;
        t->LineDir = dir;
        t->HideLine = hide;
        return t;
    }

    GameObject* segmentTemplate = nullptr;
    GameObject* tails = nullptr;
    GameObject* start = nullptr;
    GameObject* line2 = nullptr;
    LineAnimation* scripted = nullptr;
};

TEST_F(LineAnimationTest, KeepsPaceWithThePlayersLineAtLineSpeedFiveAndGrowsItsTrailFromItsStart) {
    // The fixture leaves the player's line at Speed 0. At 2 it covers 20 units in two seconds,
    // which is 5 units per second for each unit of Speed, and the scripted line must match that.
    line->mainObjects.Speed = 2.0f;
    Enter(MakeTrigger(Vector3::zero(), false), lineObject);
    ASSERT_EQ(scripted->LineStatus, LineController::Move);
    ASSERT_TRUE(scripted->LineBody);
    Transform* segment = scripted->LineBody->transform();
    EXPECT_EQ(segment->parent(), tails->transform());
    EXPECT_EQ(scripted->LineBody->name(), "Tail");
    EXPECT_TRUE(scripted->LineBody->activeSelf());

    const float playerStart = lineObject->transform()->position().z;
    Seconds(2.0f);
    const float playerRun = lineObject->transform()->position().z - playerStart;
    EXPECT_NEAR(playerRun, 20.0f, 0.05f);
    EXPECT_EQ(line->lineStatus, LineController::Move);
    EXPECT_NEAR(line2->transform()->position().z, playerRun, 1e-3f);
    EXPECT_FLOAT_EQ(line2->transform()->position().y, 30.0f);

    // A unit segment centred on its origin: its rear end stays where the line started.
    EXPECT_NEAR(segment->localScale().z, 1.0f + playerRun, 1e-3f);
    // With a run of 20 the segment is 21 long and centred at z 10, so its ends lie at 10 - 10.5 =
    // -0.5 and 10 + 10.5 = 20.5, half a unit beyond the line's centre.
    EXPECT_NEAR(segment->position().z - segment->localScale().z / 2, -0.5f, 1e-3f);
    EXPECT_NEAR(segment->position().z + segment->localScale().z / 2, line2->transform()->position().z + 0.5f, 1e-3f);
}

TEST_F(LineAnimationTest, TurnsBetweenItsTwoHeadingsAndStartsANewSegmentEachTime) {
    scripted->ChangeDirection();
    EXPECT_EQ(scripted->Forward, scripted->TurnForward1);
    EXPECT_NEAR(line2->transform()->eulerAngles().y, 90.0f, 1e-3f);
    scripted->ChangeDirection();
    EXPECT_EQ(scripted->Forward, scripted->TurnForward2);
    // The line was not started here, so both segments come from the two ChangeDirection calls.
    EXPECT_EQ(tails->transform()->childCount(), 2);

    // A heading of 45 matches neither turn, and the line falls back to TurnForward1 instead of
    // keeping its odd angle.
    scripted->Forward = Vector3(0, 45, 0);  // neither heading
    scripted->ChangeDirection();
    EXPECT_EQ(scripted->Forward, scripted->TurnForward1);
}

TEST_F(LineAnimationTest, ItsTriggersStartItForThePlayersLineAndStopOrHideItForItself) {
    struct Case {
        const char* who;
        Vector3 dir;
        bool hide;
        LineController::LineStatus state;
        float headingY;
        bool visible;
    };
    // A LineDir with x = 1 gives a heading of 90 and a zero one gives 0. The Box row asks for both
    // a turn and hiding, so any reaction to a stranger would show.
    const Case cases[] = {
        {"Line", Vector3(0, 0, 0), false, LineController::Move, 0.0f, true},
        {"Line", Vector3(1, 0, 0), false, LineController::Move, 90.0f, true},
        {"Line2", Vector3(0, 0, 0), false, LineController::Idle, 0.0f, true},
        {"Line2", Vector3(0, 0, 0), true, LineController::Idle, 0.0f, false},
        {"Box", Vector3(1, 0, 0), true, LineController::Move, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + (c.hide ? " hide" : ""));
        // The fourth row hides the line and its trail, so both are shown again or the Box row
        // would start out invisible.
        line2->SetActive(true);
        tails->SetActive(true);
        line2->transform()->set_eulerAngles(Vector3::zero());
        scripted->Forward = Vector3::zero();
        // The Line and Line2 rows start in the status opposite to the expected one, so a trigger
        // that did nothing would fail.
        scripted->LineStatus = std::string(c.who) == "Line" ? LineController::Idle : LineController::Move;

        const std::string name = c.who;
        GameObject* who = name == "Line" ? lineObject : (name == "Line2" ? line2 : MakeBody(name));
        Enter(MakeTrigger(c.dir, c.hide), who);
        EXPECT_EQ(scripted->LineStatus, c.state);
        EXPECT_EQ(scripted->Forward, Vector3(0, c.headingY, 0));
        EXPECT_NEAR(line2->transform()->eulerAngles().y, c.headingY, 1e-3f);
        EXPECT_EQ(line2->activeSelf(), c.visible);
        EXPECT_EQ(tails->activeSelf(), c.visible);
    }
}

TEST_F(LineAnimationTest, EveryResumeSendsItBackToItsStartPointWithoutItsTrail) {
    line->mainObjects.Speed = 2.0f;
    Enter(MakeTrigger(Vector3::zero(), false), lineObject);
    Seconds(1.0f);
    scripted->ChangeDirection();
    ASSERT_EQ(tails->transform()->childCount(), 2);
    // Switched off by hand so that the check below proves the resume switches the start point on
    // again.
    start->SetActive(false);

    game::EventManager<game::GameSceneEvent, bool>::PostNotification(game::GameSceneEvent::GameResume, manager, false);
    Frame();
    EXPECT_EQ(scripted->LineStatus, LineController::Idle);
    EXPECT_EQ(line2->transform()->position(), Vector3(5, 30, 0));
    EXPECT_TRUE(start->activeSelf());
    EXPECT_EQ(tails->transform()->childCount(), 0);

    // Without a start point a resume leaves it alone.
    scripted->LineReviePoint = nullptr;
    scripted->LineStatus = LineController::Move;
    Seconds(0.5f);
    // No frame is stepped between this reading and the second check, so even a small shift would
    // come from the resume itself.
    const Vector3 p = line2->transform()->position();
    game::EventManager<game::GameSceneEvent, bool>::PostNotification(game::GameSceneEvent::GameResume, manager, false);
    EXPECT_EQ(scripted->LineStatus, LineController::Move);
    EXPECT_EQ(line2->transform()->position(), p);
}

}  // namespace
