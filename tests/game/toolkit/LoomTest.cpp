// The main-thread dispatcher: actions from many threads run once each, in order, on the main thread;
// delayed ones wait for game time; a failing action does not stop the others; nothing runs once the
// component is disabled; RunAsync keeps to its cap.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "game/toolkit/tools/Loom.h"
#include "support/EngineTest.h"

using game::Loom;

namespace {

// Runs each test with the application in play mode and the dispatcher's made-already flag cleared,
// and collects error lines of the log. The flag, play mode and time scale are process-wide, so
// TearDown puts them back for the next test.
class LoomTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        wasPlaying = engine::Application::isPlaying();
        engine::Application::SetPlaying(true);
        Loom::initialized = false;  // a fresh process as far as the dispatcher knows
        logId = engine::Debug::AddListener([this](bool isError, std::string_view line) {
            if (isError) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to go before the errors vector does.
        engine::Debug::RemoveListener(logId);
        engine::Application::SetPlaying(wasPlaying);
        // One test sets the scale to 0. Resetting it here also covers a test that an ASSERT ended
        // early.
        engine::Time::set_timeScale(1);
        EngineTest::TearDown();
        Loom::initialized = false;
    }

    bool wasPlaying = false;
    int logId = 0;
    std::vector<std::string> errors;
    // Taken when the fixture is built, on the same thread that later runs the test body and its
    // frames.
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(LoomTest, CurrentMakesOnePersistentDispatcherOnlyWhileTheGameIsPlaying) {
    engine::Application::SetPlaying(false);
    EXPECT_EQ(Loom::Current(), nullptr);
    EXPECT_FALSE(Loom::initialized);

    engine::Application::SetPlaying(true);
    // Joined at once, so the flag is read only after the attempt has finished.
    std::thread([] { Loom::Initialize(); }).join();  // never made off the main thread
    EXPECT_FALSE(Loom::initialized);

    int ran = 0;
    Loom::QueueOnMainThread([&] { ++ran; });  // makes it through Current
    Loom* loom = Loom::Current();
    ASSERT_NE(loom, nullptr);
    EXPECT_EQ(loom->gameObject()->name(), "Loom");
    EXPECT_EQ(loom->gameObject()->scene(), engine::SceneManager::PersistentScene());
    EXPECT_EQ(Loom::Current(), loom);
    Frame();
    EXPECT_EQ(ran, 1);
}

TEST_F(LoomTest, ActionsFromEightThreadsRunOnceEachInOrderOnTheMainThread) {
    // The dispatcher is not made off the main thread, so it must exist before the workers start
    // queuing.
    ASSERT_NE(Loom::Current(), nullptr);
    constexpr int kThreads = 8, kPerThread = 2000;
    std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
    std::atomic<int> offMain{0};
    std::atomic<int> ready{0};
    // Holds the threads back until all eight are up, so that they queue against each other and not
    // one after another.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are copied because the action runs after the loop has moved on; the rest
                // is captured by reference and outlives the frames below.
                Loom::QueueOnMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    seen[t].push_back(i);
                });
            }
        });
    }
    while (ready.load() < kThreads) std::this_thread::yield();
    go = true;
    // Frames run while the threads queue.
    int total = 0, frames = 0;
    // A lost action would keep the total below 16000 for good. The deadline ends the loop then,
    // and the comparison of the sequences reports the loss.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (total < kThreads * kPerThread && std::chrono::steady_clock::now() < deadline) {
        Frame();
        ++frames;
        total = 0;
        for (auto& s : seen) total += static_cast<int>(s.size());
    }
    for (auto& th : threads) th.join();
    Frames(3);  // nothing may run twice

    EXPECT_EQ(offMain.load(), 0);
    std::vector<int> expected(kPerThread);
    for (int i = 0; i < kPerThread; ++i) expected[i] = i;
    // Equality with 0 to 1999 catches a lost, repeated or reordered action of one thread. The
    // order between threads is left open.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
    EXPECT_GT(frames, 1);
}

TEST_F(LoomTest, QueuedActionsRunInTheNextFrameInOrderAndLaterQueuesWait) {
    ASSERT_NE(Loom::Current(), nullptr);
    Frame();
    std::vector<std::string> calls;
    // The join puts "a" in the queue before "b", which makes the expected order certain.
    std::thread([&] { Loom::QueueOnMainThread([&] { calls.push_back("a"); }); }).join();
    Loom::QueueOnMainThread([&] {
        calls.push_back("b");
        // An action queued by a running action waits for the next frame, so one that queues itself
        // again cannot hold a frame forever.
        Loom::QueueOnMainThread([&] { calls.push_back("queued while running"); });
    });
    EXPECT_TRUE(calls.empty());
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "queued while running"}));
    Frames(2);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(LoomTest, OneFailingActionDoesNotStopTheOthersOfItsFrame) {
    ASSERT_NE(Loom::Current(), nullptr);
    std::vector<int> ran;
    Loom::QueueOnMainThread([&] { ran.push_back(1); });
    Loom::QueueOnMainThread([] { throw std::runtime_error("grant failed"); });
    // Not derived from std::exception, so a handler for that type alone would let it through.
    Loom::QueueOnMainThread([] { throw 42; });
    Loom::QueueOnMainThread([&] { ran.push_back(4); });
    Loom::QueueOnMainThread([&] { ran.push_back(5); }, 0.01f);
    Loom::QueueOnMainThread([] { throw std::runtime_error("late grant failed"); }, 0.01f);
    Loom::QueueOnMainThread([&] { ran.push_back(7); }, 0.01f);
    Frames(3);
    // The two immediate actions come first, then the delayed ones in queue order, each group
    // stepping over its throwing members.
    EXPECT_EQ(ran, (std::vector<int>{1, 4, 5, 7}));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("grant failed"), std::string::npos);
}

TEST_F(LoomTest, DelayedActionsWaitForGameTime) {
    ASSERT_NE(Loom::Current(), nullptr);
    const float dt = 0.05f;
    int ran = 0;
    // Due after ten frames of 0.05 s. The checks at nine and eleven leave a frame on either side,
    // so float rounding at the boundary cannot decide the result.
    Loom::QueueOnMainThread([&] { ++ran; }, 0.5f);
    Frames(9, dt);  // 0.45 s
    EXPECT_EQ(ran, 0);
    Frames(2, dt);  // 0.55 s
    EXPECT_EQ(ran, 1);
    Frames(20, dt);
    EXPECT_EQ(ran, 1);

    // Paused: game time stops, and so does the wait.
    int paused = 0;
    Loom::QueueOnMainThread([&] { ++paused; }, 0.5f);
    engine::Time::set_timeScale(0);
    // These frames amount to 5 s unscaled, ten times the delay, but add nothing to game time.
    Frames(100, dt);
    EXPECT_EQ(paused, 0);
    engine::Time::set_timeScale(1);
    Frames(11, dt);
    EXPECT_EQ(paused, 1);

    // From another thread the wait starts at the game time of the dispatcher's last frame.
    int fromThread = 0;
    std::thread([&] { Loom::QueueOnMainThread([&] { ++fromThread; }, 0.5f); }).join();
    Frames(9, dt);
    EXPECT_EQ(fromThread, 0);
    Frames(2, dt);
    EXPECT_EQ(fromThread, 1);
}

TEST_F(LoomTest, NothingRunsOnceTheComponentIsDisabled) {
    Loom* loom = Loom::Current();
    ASSERT_NE(loom, nullptr);
    int ran = 0;
    // No frame runs between these two calls and the disabling, so actions already waiting must be
    // dropped as well as later ones.
    Loom::QueueOnMainThread([&] { ++ran; });
    Loom::QueueOnMainThread([&] { ++ran; }, 0.1f);

    loom->set_enabled(false);

    EXPECT_EQ(Loom::Current(), nullptr);
    std::thread([&] { Loom::QueueOnMainThread([&] { ++ran; }); }).join();
    Loom::QueueOnMainThread([&] { ++ran; });
    Frames(30);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(Loom::Current(), nullptr);  // no second dispatcher is made
    // The one root object is the disabled dispatcher's own; a replacement would make it two.
    EXPECT_EQ(engine::SceneManager::PersistentScene()->GetRootGameObjects().size(), 1u);
}

TEST_F(LoomTest, RunAsyncKeepsToItsCapAndSwallowsFailures) {
    const int32_t savedMax = Loom::maxThreads;
    Loom::maxThreads = 3;
    std::atomic<int> running{0}, peak{0}, done{0};
    for (int i = 0; i < 12; ++i) {
        Loom::RunAsync([&, i] {
            int now = ++running;
            int seen = peak.load();
            // Raises the peak to the highest count seen. A failed exchange reloads seen: with now
            // 2 and another thread having just stored 3, 2 > 3 is false and the loop ends.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            // Lowered before the throw below, so a failing job does not stay counted as running.
            --running;
            ++done;
            if (i % 4 == 0) throw std::runtime_error("discarded");
        });
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // done rises inside the job, before its thread has given up its slot, so the wait also needs
    // numThreads back at 0.
    while ((done.load() < 12 || Loom::numThreads.load() != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Loom::maxThreads = savedMax;

    EXPECT_EQ(done.load(), 12);
    EXPECT_EQ(Loom::numThreads.load(), 0);
    EXPECT_LE(peak.load(), 3);  // one caller: the cap holds exactly
    // Unlike a throwing action on the main thread, a throwing job leaves no error line; jobs 0, 4
    // and 8 threw.
    EXPECT_TRUE(errors.empty());
}

}  // namespace
