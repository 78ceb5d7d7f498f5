// Timed routines and delayed calls: when they run, and what ends them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Supplies routines and plain methods that record their progress. Entries with a frame number show
// in which frame a wait ended, not just that it did.
class Runner : public MonoBehaviour {
public:
    std::vector<std::string> log;
    int ticks = 0;
    bool flag = false;

    Routine Waits() {
        log.push_back("begin@" + std::to_string(Time::frameCount()));
        co_await NextFrame{};
        log.push_back("next@" + std::to_string(Time::frameCount()));
        co_await WaitForSeconds(0.5f);
        log.push_back("half@" + std::to_string(Time::frameCount()));
        // The condition reads this component's `flag`, so a test decides from outside when the
        // routine goes on.
        co_await WaitUntil([this] { return flag; });
        log.push_back("flag@" + std::to_string(Time::frameCount()));
    }

    Routine Child() {
        log.push_back("child begin");
        co_await NextFrame{};
        log.push_back("child end");
    }
    Routine Immediate() {
        log.push_back("immediate");
        co_return;
    }
    // Awaits one child that waits a frame and one that ends without waiting; the parent must go on
    // after both.
    Routine Parent() {
        co_await Child();
        log.push_back("after child");
        co_await Immediate();
        log.push_back("after immediate");
    }

    // Ticks before its first wait, so starting it counts 1 and each later frame adds 1.
    Routine Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    }

    Routine Realtime() {
        co_await WaitForSecondsRealtime(0.1f);
        log.push_back("real");
    }

    Routine StopsItself() {
        log.push_back("a");
        // The body still runs on to the next co_await. It is never resumed from there, so the last
        // entry must not appear.
        gameObject()->SetActive(false);  // stops this very routine while it runs
        co_await NextFrame{};
        log.push_back("never");
    }

    // Static, so it can still be read after the component that counted has been freed.
    static inline int pings = 0;
    void Ping() {
        ++pings;
        log.push_back("ping@" + std::to_string(Time::frameCount()));
    }
    void Tick() { ++ticks; }
};

class RoutineTest : public testing_support::EngineTest {};

TEST_F(RoutineTest, WaitsResumeAtTheRightFrames) {
    auto* r = GameObject::Create("A")->AddComponent<Runner>();
    r->StartCoroutine(r->Waits());
    // StartCoroutine runs the body up to its first wait at once, still in frame 0.
    ASSERT_EQ(r->log, (std::vector<std::string>{"begin@0"}));
    Frame();
    EXPECT_EQ(r->log.back(), "next@1");
    // 0.5 s after frame 1 (time 1/60): due at time >= 0.5167, i.e. frame 31.
    Frames(29);
    EXPECT_EQ(r->log.back(), "next@1");
    Frame();
    EXPECT_EQ(r->log.back(), "half@31");
    Frames(5);
    // By frame 36 the flag is still false, so no fourth entry has been added.
    EXPECT_EQ(r->log.size(), 3u);
    r->flag = true;
    Frame();
    // The condition is seen as true in the frame after the flag is set.
    EXPECT_EQ(r->log.back(), "flag@37");
    EXPECT_EQ(Engine::Instance().routineCount(), 0u);
}

TEST_F(RoutineTest, AwaitedChildRunsToItsEndFirst) {
    auto* r = GameObject::Create("A")->AddComponent<Runner>();
    r->StartCoroutine(r->Parent());
    // The child's first part runs inside StartCoroutine too, and the parent stays held at its
    // co_await.
    EXPECT_EQ(r->log, (std::vector<std::string>{"child begin"}));
    Frames(2);
    EXPECT_EQ(r->log,
              (std::vector<std::string>{"child begin", "child end", "after child", "immediate", "after immediate"}));
}

TEST_F(RoutineTest, TimeScaleStopsGameTimeWaitsButNotRealtimeOnes) {
    auto* r = GameObject::Create("A")->AddComponent<Runner>();
    Time::set_timeScale(0);
    r->StartCoroutine(r->Waits());
    r->StartCoroutine(r->Realtime());
    Frames(60);
    Time::set_timeScale(1);
    // With scale 0 frames still pass, so NextFrame ends, but the 0.5 s game-time wait never does.
    // The 0.1 s realtime wait ends within the 60 frames, which are one real second.
    EXPECT_EQ(r->log, (std::vector<std::string>{"begin@0", "next@1", "real"}));
}

TEST_F(RoutineTest, WhatStopsARoutine) {
    struct Case {
        const char* what;
        std::function<void(Runner*, Coroutine)> stop;
        bool stops;
    };
    Case cases[] = {
        {"StopCoroutine", [](Runner* r, Coroutine c) { r->StopCoroutine(c); }, true},
        {"StopAllCoroutines", [](Runner* r, Coroutine) { r->StopAllCoroutines(); }, true},
        {"deactivating the object", [](Runner* r, Coroutine) { r->gameObject()->SetActive(false); }, true},
        {"deactivating a parent",
         [](Runner* r, Coroutine) { r->transform()->parent()->gameObject()->SetActive(false); }, true},
        {"destroying the object", [](Runner* r, Coroutine) { Object::Destroy(r->gameObject()); }, true},
        {"disabling the component only", [](Runner* r, Coroutine) { r->set_enabled(false); }, false},
    };
    for (auto& c : cases) {
        // Clears routines left by the previous case, which would otherwise spoil the count of 0
        // below.
        Engine::Instance().Reset();
        GameObject* parent = GameObject::Create("P");
        auto* r = GameObject::Create("A", parent->transform())->AddComponent<Runner>();
        Coroutine co = r->StartCoroutine(r->Forever());
        Frames(2);
        c.stop(r, co);
        // Read before the next frame: in the destroy case the runner is freed when that frame
        // ends, so the stopping cases check the engine's count and not `r`.
        int before = r->ticks;
        Frames(3);
        if (c.stops) {
            EXPECT_EQ(Engine::Instance().routineCount(), 0u) << c.what;
        } else {
            // Disabling the component does not stop its routines: three more frames, three more
            // ticks.
            EXPECT_EQ(r->ticks, before + 3) << c.what;
        }
    }
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectEndsSafely) {
    auto* r = GameObject::Create("A")->AddComponent<Runner>();
    r->StartCoroutine(r->StopsItself());
    Frames(3);
    EXPECT_EQ(r->log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(Engine::Instance().routineCount(), 0u);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Runner>();
    go->SetActive(false);
    EXPECT_FALSE(r->StartCoroutine(r->Forever()));
    // Forever ticks before its first wait, so 0 shows that the body was never entered.
    EXPECT_EQ(r->ticks, 0);
}

class InvokeTest : public testing_support::EngineTest {};

TEST_F(InvokeTest, DelayedCallsRunOnGameTimeAndSurviveDeactivation) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Runner>();
    r->Invoke(&Runner::Ping, 1.0f);
    EXPECT_TRUE(r->IsInvoking(&Runner::Ping));
    EXPECT_FALSE(r->IsInvoking(&Runner::Tick));
    // Unlike a routine, a pending Invoke outlives deactivation of its object. 59 frames are 0.983
    // s; the call comes in frame 60.
    go->SetActive(false);
    Frames(59);
    EXPECT_TRUE(r->log.empty());
    Frame();
    EXPECT_EQ(r->log, (std::vector<std::string>{"ping@60"}));
    // Without an argument IsInvoking asks about any pending call; a one-time call is gone once it
    // has run.
    EXPECT_FALSE(r->IsInvoking());
}

TEST_F(InvokeTest, RepeatingCancelledAndEndingWithTheComponent) {
    auto* r = GameObject::Create("A")->AddComponent<Runner>();
    r->InvokeRepeating(&Runner::Tick, 0.1f, 0.1f);
    r->Invoke(&Runner::Ping, 0.5f);
    Frames(31);  // 0.517 s: ticks at 0.1 .. 0.5
    // First call at 0.1 s, then one every 0.1 s: five by 0.517 s.
    EXPECT_EQ(r->ticks, 5);
    EXPECT_EQ(r->log.size(), 1u);
    // Cancels by method. Had it failed, the next 30 frames would add about five ticks.
    r->CancelInvoke(&Runner::Tick);
    Frames(30);
    EXPECT_EQ(r->ticks, 5);

    auto* other = GameObject::Create("B")->AddComponent<Runner>();
    other->Invoke(&Runner::Ping, 0.1f);
    // The static count is compared because `other` is freed within the frames below and must not
    // be read afterwards.
    int pingsBefore = Runner::pings;
    Object::Destroy(other);
    Frames(30);  // nothing may call into the destroyed component
    EXPECT_EQ(Runner::pings, pingsBefore);
}

}  // namespace
