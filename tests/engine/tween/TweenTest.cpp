// Timing, loops, control, targets and callbacks of single tweens.

#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "support/EngineTest.h"

namespace {

using namespace engine;

// 0.125 s frames add up exactly, so positions inside a tween are exact multiples.
constexpr float kFrame = 0.125f;

// Runs tweens against a simulated frame clock and checks the numbers they produce. A test makes a
// tween, advances time with Frame or Frames, then compares the animated variable, the callback
// counts and the state of the handle with values worked out by hand. With kFrame, eight frames
// make one second, so four frames are the middle of a one second tween. Callbacks and accessors
// capture the fixture or locals by reference, so those have to stay alive while frames run.
class TweenTest : public testing_support::EngineTest {
protected:
    // A linear tween of `value` from where it is to `end`.
    TweenPtr Linear(float end, float duration) {
        // The getter supplies the start value and the setter writes each step back, so two tweens
        // from here that run together overwrite each other's `value`. The linear ease makes the
        // expected value plain arithmetic: start + (end - start) * time / duration.
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration)
            ->SetEase(Ease::Linear);
    }

    // The variable that tweens from Linear move. Tests also write to it directly to set a new
    // start value.
    float value = 0;
};

// Tallies the callbacks of one or more tweens. The handlers capture this object's address, so it
// must not be moved or destroyed while a watched tween can still call back. Watching two tweens
// adds their calls together, which ControlByTarget uses to expect two completions.
struct Counts {
    int start = 0, update = 0, step = 0, complete = 0, kill = 0;
    void Watch(const TweenPtr& t) {
        t->OnStart([this] { ++start; })
            ->OnUpdate([this] { ++update; })
            ->OnStepComplete([this] { ++step; })
            ->OnComplete([this] { ++complete; })
            ->OnKill([this] { ++kill; });
    }
};

// Times are in seconds. The frame fields are compared with Time::frameCount, so they count from
// the Reset before each case, and the first frame is 1.
struct TimingCase {
    float duration, delay, frameTime;
    int startFrame, completeFrame;
};

// Frames are discrete, so a tween starts and completes on the first frame whose summed time
// reaches the mark. With a 1 s duration, a 0.25 s delay and 1/60 s frames, the delay takes 15
// frames and the tween 60 more, which gives completion on frame 75.
TEST_F(TweenTest, StartsAndCompletesOnTheFirstFrameThatReachesDelayAndDuration) {
    // A zero duration starts and completes on the same frame: with a 0.5 s delay and 0.1 s frames,
    // both happen on frame 5.
    const TimingCase cases[] = {
        {0.5f, 0.0f, 1.0f / 60, 1, 30}, {1.0f, 0.25f, 1.0f / 60, 15, 75},
        {0.3f, 0.0f, 0.02f, 1, 15},  // 15 float frames of 0.02 s sum to a hair under 0.3
        {0.1f, 0.1f, 0.05f, 2, 4},      {0.0f, 0.0f, 1.0f / 60, 1, 1},
        {0.0f, 0.5f, 0.1f, 5, 5},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " delay " << c.delay << " frame "
                                        << c.frameTime);
        // The frame numbers in the table hold just if each case begins with a fresh frame count
        // and no tween left from the case before.
        Engine::Instance().Reset();
        value = 0;
        int startedAt = 0, completedAt = 0;
        float valueBeforeEnd = -1;
        auto t = Linear(10, c.duration)->SetDelay(c.delay);
        t->OnStart([&] { startedAt = static_cast<int>(Time::frameCount()); });
        t->OnComplete([&] { completedAt = static_cast<int>(Time::frameCount()); });
        // Two frames more than needed: a second start or completion would overwrite the recorded
        // frame number and fail the checks below.
        for (int f = 1; f <= c.completeFrame + 2; ++f) {
            // Read before the frame is run, so this is the value left by frame completeFrame - 1.
            if (f == c.completeFrame) valueBeforeEnd = value;
            Frame(c.frameTime);
        }
        EXPECT_EQ(startedAt, c.startFrame);
        EXPECT_EQ(completedAt, c.completeFrame);
        EXPECT_EQ(value, 10.0f);
        if (c.duration > 0) {
            // Catches a tween that snaps to its end one frame before it reports completion.
            EXPECT_LT(valueBeforeEnd, 10.0f);
        }
        // Without SetAutoKill(false), completing also ends the tween, and the handle kept here
        // reports that.
        EXPECT_FALSE(t->IsActive());
    }
}

// Starts a tween from Update, before the frame's tween stage, once.
class Starter : public MonoBehaviour {
public:
    // The flag limits this to one tween, although Update runs again on later frames. The creation
    // time is stored so that the completion callback can measure how long the tween took in engine
    // time.
    void Update() override {
        if (made) return;
        made = true;
        madeAt = Time::time();
        Tweens::To([this] { return v; }, [this](float x) { v = x; }, 1, 0.5f)->OnComplete([this] {
            doneAfter = Time::time() - madeAt;
        });
    }
    bool made = false;
    // `doneAfter` stays 0 until the tween completes, so the final check also fails if the callback
    // does not run.
    float v = 0, madeAt = 0, doneAfter = 0;
};

// The frame that makes the tween ends at 0.125 s and adds nothing to it. The next three frames
// bring it to 0.375 s of 0.5 s, and the fourth completes it, so exactly 0.5 s lie between creation
// and completion.
TEST_F(TweenTest, TweenMadeDuringAFrameCountsFromThatFramesTime) {
    auto* s = GameObject::Create("starter")->AddComponent<Starter>();
    Frame(kFrame);
    EXPECT_TRUE(s->made);
    EXPECT_EQ(s->v, 0.0f) << "not advanced in the frame that made it";
    Frames(3, kFrame);
    EXPECT_LT(s->v, 1.0f);
    Frame(kFrame);
    EXPECT_EQ(s->v, 1.0f);
    EXPECT_FLOAT_EQ(s->doneAfter, 0.5f);
}

// Each part samples a different ease at a known time. Halfway, OutQuad gives 1 - (1 - 0.5)^2 =
// 0.75.
TEST_F(TweenTest, DefaultEaseIsOutQuadAndProgressFollowsTheEase) {
    Tweens::To([this] { return value; }, [this](float v) { value = v; }, 1, 1);
    Frames(4, kFrame);
    EXPECT_FLOAT_EQ(value, 0.75f);

    float back = 0;
    Tweens::To([&] { return back; }, [&](float v) { back = v; }, 1, 1)->SetEase(Ease::OutBack);
    // Six frames are 0.75 s, late enough for OutBack to be above its end value. The two frames
    // after it bring the tween to exactly 1.
    Frames(6, kFrame);
    EXPECT_GT(back, 1.0f) << "Back eases overshoot the end value";
    Frames(2, kFrame);
    EXPECT_EQ(back, 1.0f);

    float custom = 0;
    // A function can stand in for a named ease. It maps progress to progress, and the result is
    // scaled by the range: at half time 0.5^3 = 0.125, times 2 gives 0.25.
    Tweens::To([&] { return custom; }, [&](float v) { custom = v; }, 2, 1)->SetEase([](float t) { return t * t * t; });
    Frames(4, kFrame);
    EXPECT_FLOAT_EQ(custom, 0.25f);
}

// The delay takes four frames. `value` changes after two of them, so a start value captured at
// creation would give 5 at the end, not 8.
TEST_F(TweenTest, StartValueIsCapturedWhenTheDelayEnds) {
    auto t = Linear(10, 1)->SetDelay(0.5f);
    Frames(2, kFrame);
    value = 6;  // moved by someone else while the tween waits
    Frames(6, kFrame);
    EXPECT_FLOAT_EQ(value, 8.0f);  // halfway from 6 to 10
    // Six tenths of nothing is counted for the wait: 1 s has passed in all, and Elapsed leaves out
    // the 0.5 s of delay.
    EXPECT_FLOAT_EQ(t->Elapsed(), 0.5f);
}

// Time past the end of a loop carries into the next one. The counts show that the last loop also
// reports a step, so three loops give three steps but one start, one completion and one kill.
TEST_F(TweenTest, RestartLoopsKeepTimeAcrossLoops) {
    Counts n;
    auto t = Linear(1, 1)->SetLoops(3, LoopType::Restart);
    n.Watch(t);
    Frames(4, kFrame);
    EXPECT_FLOAT_EQ(value, 0.5f);
    Frames(8, kFrame);  // 1.5 s: halfway through the second loop
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(n.step, 1);
    EXPECT_EQ(t->CompletedLoops(), 1);
    // With false, Elapsed gives the position inside the current loop: 1.5 s minus one finished
    // loop of 1 s.
    EXPECT_FLOAT_EQ(t->Elapsed(false), 0.5f);
    // This makes 23 frames, or 2.875 s, one frame short of the end.
    Frames(11, kFrame);
    EXPECT_EQ(n.complete, 0);
    Frame(kFrame);  // 3 s
    // The last loop rests on the end value and does not jump back to the start.
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(n.step, 3);
    EXPECT_EQ(n.complete, 1);
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(n.kill, 1);
}

TEST_F(TweenTest, InfiniteLoopsDoNotDriftWithSixtiethFrames) {
    // A count of -1 loops without end, so no completion would correct an error that builds up.
    Linear(1, 0.5f)->SetLoops(-1);
    // Ten minutes of frames and a quarter second more: a quarter into a loop, wherever the frames fell.
    Frames(36015, 1.0f / 60);
    // 36015 frames of 1/60 s are 600.25 s, or 1200 whole loops and 0.25 s of the next, which is
    // half of a 0.5 s loop. The tolerance of 2e-4 in value allows 1e-4 s of timing error over the
    // whole run.
    EXPECT_NEAR(value, 0.5f, 2e-4f);
}

// One frame may span several loops, and each must still report its step. 0.35 s over 0.1 s loops
// finishes three and leaves the fourth half done, hence 0.5.
TEST_F(TweenTest, BigFrameCrossingSeveralLoopsReportsEachLoop) {
    Counts n;
    auto t = Linear(1, 0.1f)->SetLoops(5)->SetUpdate(true);
    n.Watch(t);
    Frame(0.35f);
    EXPECT_EQ(n.step, 3);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    // Much longer than the two loops that remain. The surplus time must not add steps beyond the
    // fifth or push the value past 1.
    Frame(1.0f);
    EXPECT_EQ(n.step, 5);
    EXPECT_EQ(n.complete, 1);
    EXPECT_EQ(value, 1.0f);
}

// On the way back the eased curve is retraced, not started afresh. At 1.25 s the position is 0.75,
// and OutQuad gives 1 - 0.25^2 = 0.9375. An ease run anew from the end would give 1 -
// OutQuad(0.25) = 0.5625.
TEST_F(TweenTest, YoyoPlaysBackwardsWithTheEaseMirrored) {
    auto linear = Linear(1, 1)->SetLoops(2, LoopType::Yoyo);
    float eased = 0;
    Tweens::To([&] { return eased; }, [&](float v) { eased = v; }, 1, 1)
        ->SetEase(Ease::OutQuad)
        ->SetLoops(2, LoopType::Yoyo);
    Frames(10, kFrame);  // 1.25 s: a quarter into the way back
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_FLOAT_EQ(eased, 0.9375f);  // OutQuad(0.75)
    Frames(4, kFrame);
    EXPECT_FLOAT_EQ(value, 0.25f);
    Frames(2, kFrame);
    // An even number of yoyo loops ends at the start value, so completion leaves 0 here and not
    // the end value passed in.
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(eased, 0.0f);
    EXPECT_FALSE(linear->IsActive());
}

// Each loop begins where the last one ended and adds the same range of 2. At 1.5 s that is 2 + 1 =
// 3, and after three loops it is 6.
TEST_F(TweenTest, IncrementalLoopsGoOnFromTheEnd) {
    Linear(2, 1)->SetLoops(3, LoopType::Incremental);
    Frames(12, kFrame);
    EXPECT_FLOAT_EQ(value, 3.0f);
    Frames(12, kFrame);
    EXPECT_FLOAT_EQ(value, 6.0f);
}

// A kill without completion stops at the current value, reports the kill once and nothing else.
// The handle outlives the tween, and the calls made on it afterwards must change nothing.
TEST_F(TweenTest, KillLeavesTheValueWhereItIsAndNeverCallsBackAgain) {
    Counts n;
    auto t = Linear(10, 1);
    n.Watch(t);
    Frames(4, kFrame);
    t->Kill();
    EXPECT_EQ(n.kill, 1);
    int updates = n.update;
    Frames(10, kFrame);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_EQ(n.update, updates);
    EXPECT_EQ(n.complete, 0);
    EXPECT_FALSE(t->IsActive());
    // Each of these would move `value` or raise a count on a live tween. On a killed one they have
    // no effect, not even a second kill callback.
    t->Kill(true);
    t->Complete();
    t->Restart();
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_EQ(n.kill, 1);
    EXPECT_EQ(n.complete, 0);
    EXPECT_EQ(Tweens::TotalActive(), 0);
}

// The recorded order matters: the end value is written first, then completion is reported, then
// the kill. The string holds `value` as seen inside OnComplete, so it shows that the jump came
// before the callback.
TEST_F(TweenTest, KillWithCompleteJumpsToTheEndThenKills) {
    std::vector<std::string> order;
    auto t = Linear(10, 1)->SetLoops(2);
    t->OnComplete([&] { order.push_back("complete " + std::to_string(value)); })->OnKill([&] {
        order.push_back("kill");
    });
    Frames(3, kFrame);
    t->Kill(true);
    EXPECT_EQ(order, (std::vector<std::string>{"complete 10.000000", "kill"}));

    // A tween that has not started yet starts, and ends, at once.
    float other = 1;
    // The 5 s delay has not begun to run here. Completing skips it and still writes the end value.
    Tweens::To([&] { return other; }, [&](float v) { other = v; }, 4, 1)->SetDelay(5)->Kill(true);
    EXPECT_EQ(other, 4.0f);

    // Infinite loops have no end: only killed.
    Counts n;
    auto forever = Linear(3, 1)->SetLoops(-1);
    n.Watch(forever);
    Frames(2, kFrame);
    // Asking for completion on an endless tween brings the kill callback but no completion.
    forever->Kill(true);
    EXPECT_EQ(n.complete, 0);
    EXPECT_EQ(n.kill, 1);
}

// With auto kill off, completion leaves the tween active but not playing, so it can be run again.
TEST_F(TweenTest, CompleteKeptAliveCanRestart) {
    Counts n;
    auto t = Linear(10, 0.5f)->SetAutoKill(false)->SetDelay(0.25f);
    n.Watch(t);
    Frames(2, kFrame);
    t->Complete();
    EXPECT_EQ(value, 10.0f);
    EXPECT_TRUE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_FALSE(t->IsPlaying());
    // Play does not revive a completed tween: the count of completions stays at 1. Restart is what
    // runs it again.
    t->Play();
    Frames(2, kFrame);
    EXPECT_EQ(n.complete, 1);

    t->Restart();
    EXPECT_EQ(value, 0.0f) << "back to the captured start value at once";
    EXPECT_TRUE(t->IsPlaying());
    Frames(2, kFrame);  // the delay runs again
    EXPECT_EQ(value, 0.0f);
    // After the two delay frames, these are 0.25 s of the 0.5 s tween, hence 5.
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(value, 5.0f);
    Frames(2, kFrame);
    EXPECT_EQ(n.complete, 2);
    // OnStart belongs to the tween's first run and is not repeated by Restart, while OnComplete is
    // called once per run.
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(n.kill, 0);
}

// Paused frames add no time. Two frames before the pause and six after it make the full 1 s,
// whatever the ten frames between them.
TEST_F(TweenTest, PausedTweenHoldsItsTime) {
    auto t = Linear(8, 1);
    Frames(2, kFrame);
    t->Pause();
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(Tweens::TotalPlaying(), 0);
    Frames(10, kFrame);
    EXPECT_FLOAT_EQ(value, 2.0f);
    t->Play();
    Frames(5, kFrame);
    EXPECT_TRUE(t->IsActive());
    Frame(kFrame);
    EXPECT_EQ(value, 8.0f);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, IgnoreTimeScaleRunsOnUnscaledTime) {
    float scaled = 0, unscaled = 0;
    Counts n;
    auto a = Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 0.5f)->SetEase(Ease::Linear);
    n.Watch(a);
    Tweens::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1, 0.5f)->SetUpdate(true);
    // At a scale of zero the scaled tween gets no time at all and does not even report its start,
    // while the unscaled one finishes its 0.5 s in four frames.
    Time::set_timeScale(0);
    Frames(4, kFrame);
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_EQ(n.start, 0);
    EXPECT_EQ(n.update, 0);
    // Each frame now gives the scaled tween 0.0625 s, so four frames bring it to 0.25 s of 0.5 s.
    Time::set_timeScale(0.5f);
    Frames(4, kFrame);
    EXPECT_FLOAT_EQ(scaled, 0.5f);
    Frames(4, kFrame);
    EXPECT_EQ(n.complete, 1);
}

// Gives the target tests a plain public field, to be animated through a pointer to member without
// accessors.
class Probe : public MonoBehaviour {
public:
    float level = 0;
};

// Destroying the target ends its tweens without completion or kill callbacks. That holds for a
// tween on the transform and for one on a component's field, whose setter would otherwise write
// into a destroyed object.
TEST_F(TweenTest, DestroyedTargetStopsQuietly) {
    GameObject* go = GameObject::Create("piece");
    Counts n;
    auto t = DOMoveX(go->transform(), 10, 1)->SetEase(Ease::Linear);
    n.Watch(t);
    // A component's field, with the component as target.
    Probe* probe = go->AddComponent<Probe>();
    Counts fieldCounts;
    auto field = Tweens::To(probe, &Probe::level, 1.0f, 1.0f);
    fieldCounts.Watch(field);
    EXPECT_EQ(field->target(), probe);
    Frames(4, kFrame);
    EXPECT_TRUE(Tweens::IsTweening(go->transform()));
    const int updates = n.update;
    Object::Destroy(go);
    Frames(10, kFrame);
    EXPECT_EQ(n.update, updates);
    EXPECT_EQ(n.complete, 0);
    EXPECT_EQ(n.kill, 0);
    EXPECT_EQ(fieldCounts.complete + fieldCounts.kill, 0);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(field->IsActive());
    // The handle drops its target, so code that still holds the handle gets null and not a pointer
    // to the destroyed transform.
    EXPECT_EQ(t->target(), nullptr);
    EXPECT_EQ(Tweens::TotalActive(), 0);
}

// A component of another module, with the engine's accessor style, and its shortcuts written the
// way the tween library's header suggests.
class Swatch : public MonoBehaviour {
public:
    const Color& color() const { return color_; }
    void set_color(const Color& c) { color_ = c; }
    float fillAmount() const { return fill_; }
    void set_fillAmount(float f) { fill_ = f; }
    // A public field without accessors, so that the pointer-to-member form of To is covered beside
    // the getter and setter form.
    Vector2 offset;

private:
    Color color_ = Color::white();
    float fill_ = 1;
};

// Passing the object with its accessors also makes it the tween's target, so no SetTarget is
// needed here.
TweenPtr DOColor(Swatch* s, Color end, float duration) {
    return Tweens::To(s, &Swatch::color, &Swatch::set_color, end, duration);
}
TweenPtr DOFillAmount(Swatch* s, float end, float duration) {
    return Tweens::To(s, &Swatch::fillAmount, &Swatch::set_fillAmount, end, duration);
}
// Alpha has no accessor of its own, so lambdas read and write it through the whole colour. To
// cannot see an object inside lambdas, so SetTarget is needed for Tweens::Kill(s) to find this
// tween and for it to be tied to the swatch.
TweenPtr DOFade(Swatch* s, float endAlpha, float duration) {
    return Tweens::To([s] { return s->color().a; },
                      [s](float a) {
                          // The colour is read again on each step, so red, green and blue keep
                          // whatever other code has set meanwhile.
                          Color c = s->color();
                          c.a = a;
                          s->set_color(c);
                      },
                      endAlpha, duration)
        ->SetTarget(s);
}

// Halfway from white to (0, 0.5, 1, 1) is (0.5, 0.75, 1, 1), and the offset goes from zero to (2,
// -1).
TEST_F(TweenTest, OneLineShortcutsForOtherComponents) {
    auto* s = GameObject::Create("swatch")->AddComponent<Swatch>();
    auto color = DOColor(s, Color(0, 0.5f, 1, 1), 1)->SetEase(Ease::Linear);
    auto fill = DOFillAmount(s, 0, 1)->SetEase(Ease::Linear);
    auto offset = Tweens::To(s, &Swatch::offset, Vector2(4, -2), 1)->SetEase(Ease::Linear);
    EXPECT_EQ(color->target(), s);
    EXPECT_EQ(fill->target(), s);
    Frames(4, kFrame);
    EXPECT_EQ(s->color(), Color(0.5f, 0.75f, 1, 1));
    EXPECT_FLOAT_EQ(s->fillAmount(), 0.5f);
    EXPECT_EQ(s->offset, Vector2(2, -1));
    Frames(4, kFrame);
    EXPECT_EQ(s->color(), Color(0, 0.5f, 1, 1));
    EXPECT_EQ(s->fillAmount(), 0.0f);

    DOFade(s, 0, 0.5f)->SetEase(Ease::Linear);
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(s->color().a, 0.5f);
    // The count is 1 because the earlier colour, fill and offset tweens have completed and no
    // longer belong to the swatch.
    EXPECT_EQ(Tweens::Kill(s), 1);
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(s->color().a, 0.5f);
}

// Calls by target act on all tweens of that object and return how many they affected. The tween on
// b and the one without a target must stay untouched until KillAll.
TEST_F(TweenTest, ControlByTarget) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    Counts na;
    na.Watch(DOMoveX(a->transform(), 4, 1));
    na.Watch(DOScale(a->transform(), 2.0f, 1));
    auto tb = DOMoveX(b->transform(), 4, 1);
    auto untargeted = Linear(1, 1);
    EXPECT_EQ(Tweens::TotalPlaying(), 4);

    EXPECT_EQ(Tweens::Pause(a->transform()), 2);
    EXPECT_TRUE(Tweens::IsTweening(a->transform()));
    // With true, paused tweens do not count. Without it, a paused tween still counts as tweening.
    EXPECT_FALSE(Tweens::IsTweening(a->transform(), true));
    EXPECT_EQ(Tweens::TotalPlaying(), 2);
    Frames(2, kFrame);
    EXPECT_EQ(a->transform()->position().x, 0.0f);
    EXPECT_EQ(Tweens::Play(a->transform()), 2);
    Frames(2, kFrame);
    EXPECT_GT(a->transform()->position().x, 0.0f);

    EXPECT_EQ(Tweens::Kill(a->transform(), true), 2);
    EXPECT_EQ(a->transform()->position().x, 4.0f);
    EXPECT_EQ(a->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_EQ(na.complete, 2);
    EXPECT_FALSE(Tweens::IsTweening(a->transform()));
    EXPECT_TRUE(tb->IsPlaying());
    EXPECT_EQ(Tweens::Kill(a->transform()), 0);
    EXPECT_EQ(Tweens::Kill(a), 0) << "the game object is not the transform";

    // What is left is the tween on b and the untargeted one.
    EXPECT_EQ(Tweens::KillAll(), 2);
    EXPECT_FALSE(untargeted->IsActive());
    EXPECT_EQ(Tweens::TotalActive(), 0);
}

// Callbacks run while the tweens are being updated, so killing, creating or restarting from inside
// one must not disturb the pass in progress.
TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    // Kills another tween: that one stops at once, whichever runs first.
    float other = 0;
    Counts victim;
    auto b = Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1, 1);
    victim.Watch(b);
    auto a = Linear(1, 1);
    a->OnUpdate([&] {
        if (Time::frameCount() == 2) b->Kill();
    });
    Frames(4, kFrame);
    // On frame 2 the victim may have been updated before the kill or not, so one or two updates
    // are both right.
    EXPECT_LE(victim.update, 2);
    EXPECT_EQ(victim.kill, 1);
    // Ends this tween before the next part, which animates the same `value`.
    a->Kill();

    // Kills itself: no more callbacks, even within the same update.
    Counts self;
    TweenPtr t = Linear(5, 1);
    self.Watch(t);
    // Set after Watch, so this handler does the counting of updates itself before it kills its own
    // tween.
    t->OnUpdate([&] {
        ++self.update;
        t->Kill();
    });
    Frames(3, kFrame);
    EXPECT_EQ(self.update, 1);
    EXPECT_EQ(self.kill, 1);
    EXPECT_EQ(self.complete + self.step, 0);

    // Chains on completion: the next tween starts on the next frame and makes many more on the way.
    value = 0;
    int secondDoneAt = 0;
    std::vector<float> extra(100);
    Linear(1, 0.5f)->OnComplete([&] {
        Linear(3, 0.5f)->OnComplete([&] { secondDoneAt = static_cast<int>(Time::frameCount()); });
        // Adds a hundred tweens during an update. Each lambda holds a reference to an element, so
        // `extra` must not be resized while they run.
        for (float& e : extra) Tweens::To([&e] { return e; }, [&e](float v) { e = v; }, 1, 0.25f);
    });
    const int base = static_cast<int>(Time::frameCount());
    Frames(8, kFrame);
    // The first tween completes on the fourth frame. The second does not advance in that frame and
    // needs four of its own, which makes eight.
    EXPECT_EQ(secondDoneAt, base + 8);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(extra.back(), 1.0f);

    // Kills everything from inside an update.
    for (int i = 0; i < 5; ++i) Linear(9, 1);
    Linear(9, 1)->OnUpdate([] { Tweens::KillAll(); });
    Frame(kFrame);
    EXPECT_EQ(Tweens::TotalActive(), 0);

    // Restarts itself on completion: plays again.
    value = 0;
    int rounds = 0;
    TweenPtr again = Linear(1, 0.25f);
    // Restarting inside OnComplete keeps the tween alive where it would otherwise end. The third
    // round does not restart, so the tween ends then.
    again->OnComplete([&] {
        if (++rounds < 3) again->Restart();
    });
    Frames(8, kFrame);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(again->IsActive());
}

TEST_F(TweenTest, ThrowingCallbackKillsOnlyItsTween) {
    std::vector<std::string> errors;
    // The message is copied into a string, since a string_view does not keep its characters alive
    // after the call.
    int id = Debug::AddListener([&](bool isError, std::string_view m) {
        if (isError) errors.emplace_back(m);
    });
    auto bad = Linear(1, 1)->OnUpdate([] { throw std::runtime_error("boom"); });
    float other = 0;
    Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1, 0.25f);
    Frames(2, kFrame);
    // The listener holds a reference to the local `errors`, so it is removed before that goes out
    // of scope.
    Debug::RemoveListener(id);
    EXPECT_FALSE(bad->IsActive());
    EXPECT_EQ(other, 1.0f);
    // Two frames ran but one error was logged, so the tween was killed at its first throw. The
    // assertion also guards the access to errors[0] below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

// A reset drops running tweens without their kill callback, so owners cannot count on OnKill for
// clean-up here.
TEST_F(TweenTest, EngineResetKillsEverythingWithoutCallbacks) {
    Counts n;
    auto t = Linear(1, 1);
    n.Watch(t);
    Frame(kFrame);
    Engine::Instance().Reset();
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(n.kill, 0);
    EXPECT_EQ(Tweens::TotalActive(), 0);
    // The system keeps working after a reset.
    auto u = Linear(2, 0.25f);
    Frames(2, kFrame);
    EXPECT_EQ(value, 2.0f);
}

}  // namespace
