// Level triggers: which animation each name starts (target, end value, duration, curve), the
// staggered groups and their line-state rule, the bridge's timing, the auto-play turns, the
// scripted line's rules and what `reset` puts back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/Ease.h"
#include "game/gameplay/props/LineAnimation.h"
#include "game/gameplay/triggers/LevelFixture.h"
#include "game/gameplay/triggers/TriggerScript.h"

namespace {

using engine::Ease;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;
using game::LineController;
using game::TriggerScript;

/// A trigger volume under a "Ground" parent, with `children` pieces named "piece0", "piece1"...
struct Rig {
    // The root of the rig. The "decline" kind moves this object instead of the trigger, and
    // destroying it takes the trigger and its pieces along.
    GameObject* ground = nullptr;
    GameObject* trigger = nullptr;
    TriggerScript* script = nullptr;
    // Pieces are created in order, so index i is the object named "piece" plus i.
    Transform* child(int i) const { return trigger->transform()->GetChild(i); }
};

class TriggerScriptTest : public level_test::LevelFixture {
protected:
    /// Builds the trigger; `prepare` sets start poses before the trigger records them (at start).
    Rig Make(const std::string& name, int children, const std::function<void(Rig&)>& prepare = {}) {
        Rig rig;
        rig.ground = GameObject::Create("Ground");
        rig.trigger = MakeBody(name, rig.ground->transform());
        for (int i = 0; i < children; ++i) GameObject::Create("piece" + std::to_string(i), rig.trigger->transform());
        rig.script = rig.trigger->AddComponent<TriggerScript>();
        // Runs after the script is added but before the first frame, so a test can set both poses
        // and script fields such as Duration in time for Start to see them.
        if (prepare) prepare(rig);
        Frame();  // Start records the poses
        return rig;
    }

    // Builds a one-layer controller that begins in "Idle", so the list passed in has to contain
    // that state. The other names are the states a trigger may play.
    static std::shared_ptr<const engine::AnimatorController> Controller(std::vector<std::string> states) {
        std::vector<engine::AnimatorStateDesc> descs;
        for (auto& s : states) descs.push_back({s, 1.0f, false, 1.0f});
        return std::make_shared<const engine::AnimatorController>(
            engine::AnimatorController::SingleLayer(std::move(descs), "Idle"));
    }
    // Requires an Animator on the object, since the result of GetComponent is used without a
    // check.
    static std::string StateOf(const GameObject* go) {
        return go->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).name;
    }
};

float LocalY(const Transform* t) { return t->localPosition().y; }
// The angle between two rotations has no sign, so a piece pitched by -90 reads as 90. The tables
// below give their start values in that form.
float AngleFromIdentity(const Transform* t) {
    return engine::Quaternion::Angle(t->localRotation(), engine::Quaternion::identity());
}

// --- the kinds that animate one piece over `Duration` ---

struct KindCase {
    const char* name;
    // The value Duration must hold after firing when the level left it unset.
    float defaultDuration;
    Ease ease;
    // The road_zero kinds keep two tweens for their single piece; the other rows keep one.
    size_t storedTweens;
    std::function<void(Rig&)> prepare;
    // Reduces the animated pose to one number, so that one test body can follow positions, angles
    // and scales alike.
    std::function<float(const Rig&)> probe;
    // The value after Start has run, which can differ from what prepare set: scaleNode prepares a
    // scale of 2 but starts at 0, then grows back to 2.
    float start;
    float end;
};

// Test names and failure lines show the trigger's name, not the struct's bytes (pointers among them).
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class TriggerKindTest : public TriggerScriptTest, public testing::WithParamInterface<KindCase> {};

// Follows one kind along its curve by sampling the probe before firing, at half the duration and
// just after the end. The middle sample is what tells the curves apart, since they share their end
// points.
TEST_P(TriggerKindTest, AnimatesItsPieceOverTheDefaultDurationWithItsCurve) {
    const KindCase& c = GetParam();
    Rig rig = Make(c.name, 1, c.prepare);
    ASSERT_NEAR(c.probe(rig), c.start, 1e-4f);

    Enter(rig.script, lineObject);
    EXPECT_FLOAT_EQ(rig.script->Duration, c.defaultDuration);  // replaced for good
    EXPECT_EQ(rig.script->tweens.size(), c.storedTweens);
    ASSERT_EQ(manager->TriggerScriptList.size(), 1u);
    EXPECT_EQ(manager->TriggerScriptList[0].get(), rig.script);

    Seconds(c.defaultDuration / 2);
    // For a road_zero2 piece moving from 4 to 0, OutQuad gives 0.75 at half time, so the piece is
    // expected at 4 + (0 - 4) * 0.75 = 1.
    const float expectedMid = c.start + (c.end - c.start) * engine::Easing::Evaluate(c.ease, 0.5f);
    // The tolerance grows with the distance covered: 0.002 for moves of up to one unit, 0.18 for a
    // turn of 90 degrees.
    EXPECT_NEAR(c.probe(rig), expectedMid, 2e-3f * std::max(1.0f, std::fabs(c.end - c.start)));

    // Two extra frames make sure the last step of the tween has been taken despite rounding in the
    // frame times.
    Seconds(c.defaultDuration / 2 + 2 * kFrame);
    EXPECT_NEAR(c.probe(rig), c.end, 1e-4f);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Kinds, TriggerKindTest,
    testing::Values(
        KindCase{"road_zero2", 0.5f, Ease::OutQuad, 2,
                 [](Rig& r) {
                     // The piece is both shifted and turned, but this row probes only the shift.
                     // The next row uses the same kind to probe the turn.
                     r.child(0)->set_localPosition({4, 0, 0});
                     r.child(0)->set_localEulerAngles({0, 90, 0});
                 },
                 [](const Rig& r) { return r.child(0)->localPosition().x; }, 4, 0},
        KindCase{"road_zero2", 0.5f, Ease::OutQuad, 2,
                 [](Rig& r) { r.child(0)->set_localEulerAngles({0, 90, 0}); },
                 [](const Rig& r) { return AngleFromIdentity(r.child(0)); }, 90, 0},
        KindCase{"road_zero", 0.5f, Ease::OutBack, 2, [](Rig& r) { r.child(0)->set_localPosition({4, 0, 0}); },
                 [](const Rig& r) { return r.child(0)->localPosition().x; }, 4, 0},
        KindCase{"pillarTrigger", 2.0f, Ease::OutBack, 1,
                 [](Rig& r) { r.trigger->transform()->set_localPosition({0, 5, 0}); },
                 [](const Rig& r) { return LocalY(r.trigger->transform()); }, 5, 0},
        KindCase{"whau", 1.0f, Ease::OutBack, 1, [](Rig& r) { r.trigger->transform()->set_localPosition({0, 1, 0}); },
                 [](const Rig& r) { return LocalY(r.trigger->transform()); }, 1, 3},
        KindCase{"FloorRotate", 0.5f, Ease::OutQuad, 1, [](Rig& r) { r.child(0)->set_localEulerAngles({-90, 0, 0}); },
                 [](const Rig& r) { return AngleFromIdentity(r.child(0)); }, 90, 0},
        KindCase{"DropTrigger", 2.0f, Ease::InQuad, 1,
                 [](Rig& r) { r.trigger->transform()->set_localPosition({0, 5, 0}); },
                 [](const Rig& r) { return LocalY(r.trigger->transform()); }, 5, 0},
        KindCase{"decline", 0.5f, Ease::OutBack, 1, {}, [](const Rig& r) { return LocalY(r.ground->transform()); }, 0,
                 -9.5f},
        KindCase{"scaleNode", 0.5f, Ease::OutQuad, 1, [](Rig& r) { r.child(0)->set_localScale({2, 2, 2}); },
                 [](const Rig& r) { return r.child(0)->localScale().x; }, 0, 2},
        KindCase{"hillside", 2.0f, Ease::OutBack, 1,
                 [](Rig& r) {
                     r.trigger->transform()->set_localPosition({0, 1, 0});
                     r.trigger->transform()->set_localScale({1, 4, 1});
                 },
                 [](const Rig& r) { return LocalY(r.trigger->transform()); }, 1, 3}),
    [](const testing::TestParamInfo<KindCase>& info) {
        // The index keeps the names unique, which GoogleTest requires, because road_zero2 occurs
        // twice.
        return std::string(info.param.name) + "_" + std::to_string(info.index);
    });
// clang-format on

TEST_F(TriggerScriptTest, ADurationSetInTheLevelIsKept) {
    Rig rig = Make("pillarTrigger", 0, [](Rig& r) {
        r.trigger->transform()->set_localPosition({0, 5, 0});
        // The default for this kind is 2 s. With that duration the trigger would still be on its
        // way when its height is checked after about half a second.
        r.script->Duration = 0.5f;
    });
    Enter(rig.script, lineObject);
    EXPECT_FLOAT_EQ(rig.script->Duration, 0.5f);
    Seconds(0.5f + 2 * kFrame);
    EXPECT_NEAR(LocalY(rig.trigger->transform()), 0.0f, 1e-4f);
}

TEST_F(TriggerScriptTest, AnyOtherNamePlaysItsOwnNameOnItsAnimator) {
    Rig rig = Make("gateOpen", 0, [this](Rig& r) {
        // The state has to carry the trigger's own name, because a name that matches no kind is
        // itself what gets played.
        r.trigger->AddComponent<engine::Animator>()->set_runtimeAnimatorController(Controller({"Idle", "gateOpen"}));
    });
    Enter(rig.script, lineObject);
    EXPECT_EQ(StateOf(rig.trigger), "gateOpen");
    rig.script->reset();
    EXPECT_EQ(StateOf(rig.trigger), "Idle");
}

// --- staggered groups ---

TEST_F(TriggerScriptTest, CubeGroupRisesChildByChildAndAChildWhoseTurnComesAfterADeathStaysDown) {
    // The turns come one Duration apart, at 0, 0.5 and 1 s, and the line's status is looked at
    // when each turn comes, not just on entry.
    Rig rig = Make("cubeGroup", 3, [](Rig& r) {
        for (int i = 0; i < 3; ++i) r.child(i)->set_localPosition({0, -3, 0});
    });
    Enter(rig.script, lineObject);
    EXPECT_FLOAT_EQ(rig.script->Duration, 0.5f);

    Seconds(0.4f);  // child 0 rising, the others waiting
    EXPECT_GT(LocalY(rig.child(0)), -3.0f);
    EXPECT_FLOAT_EQ(LocalY(rig.child(1)), -3.0f);
    Seconds(0.2f);  // 0.6 s: child 0 up, child 1 rising
    EXPECT_FLOAT_EQ(LocalY(rig.child(0)), 0.0f);
    EXPECT_GT(LocalY(rig.child(1)), -3.0f);
    EXPECT_FLOAT_EQ(LocalY(rig.child(2)), -3.0f);

    line->lineStatus = LineController::Idle;  // the line dies before child 2's turn at 1 s
    // This runs to 1.6 s, past child 2's turn and past the end of child 1's rise.
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(LocalY(rig.child(1)), 0.0f);  // its tween had already started
    EXPECT_FLOAT_EQ(LocalY(rig.child(2)), -3.0f);
    // Child 2 has no tween at all. A cube group creates each tween when the child's turn comes,
    // whereas a bridge creates them all on entry.
    EXPECT_EQ(rig.script->tweens.size(), 2u);
}

TEST_F(TriggerScriptTest, CubeGroup2MovesEvenChildrenBackAndOddChildrenForwardByEight) {
    Rig rig = Make("cubeGroup2", 6, [](Rig& r) {
        for (int i = 0; i < 6; ++i) r.child(i)->set_localPosition({0, 0, 10.0f * i});
    });
    Enter(rig.script, lineObject);
    // Six turns of 0.5 s and a small margin, 3.2 s in all, so that the last child has arrived too.
    Seconds(6 * 0.5f + 0.2f);
    for (int i = 0; i < 6; ++i) {
        // Child 0 goes from 0 to -8, child 1 from 10 to 18 and child 2 from 20 to 12.
        const float expected = 10.0f * i + (i % 2 == 1 ? 8.0f : -8.0f);
        EXPECT_NEAR(rig.child(i)->localPosition().z, expected, 1e-4f) << "child " << i;
    }
}

TEST_F(TriggerScriptTest, FlowerGroupPlaysEachChildsOwnNameInTurn) {
    Rig rig = Make("flowerGroup", 2, [this](Rig& r) {
        // Each animator knows both piece names, so a child that played its neighbour's name would
        // be noticed.
        for (int i = 0; i < 2; ++i)
            r.child(i)->gameObject()->AddComponent<engine::Animator>()->set_runtimeAnimatorController(
                Controller({"Idle", "piece0", "piece1"}));
        // Duration is the gap between the children here: child 1 plays at 1 s, between the checks
        // at 0.5 s and 1.1 s.
        r.script->Duration = 1.0f;
    });
    Enter(rig.script, lineObject);
    Seconds(0.5f);
    EXPECT_EQ(StateOf(rig.child(0)->gameObject()), "piece0");
    EXPECT_EQ(StateOf(rig.child(1)->gameObject()), "Idle");
    Seconds(0.6f);
    EXPECT_EQ(StateOf(rig.child(1)->gameObject()), "piece1");

    rig.script->reset();
    EXPECT_EQ(StateOf(rig.child(0)->gameObject()), "Idle");
    EXPECT_EQ(StateOf(rig.child(1)->gameObject()), "Idle");
}

// Fires each group with the line already Idle. The groups bound to a running line must not create
// even their first tween, while scaleGroup completes as usual.
TEST_F(TriggerScriptTest, OnlyScaleGroupGrowsWhileTheLineIsNotRunning) {
    struct Case {
        const char* name;
        bool animates;
    };
    for (const Case c : {Case{"scaleGroup", true}, Case{"DropGroup", false}, Case{"cubeGroup", false}}) {
        SCOPED_TRACE(c.name);
        Rig rig = Make(c.name, 2, [](Rig& r) {
            for (int i = 0; i < 2; ++i) {
                r.child(i)->set_localScale({3, 3, 3});
                r.child(i)->set_localPosition({0, -5, 0});
            }
        });
        // Preparation gave the pieces a scale of 3. That they are zero now shows that the trigger
        // hides them at start and remembers the size to grow back to.
        if (std::string(c.name) == "scaleGroup") {
            EXPECT_EQ(rig.child(1)->localScale(), Vector3::zero());
        }
        line->lineStatus = LineController::Idle;
        Enter(rig.script, lineObject);
        // Long enough for both children to take their turns, so the missing tweens are not merely
        // late.
        Seconds(1.2f);
        EXPECT_EQ(rig.script->tweens.size(), c.animates ? 2u : 0u);
        if (std::string(c.name) == "scaleGroup") {
            EXPECT_EQ(rig.child(1)->localScale(), Vector3(3, 3, 3));
        } else {
            EXPECT_FLOAT_EQ(LocalY(rig.child(1)), -5.0f);
        }
        // Puts the running status back and removes the whole rig, so the next name starts from the
        // same level.
        line->lineStatus = LineController::Move;
        engine::Object::Destroy(rig.ground);
        Frame();
    }
}

TEST_F(TriggerScriptTest, DropGroupLiftsChildrenToOneInTurn) {
    Rig rig = Make("DropGroup", 2, [](Rig& r) {
        for (int i = 0; i < 2; ++i) r.child(i)->set_localPosition({0, -4, 0});
    });
    Enter(rig.script, lineObject);
    // Child 0 has finished its half second, and child 1 is only 0.05 s into its own.
    Seconds(0.55f);
    EXPECT_FLOAT_EQ(LocalY(rig.child(0)), 1.0f);
    EXPECT_LT(LocalY(rig.child(1)), 1.0f);
    Seconds(0.55f);
    EXPECT_FLOAT_EQ(LocalY(rig.child(1)), 1.0f);
}

// A piece's batch is its index divided by 15, rounded down: piece 14 belongs to batch 0 and piece
// 15 to batch 1. Batch 0 arrives at about 0.5 s and batch 1 one second later.
TEST_F(TriggerScriptTest, BridgePiecesArriveFifteenAtATimeOneSecondApart) {
    Rig rig = Make("bridge", 20, [](Rig& r) {
        for (int i = 0; i < 20; ++i) r.child(i)->set_localPosition({0, -6, 0});
    });
    Enter(rig.script, lineObject);
    EXPECT_EQ(rig.script->tweens.size(), 20u);  // all at once
    // Just short of the first arrival, which rules out pieces that jump into place.
    Seconds(0.45f);
    EXPECT_LT(LocalY(rig.child(0)), 0.0f);
    Seconds(0.1f);  // 0.55 s
    for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(LocalY(rig.child(i)), 0.0f) << "piece " << i;
    for (int i = 15; i < 20; ++i) EXPECT_LT(LocalY(rig.child(i)), 0.0f) << "piece " << i;
    Seconds(1.0f);  // 1.55 s
    for (int i = 15; i < 20; ++i) EXPECT_FLOAT_EQ(LocalY(rig.child(i)), 0.0f) << "piece " << i;
}

TEST_F(TriggerScriptTest, PartTogglesItsFirstChildOnEveryEntryAndResetLeavesTheToggle) {
    // Despite its name, the flag only disables the collider, as the check on enabled() shows.
    Rig rig = Make("part_gate", 1, [](Rig& r) { r.script->isColliderDestroy = true; });
    auto* box = rig.trigger->GetComponent<engine::BoxCollider>();
    Enter(rig.script, lineObject);
    EXPECT_FALSE(rig.child(0)->gameObject()->activeSelf());
    EXPECT_FALSE(box->enabled());
    // Enter calls the callback directly, so the disabled collider does not prevent further entries
    // here.
    Enter(rig.script, lineObject);
    EXPECT_TRUE(rig.child(0)->gameObject()->activeSelf());
    Enter(rig.script, lineObject);
    EXPECT_EQ(manager->TriggerScriptList.size(), 3u);  // listed once per entry

    // Three entries take the child from on to off, on and off again. After the reset it is still
    // off, so the toggle is not undone.
    rig.script->reset();
    EXPECT_FALSE(rig.child(0)->gameObject()->activeSelf());
}

// --- who may fire ---

TEST_F(TriggerScriptTest, OnlyTheLineFiresAKind) {
    // This kind raises the trigger itself, so its height staying at 0 is enough to show that
    // nothing fired.
    Rig rig = Make("whau", 0);
    GameObject* box = MakeBody("Box");
    GameObject* line2 = MakeBody("Line2");
    // A LineAnimation does not count as the player's line for this kind, although it does for the
    // taper triggers further down.
    line2->AddComponent<game::LineAnimation>();
    Enter(rig.script, box);
    Enter(rig.script, line2);
    Seconds(1.2f);
    EXPECT_TRUE(rig.script->tweens.empty());
    EXPECT_FLOAT_EQ(LocalY(rig.trigger->transform()), 0.0f);
    EXPECT_TRUE(manager->TriggerScriptList.empty());
}

TEST_F(TriggerScriptTest, TheLineFiresATriggerThroughThePhysicsStep) {
    Rig rig = Make("whau", 0);
    // This test goes through real overlaps instead of calling Enter, so the collider has to be a
    // trigger volume.
    rig.trigger->GetComponent<engine::BoxCollider>()->set_isTrigger(true);
    // Twenty units from the standing line, so the first three frames show that the trigger does
    // not fire without contact.
    rig.trigger->transform()->set_position({0, 0.5f, 20});
    Frames(3);
    EXPECT_TRUE(manager->TriggerScriptList.empty());

    lineObject->transform()->set_position({0, 0.5f, 20});
    Frames(3);
    ASSERT_EQ(manager->TriggerScriptList.size(), 1u);
    EXPECT_EQ(rig.script->tweens.size(), 1u);
}

// --- auto-play turns ---

TEST_F(TriggerScriptTest, TaperTriggersTurnTheLineAfterFiftyMillisecondsOnlyInAutoPlay) {
    struct Case {
        const char* name;
        bool autoBefore;
        LineController::LineStatus state;
        bool turns;
        bool autoAfter;
    };
    // The Fly row shows that auto-play alone is not enough to turn. The Auto1 and Auto2 rows
    // switch the mode on and off without turning the line.
    const Case cases[] = {
        {"taper", true, LineController::Move, true, true},
        {"taper_left", true, LineController::Move, true, true},
        {"taper", false, LineController::Move, false, false},
        {"taper", true, LineController::Fly, false, true},
        {"taper_Auto1", false, LineController::Move, false, true},
        {"taper_Auto2", true, LineController::Move, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.autoBefore ? " auto" : " manual"));
        Rig rig = Make(c.name, 0);
        manager->IsAuto = c.autoBefore;
        // Each pass adds a trigger to the list, so it is emptied for the size check below to count
        // this pass alone.
        manager->TriggerScriptList.clear();
        line->lineStatus = c.state;
        // Starting from TurnForward2 makes a turn visible, since the next heading is then
        // TurnForward1.
        line->mainObjects.Forward = line->mainObjects.TurnForward2;

        Enter(rig.script, lineObject);
        EXPECT_EQ(manager->IsAuto, c.autoAfter);
        EXPECT_EQ(manager->TriggerScriptList.size(), 1u);
        // The turn is due at 0.05 s, so it must be absent after two frames and done after five.
        Frames(2);  // 0.033 s
        EXPECT_EQ(line->mainObjects.Forward, line->mainObjects.TurnForward2);
        Frames(3);  // 0.083 s
        EXPECT_EQ(line->mainObjects.Forward, c.turns ? line->mainObjects.TurnForward1 : line->mainObjects.TurnForward2);
        // Ten more frames catch a repeated turn, which would flip the heading back to
        // TurnForward2.
        Frames(10);
        EXPECT_EQ(line->mainObjects.Forward, c.turns ? line->mainObjects.TurnForward1 : line->mainObjects.TurnForward2);
        engine::Object::Destroy(rig.ground);
    }
}

TEST_F(TriggerScriptTest, TheScriptedLineTurnsAtATaperWhateverTheModeAndTheTriggerIsNotListed) {
    Rig rig = Make("taper", 0);
    GameObject* line2 = MakeBody("Line2");
    auto* scripted = line2->AddComponent<game::LineAnimation>();
    // With auto-play off the player's line would not turn at a taper, so a turn here is due to the
    // scripted line's own rule.
    manager->IsAuto = false;

    Enter(rig.script, line2);
    Frames(2);
    EXPECT_EQ(scripted->Forward, Vector3(0, 0, 0));
    Frames(3);
    EXPECT_EQ(scripted->Forward, scripted->TurnForward1);
    EXPECT_TRUE(manager->TriggerScriptList.empty());
    EXPECT_EQ(line->mainObjects.Forward, Vector3(0, 0, 0));  // the player's line is left alone
}

// --- reset ---

TEST_F(TriggerScriptTest, ResetReturnsAPieceAnimatedByTwoOrMoreTweensToItsRecordedPoses) {
    Rig rig = Make("road_zero2", 2, [](Rig& r) {
        // Moves the trigger off the origin, so that world and local positions differ and a mix-up
        // of the two would show.
        r.trigger->transform()->set_position({1, 2, 3});
        r.child(0)->set_localPosition({4, 0, 0});
        r.child(1)->set_localPosition({0, 0, 4});
        r.child(1)->set_localEulerAngles({0, 90, 0});
    });
    // Taken before firing: local (0, 0, 4) under a trigger at (1, 2, 3) is (1, 2, 7) in the world.
    const Vector3 child1World = rig.child(1)->position();
    Enter(rig.script, lineObject);
    Seconds(0.6f);
    // The piece must really have moved, or the return to its recorded pose would prove nothing.
    ASSERT_EQ(rig.child(1)->localPosition(), Vector3::zero());

    rig.script->reset();
    EXPECT_TRUE(rig.script->tweens.empty());
    EXPECT_EQ(rig.trigger->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(rig.child(1)->position(), child1World);
    EXPECT_NEAR(engine::Quaternion::Angle(rig.child(1)->rotation(), engine::Quaternion::Euler({0, 90, 0})), 0.0f,
                0.05f);
}

TEST_F(TriggerScriptTest, ResetStopsASingleTweenAndPutsTheTriggerBackOrLeavesItAsItsKindRequires) {
    struct Case {
        const char* name;
        bool isStatic;
        std::function<float(const Rig&)> probe;
        /// nullopt: the value where the tween was stopped stays.
        std::optional<float> afterReset;
    };
    // A static pillar trigger stays where its tween was stopped, while a movable one returns to 5.
    // The decline kind leaves the ground where it is, and the scale and rotation kinds restore
    // their pieces.
    const Case cases[] = {
        {"pillarTrigger", false, [](const Rig& r) { return LocalY(r.trigger->transform()); }, 5.0f},
        {"pillarTrigger", true, [](const Rig& r) { return LocalY(r.trigger->transform()); }, std::nullopt},
        {"decline", false, [](const Rig& r) { return LocalY(r.ground->transform()); }, std::nullopt},
        {"scaleNode", false, [](const Rig& r) { return r.child(0)->localScale().x; }, 0.0f},
        {"FloorRotate", false, [](const Rig& r) { return AngleFromIdentity(r.child(0)); }, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.isStatic ? " static" : ""));
        // All kinds get the same preparation, and each probe reads only the part that its kind
        // animates.
        Rig rig = Make(c.name, 1, [&](Rig& r) {
            r.trigger->transform()->set_localPosition({0, 5, 0});
            r.trigger->set_isStatic(c.isStatic);
            r.child(0)->set_localScale({2, 2, 2});
            r.child(0)->set_localEulerAngles({-90, 0, 0});
        });
        Enter(rig.script, lineObject);
        // Duration is read after the entry, because firing is what fills in the default.
        Seconds(rig.script->Duration / 2);
        // Read before the reset, since this is the expected value for the kinds that stay where
        // they stopped.
        const float stoppedAt = c.probe(rig);
        rig.script->reset();
        EXPECT_TRUE(rig.script->tweens.empty());
        Seconds(1.0f);  // a stopped tween does not move on
        EXPECT_NEAR(c.probe(rig), c.afterReset.value_or(stoppedAt), 1e-3f);
        engine::Object::Destroy(rig.ground);
        Frame();
    }
}

// The group is lowered from its raised height and not sent back to its recorded one: pieces that
// started at -6 end at -2 or -3.
TEST_F(TriggerScriptTest, ResetLowersACubeGroupByDisExceptStaticPiecesAndKeepsItsTweens) {
    struct Case {
        float dis;
        float expectedY;
    };
    // A Dis of 0 counts as unset and becomes 2, so the pieces drop from 0 to -2. A Dis of 3 is
    // kept and gives -3.
    for (const Case c : {Case{0.0f, -2.0f}, Case{3.0f, -3.0f}}) {
        SCOPED_TRACE(c.dis);
        Rig rig = Make("cubeGroup", 3, [&](Rig& r) {
            for (int i = 0; i < 3; ++i) r.child(i)->set_localPosition({0, -6, 0});
            r.child(2)->gameObject()->set_isStatic(true);  // a collected crown's piece
            r.script->Dis = c.dis;
            r.script->Duration = 0.1f;
        });
        Enter(rig.script, lineObject);
        // With turns 0.1 s apart the three pieces are up long before this wait ends, so the reset
        // acts on a finished group.
        Seconds(1.0f);
        ASSERT_EQ(rig.script->tweens.size(), 3u);
        rig.script->reset();
        EXPECT_EQ(rig.script->tweens.size(), 3u);
        EXPECT_FLOAT_EQ(LocalY(rig.child(0)), c.expectedY);
        EXPECT_FLOAT_EQ(LocalY(rig.child(1)), c.expectedY);
        EXPECT_FLOAT_EQ(LocalY(rig.child(2)), 0.0f);
        EXPECT_FLOAT_EQ(rig.script->Dis, c.dis == 0.0f ? 2.0f : c.dis);
        engine::Object::Destroy(rig.ground);
        Frame();
    }
}

TEST_F(TriggerScriptTest, ResetStopsADropGroupMidwayAndSettlesEachPieceAtItsOwnHeight) {
    Rig rig = Make("DropGroup", 2, [](Rig& r) {
        for (int i = 0; i < 2; ++i) {
            r.child(i)->set_localPosition({0, -4, 0});
            // The pieces get heights 3 and 4, so a common resting height for the group would fail.
            r.child(i)->set_localScale({1, 3.0f + i, 1});
        }
        // So slow that at 0.25 s piece 0 has barely left -4, and piece 1 would have to wait until
        // 5 s.
        r.script->Duration = 5.0f;
    });
    Enter(rig.script, lineObject);
    Seconds(0.25f);
    ASSERT_GT(LocalY(rig.child(0)), -4.0f);
    rig.script->reset();
    EXPECT_EQ(rig.script->tweens.size(), 1u);  // kept, and the settling tweens are not added
    Seconds(0.6f);
    // The resting height equals the piece's y scale. Had the old rise gone on, it would have
    // pulled the piece towards 1 instead.
    EXPECT_NEAR(LocalY(rig.child(0)), 3.0f, 1e-4f);  // its rise was stopped
    EXPECT_NEAR(LocalY(rig.child(1)), 4.0f, 1e-4f);  // its turn has not come yet
}

TEST_F(TriggerScriptTest, AnAnimatedTriggerGoesIdleOnResetUnlessItIsTheBuildTrigger) {
    Rig other = Make("pillarTrigger", 0, [this](Rig& r) {
        r.trigger->AddComponent<engine::Animator>()->set_runtimeAnimatorController(Controller({"Idle", "rise"}));
        r.trigger->transform()->set_localPosition({0, 5, 0});
    });
    // Leaves Idle first, so that finding it there after the reset is a real change.
    other.trigger->GetComponent<engine::Animator>()->Play("rise");
    Enter(other.script, lineObject);
    Seconds(1.0f);
    other.script->reset();
    EXPECT_EQ(StateOf(other.trigger), "Idle");
    // The animator rule is the whole reset: the tween is neither stopped nor undone.
    EXPECT_EQ(other.script->tweens.size(), 1u);
    // 2.1 s in total exceeds the default of 2 s, so arriving at 0 shows that the tween ran on
    // through the reset.
    Seconds(1.1f);
    EXPECT_FLOAT_EQ(LocalY(other.trigger->transform()), 0.0f);

    Rig build = Make("build", 0, [this](Rig& r) {
        r.trigger->AddComponent<engine::Animator>()->set_runtimeAnimatorController(Controller({"Idle", "build"}));
        r.trigger->transform()->set_position({0, 2, 9});
    });
    Enter(build.script, lineObject);
    EXPECT_EQ(StateOf(build.trigger), "build");
    // Moved by hand because this kind only plays an animation. The reset must bring back the
    // position recorded at start while the animator stays in its state.
    build.trigger->transform()->set_position({0, 0, 0});
    build.script->reset();
    EXPECT_EQ(StateOf(build.trigger), "build");
    EXPECT_EQ(build.trigger->transform()->position(), Vector3(0, 2, 9));
}

// Fires a trigger through the usual entry, which lists it with the manager, then resets by way of
// that list. Stopped at a quarter of its 2 s, the trigger must be back at 5 and the list empty.
TEST_F(TriggerScriptTest, TheGameManagerResetsEveryFiredTrigger) {
    Rig rig = Make("pillarTrigger", 0, [](Rig& r) { r.trigger->transform()->set_localPosition({0, 5, 0}); });
    Enter(rig.script, lineObject);
    Seconds(0.5f);
    manager->ResetAnim();
    EXPECT_TRUE(manager->TriggerScriptList.empty());
    EXPECT_FLOAT_EQ(LocalY(rig.trigger->transform()), 5.0f);
}

TEST_F(TriggerScriptTest, LevelFilesCanHoldTriggers) {
    engine::ComponentRegistry::AddRegistrations(&game::RegisterTriggerComponents);
    const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find("TriggerScript");
    ASSERT_NE(type, nullptr);
    // The fields are looked up by text, so renaming one in the registration breaks whatever refers
    // to it by its old name.
    for (const char* f : {"Duration", "Dis", "isColliderDestroy"}) EXPECT_NE(type->FindField(f), nullptr) << f;
    GameObject* go = GameObject::Create("whau");
    EXPECT_NE(dynamic_cast<TriggerScript*>(type->create(go)), nullptr);
}

}  // namespace
