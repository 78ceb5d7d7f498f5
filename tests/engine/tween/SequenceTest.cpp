// Sequences: timeline placement, callbacks, loops, ownership of nested tweens.

#include "engine/tween/Sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// An eighth of a second is exact in binary, so sums of frames carry no rounding: 8 frames are
// exactly 1 second, and tests can name the frame in which something falls due.
constexpr float kFrame = 0.125f;

class SequenceTest : public testing_support::EngineTest {
protected:
    // The tween keeps a reference to v, so v must outlive it; the tests pass the fixture's x, y
    // and z. With linear easing the value expected at a given time is a plain proportion.
    TweenPtr Move(float& v, float end, float duration) {
        return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, duration)->SetEase(Ease::Linear);
    }
    // Callbacks store this number, so a test can check the frame they ran in and not merely that
    // they ran.
    static int Now() { return static_cast<int>(Time::frameCount()); }

    float x = 0, y = 0, z = 0;
};

TEST_F(SequenceTest, AppendJoinIntervalAndCallbacksKeepTheirTimes) {
    int early = 0, late = 0, done = 0;
    auto s = Tweens::Sequence();
    s->Append(Move(x, 1, 0.5f))
        ->Join(Move(y, 1, 1))
        ->AppendInterval(0.25f)
        ->AppendCallback([&] { late = Now(); })
        ->Append(Move(x, 3, 0.5f))
        ->InsertCallback(0.25f, [&] { early = Now(); })
        ->OnComplete([&] { done = Now(); });
    // Join starts y together with x at 0, so the block ends with the longer tween at 1 s. The
    // interval runs to 1.25 s, where the callback sits, and the last tween ends at 1.75 s.
    EXPECT_FLOAT_EQ(s->Duration(), 1.75f);
    Frames(2, kFrame);  // 0.25 s
    EXPECT_EQ(early, 2);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    Frames(6, kFrame);  // 1 s: the join ends, the interval begins
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(late, 0);
    Frames(2, kFrame);
    // 1.25 s divided by 0.125 s is frame 10.
    EXPECT_EQ(late, 10);
    EXPECT_EQ(x, 1.0f) << "the last tween starts from where the first left x";
    Frames(2, kFrame);
    // At 1.5 s the last tween is halfway from 1 to 3.
    EXPECT_FLOAT_EQ(x, 2.0f);
    Frames(2, kFrame);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(done, 14);
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, InsertAndPrependPlaceItemsOnTheTimeline) {
    std::vector<std::string> order;
    auto s = Tweens::Sequence();
    // Prepending shifts what is already placed. Y takes 0 to 0.5 s and pushes x to 0.5 to 1; z is
    // inserted at 0.25; then the prepended interval moves them all by 0.25. The result is y at
    // 0.25 to 0.75, z at 0.5 to 1 and x at 0.75 to 1.25.
    s->Append(Move(x, 1, 0.5f))
        ->Prepend(Move(y, 1, 0.5f))  // y first, x after it
        ->Insert(0.25f, Move(z, 1, 0.5f))
        ->PrependInterval(0.25f)
        ->PrependCallback([&] { order.push_back("first"); })
        ->AppendCallback([&] { order.push_back("last"); });
    EXPECT_FLOAT_EQ(s->Duration(), 1.25f);
    Frames(2, kFrame);  // 0.25 s: only the interval has passed
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    // Y starts exactly at 0.25 s, so it has not moved yet.
    EXPECT_EQ(x + y + z, 0.0f);
    Frames(4, kFrame);  // 0.75 s
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(z, 0.5f);
    Frames(4, kFrame);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(z, 1.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "last"}));
}

TEST_F(SequenceTest, BigFramePlaysEverythingInTimelineOrderOncePerLoop) {
    std::vector<std::string> events;
    // The returned callback keeps its own copy of the text, as it runs after log has returned.
    auto log = [&](std::string e) { return [&events, e] { events.push_back(e); }; };
    auto a = Move(x, 1, 0.2f);
    a->OnComplete([&] { events.push_back("A done at " + std::to_string(x)); });
    auto b = Move(x, 5, 0.2f);
    b->OnStart([&] { events.push_back("B starts at " + std::to_string(x)); })->OnComplete(log("B done"));
    auto s = Tweens::Sequence();
    s->Append(a)
        ->AppendCallback(log("c1"))
        ->Append(b)
        ->InsertCallback(0.1f, log("c0"))
        ->AppendCallback(log("c2"))
        ->SetLoops(2)
        ->SetUpdate(true)
        ->OnStepComplete(log("loop"))
        ->OnComplete(log("done"));
    // One loop lasts 0.4 s, so this single frame covers both loops and must still fire their
    // events in timeline order.
    Frame(1.0f);
    const std::vector<std::string> loop = {"c0",  "A done at 1.000000", "c1", "B starts at 1.000000", "B done", "c2",
                                           "loop"};
    std::vector<std::string> expected = loop;
    expected.insert(expected.end(), loop.begin(), loop.end());
    // The first seven entries are loop one, so the search begins at index 7 and removes the start
    // of B from the second loop only.
    expected.erase(std::find(expected.begin() + 7, expected.end(), "B starts at 1.000000"));  // a start is once
    expected.push_back("done");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(x, 5.0f);
}

TEST_F(SequenceTest, RestartLoopsRewindAndFireCallbacksOncePerLoopWithoutDrift) {
    int calls = 0;
    auto s = Tweens::Sequence();
    s->AppendCallback([&] { ++calls; })->AppendInterval(0.25f)->Append(Move(x, 1, 0.25f))->SetLoops(-1);
    Frame(1.0f / 60);
    EXPECT_EQ(calls, 1);
    Frames(28, 1.0f / 60);
    // A loop is 0.5 s: callback, 0.25 s of waiting, then 0.25 s of movement. After 29 frames, at
    // about 0.483 s, x has moved for 0.233 s, and times 4 that is about 0.933.
    EXPECT_NEAR(x, (29.0f / 60 - 0.25f) * 4, 1e-4f);
    Frames(5981, 1.0f / 60);  // just past 100 s: loop 200 has begun, its tween not yet
    // 6010 frames are about 100.17 s. Loops 0 to 200 have begun, which makes 201 calls, and the
    // tween of loop 200 waits until 100.25 s.
    EXPECT_EQ(calls, 201);
    EXPECT_EQ(x, 0.0f) << "each loop starts from the rewound values";
    Frames(12, 1.0f / 60);
    // 6022 frames are about 100.367 s, 0.117 s into the tween, so x is about 0.467. Error added up
    // over 200 loops would show here.
    EXPECT_NEAR(x, (6022.0f / 60 - 100.25f) * 4, 1e-3f);
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    std::vector<int> at;
    auto s = Tweens::Sequence();
    s->Append(Move(x, 1, 1))->InsertCallback(0.5f, [&] { at.push_back(Now()); })->SetLoops(2, LoopType::Yoyo);
    Frames(10, kFrame);
    // At 1.25 s the second loop has run back for 0.25 s, from 1 to 0.75.
    EXPECT_FLOAT_EQ(x, 0.75f);
    Frames(6, kFrame);
    EXPECT_EQ(x, 0.0f);
    // The callback at 0.5 s is passed going forward in frame 4, and going back at 1.5 s in frame
    // 12.
    EXPECT_EQ(at, (std::vector<int>{4, 12}));
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTest, NestedTweensMoveOnlyWithTheirSequence) {
    auto inner = Move(x, 1, 0.5f);
    auto s = Tweens::Sequence();
    s->AppendInterval(1)->Append(inner);
    EXPECT_TRUE(inner->IsNested());
    // Only the sequence counts as playing, not the tween inside it.
    EXPECT_EQ(Tweens::TotalPlaying(), 1);
    Frames(8, kFrame);
    EXPECT_EQ(x, 0.0f) << "a nested tween waits for its place on the timeline";
    s->Pause();
    // Play on a nested tween must not set it moving while its sequence is paused.
    inner->Play();
    Frames(4, kFrame);
    EXPECT_EQ(x, 0.0f);
    s->Play();
    Frames(2, kFrame);
    EXPECT_FLOAT_EQ(x, 0.5f);
    Frames(2, kFrame);
    EXPECT_EQ(x, 1.0f);
    EXPECT_FALSE(s->IsActive());
    EXPECT_FALSE(inner->IsActive());

    // A sequence inside a sequence.
    x = 0;
    auto child = Tweens::Sequence();
    child->Append(Move(x, 1, 0.25f))->Append(Move(x, 2, 0.25f));
    auto outer = Tweens::Sequence();
    outer->AppendInterval(0.25f)->Append(child)->Append(Move(y, 1, 0.25f));
    // At 0.5 s the outer interval has used 0.25 s, so the child is 0.25 s in and has just ended
    // its first tween.
    Frames(4, kFrame);
    EXPECT_FLOAT_EQ(x, 1.0f);
    Frames(2, kFrame);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 0.0f);
    Frame(kFrame);
    EXPECT_FLOAT_EQ(y, 0.5f);
    Frame(kFrame);
    EXPECT_EQ(y, 1.0f);
    EXPECT_FALSE(outer->IsActive());
}

TEST_F(SequenceTest, KillStopsNestedTweensAndKillWithCompletePlaysTheRestAtOnce) {
    std::vector<std::string> events;
    auto s = Tweens::Sequence();
    s->Append(Move(x, 1, 1))
        ->AppendCallback([&] { events.push_back("middle"); })
        ->Append(Move(y, 1, 0.5f))
        ->OnComplete([&] { events.push_back("complete"); })
        ->OnKill([&] { events.push_back("kill"); });
    Frames(2, kFrame);
    auto stopped = Tweens::Sequence();
    stopped->Append(Move(z, 1, 0.5f));
    Frames(2, kFrame);
    stopped->Kill();
    Frames(2, kFrame);
    // The second sequence started two frames later and was killed after 0.25 s, so z stays halfway
    // while x goes on to 0.75.
    EXPECT_FLOAT_EQ(z, 0.5f);
    EXPECT_FLOAT_EQ(x, 0.75f);
    EXPECT_TRUE(events.empty());

    // Killing with completion plays what is left before ending: the callback between the tweens,
    // then OnComplete, then OnKill.
    s->Kill(true);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"middle", "complete", "kill"}));
}

TEST_F(SequenceTest, TakesTheTargetOfItsFirstTween) {
    GameObject* go = GameObject::Create("cloud");
    int calls = 0;
    auto s = Tweens::Sequence();
    s->Append(DOLocalMoveY(go->transform(), 1, 2))
        ->Append(DOLocalMoveY(go->transform(), 0, 2))
        ->AppendCallback([&] { ++calls; })
        ->SetLoops(-1);
    EXPECT_EQ(s->target(), go->transform());
    EXPECT_TRUE(Tweens::IsTweening(go->transform()));
    Frames(4, kFrame);
    Object::Destroy(go);
    // 40 frames are 5 s, longer than one 4 s loop, so a sequence that had survived its target
    // would have run the callback.
    Frames(40, kFrame);
    EXPECT_FALSE(s->IsActive());
    EXPECT_EQ(calls, 0);

    GameObject* other = GameObject::Create("other");
    auto t = Tweens::Sequence();
    t->Append(DOMoveX(other->transform(), 1, 1));
    // The count is 1 because the sequence is what gets killed; its nested tween is not counted
    // separately.
    EXPECT_EQ(Tweens::Kill(other->transform()), 1);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(SequenceTest, RefusesChangesOnceStartedAndBadNesting) {
    std::vector<std::string> errors;
    int id = Debug::AddListener([&](bool isError, std::string_view m) {
        if (isError) errors.emplace_back(m);
    });
    // Given a frame of its own first, so it is already playing when the sequence is asked to take
    // it.
    auto running = Move(z, 1, 1);
    Frame(kFrame);
    auto s = Tweens::Sequence();
    s->Append(Move(x, 1, 0.5f));
    s->Append(running);  // already playing on its own
    s->Append(s);        // itself
    auto forever = Move(y, 1, 0.25f)->SetLoops(-1);
    s->Append(forever);  // plays once inside
    EXPECT_EQ(errors.size(), 3u);
    // 0.5 s for x plus 0.25 s for one pass of the endless tween. The refused tween and the
    // sequence itself add nothing.
    EXPECT_FLOAT_EQ(s->Duration(), 0.75f);
    // This frame starts the sequence; from here on a change is refused with an error and the
    // duration stays as it was.
    Frame(kFrame);
    s->AppendInterval(5);
    EXPECT_EQ(errors.size(), 4u);
    // The listener refers to the local errors vector, so it is removed before the test ends.
    Debug::RemoveListener(id);
    EXPECT_FLOAT_EQ(s->Duration(), 0.75f);
    EXPECT_TRUE(running->IsPlaying()) << "a refused tween goes on by itself";
    Frames(6, kFrame);
    EXPECT_EQ(y, 1.0f);
    EXPECT_FALSE(s->IsActive());
}

}  // namespace
