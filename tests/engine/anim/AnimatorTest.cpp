// Animator states from data: Play, normalised time, speed, and the platform's Play rules.

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// The expected times in these tests rest on Frames(n) advancing the engine by n/60 s, so 30 frames
// are half a second.
class AnimatorTest : public testing_support::EngineTest {
protected:
    // The values of a state are its name, length in seconds, whether it loops, and its own speed.
    // The call names no default, and the tests expect to start in Idle, the first state, so
    // putting another state ahead of it would break them.
    static Animator* MakeTrain() {
        auto controller = std::make_shared<AnimatorController>(AnimatorController::SingleLayer(
            {{"Idle", 1.0f, true, 1.0f}, {"train1", 2.0f, false, 1.0f}, {"fast", 2.0f, false, 2.0f}}));
        auto* a = GameObject::Create("train1")->AddComponent<Animator>();
        a->set_runtimeAnimatorController(controller);
        return a;
    }
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndAdvancesByGameTimeTimesSpeed) {
    Animator* a = MakeTrain();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));
    a->Play("train1", 0, 0.4f);
    AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("train1"));
    EXPECT_FALSE(info.IsName("Idle"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.4f);
    EXPECT_FLOAT_EQ(info.length, 2.0f);

    Frames(30);  // 0.5 s of a 2 s state
    // Normalised time counts passes of the state, not seconds: 0.4 + 0.5 / 2 = 0.65.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.65f, 1e-4);
    a->set_speed(0);  // what stopping the train does
    Frames(30);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.65f, 1e-4);
    // The factors multiply: 60 frames are 1 s of real time, halved by the time scale and doubled
    // by the animator's speed. The 2 s state moves on by 1 s, which is 0.5 of a pass, from 0.65 to
    // 1.15.
    a->set_speed(2);
    Time::set_timeScale(0.5f);
    Frames(60);  // 0.5 s of game time at speed 2
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.15f, 1e-4)
        << "a state that does not loop keeps counting past 1";
    // Both factors return to 1 so that only the state's own speed of 2 is left: 0.5 s plays 1 s of
    // a 2 s state, giving 0.5.
    Time::set_timeScale(1);
    a->set_speed(1);
    a->Play("fast", 0, 0.0f);
    Frames(30);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4) << "the state's own speed counts";
}

TEST_F(AnimatorTest, PlayWithoutTimeKeepsACurrentStateAndRestartsAnother) {
    Animator* a = MakeTrain();
    a->Play("train1");
    Frames(60);
    a->Play("train1");
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4) << "already current: keeps its time";
    a->Play("train1", -1, 0.0f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f) << "an explicit time restarts it";
    Frames(60);
    a->Play("Idle");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
}

TEST_F(AnimatorTest, UnknownStateOrLayerIsLoggedAndChangesNothing) {
    Animator* a = MakeTrain();
    int errors = 0;
    // The listener holds a reference to the local counter, so it has to be removed before the test
    // returns.
    int id = Debug::AddListener([&](bool isError, std::string_view) { errors += isError ? 1 : 0; });
    a->Play("crown3");
    // Idle exists, but layer 4 does not, so this is the second of the two expected errors.
    a->Play("Idle", 4);
    Debug::RemoveListener(id);
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(3).IsName("Idle")) << "a missing layer has no state";
}

TEST_F(AnimatorTest, LayersAndReEnabling) {
    AnimatorController c;
    c.layers.push_back({"Base Layer", {{"Idle", 1, true, 1}}, ""});
    // The last value names the layer's default state. Blink is what layer 1 must return to after a
    // reset.
    c.layers.push_back({"Face", {{"Blink", 0.5f, true, 1}, {"Smile", 1, false, 1}}, "Blink"});
    auto* a = GameObject::Create("Girl")->AddComponent<Animator>();
    a->set_runtimeAnimatorController(std::make_shared<AnimatorController>(c));
    a->Play("Smile");  // found on layer 1
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Face.Smile"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    Frames(30);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.5f, 1e-4);

    a->gameObject()->SetActive(false);
    Frames(30);
    a->gameObject()->SetActive(true);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Blink")) << "re-enabled animators start over";
    a->Play("Smile", 1, 0.25f);
    // The flag is set before the animator is disabled, so Smile and its 0.25 survive where the
    // earlier deactivation fell back to Blink.
    a->set_keepAnimatorStateOnDisable(true);
    a->set_enabled(false);
    Frames(30);
    a->set_enabled(true);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(1).IsName("Smile"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.25f) << "disabled animators do not advance";
}

}  // namespace
