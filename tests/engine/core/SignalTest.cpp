// Signal callbacks: plain ones last until disconnected; owned ones end with their owner, also in
// the middle of an Emit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Signal.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// An empty component: the tests need only its lifetime, as the owner handed to Connect.
class Listener : public MonoBehaviour {};

class SignalTest : public testing_support::EngineTest {
protected:
    Signal<int> signal;
    std::vector<std::string> log;

    // Each call makes a new object with its own Listener, so one owner can be destroyed while
    // another lives on. The returned component, not the object, is what owns a callback.
    Listener* MakeOwner(const char* name) { return GameObject::Create(name)->AddComponent<Listener>(); }
};

using Log = std::vector<std::string>;

TEST_F(SignalTest, PlainAndOwnedCallbacksRunInConnectOrderUntilDisconnected) {
    Listener* owner = MakeOwner("A");
    signal.Connect([&](int v) { log.push_back("plain " + std::to_string(v)); });
    // Connect returns an id, and that id is what Disconnect takes further down.
    int owned = signal.Connect(owner, [&](int v) { log.push_back("owned " + std::to_string(v)); });
    EXPECT_EQ(signal.size(), 2u);
    signal.Emit(1);
    EXPECT_EQ(log, (Log{"plain 1", "owned 1"}));

    signal.Disconnect(owned);
    log.clear();
    signal.Emit(2);
    EXPECT_EQ(log, (Log{"plain 2"}));
    EXPECT_EQ(signal.size(), 1u);
}

TEST_F(SignalTest, AnOwnedCallbackEndsWithItsOwnerAndReleasesWhatItCaptured) {
    Listener* owner = MakeOwner("A");
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    // The lambda copies the shared_ptr. After the reset below, that copy is the only strong
    // reference, so `watch` expires exactly when the signal lets go of the callback.
    signal.Connect(owner, [&, captured](int) { log.push_back("owned " + std::to_string(*captured)); });
    captured.reset();
    signal.Emit(0);
    EXPECT_EQ(log, (Log{"owned 7"}));

    // Destroying the component (not only its object) is enough; the memory is still there until
    // the end of the frame, so a call now would not crash but would be wrong.
    Object::Destroy(owner);
    EXPECT_EQ(signal.size(), 0u);
    log.clear();
    signal.Emit(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(watch.expired()) << "the ended callback is dropped, with its captures";
    // Running the frame to its end passes the point where the component's memory goes; the Emit
    // after it must still find nothing to call.
    Frame();
    signal.Emit(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(SignalTest, DestroyedOrDisconnectedDuringEmitIsNotCalledLaterInThatEmit) {
    Listener* first = MakeOwner("First");
    Listener* second = MakeOwner("Second");
    // Captured by reference because the id exists only once the third callback is connected, after
    // the first lambda is written.
    int third = 0;
    signal.Connect(first, [&](int v) {
        log.push_back("first");
        if (v == 1) {
            Object::Destroy(second);
            signal.Disconnect(third);
        }
    });
    signal.Connect(second, [&](int) { log.push_back("second"); });
    third = signal.Connect([&](int) { log.push_back("third"); });
    signal.Connect([&](int) { log.push_back("fourth"); });

    signal.Emit(1);
    // "second" lost its owner and "third" its connection while "first" was still running, so the
    // same Emit must skip both yet go on to "fourth".
    EXPECT_EQ(log, (Log{"first", "fourth"}));
    log.clear();
    signal.Emit(2);
    EXPECT_EQ(log, (Log{"first", "fourth"}));
}

TEST_F(SignalTest, AnOwnedCallbackMayDestroyItsOwnOwnerOrDisconnectItself) {
    Listener* owner = MakeOwner("A");
    // Also captured by reference: the id is assigned after the lambda that uses it has been built.
    int self = 0;
    signal.Connect(owner, [&](int) {
        log.push_back("destroys its owner");
        Object::Destroy(owner->gameObject());
    });
    self = signal.Connect([&](int) {
        log.push_back("disconnects itself");
        signal.Disconnect(self);
    });
    signal.Connect([&](int) { log.push_back("stays"); });
    signal.Emit(1);
    signal.Emit(2);
    // Emit(1) logs all three, since ending a callback from within itself must not cut the round
    // short; Emit(2) finds only "stays", which makes four entries and a size of 1.
    EXPECT_EQ(log, (Log{"destroys its owner", "disconnects itself", "stays", "stays"}));
    EXPECT_EQ(signal.size(), 1u);
}

TEST_F(SignalTest, ACallbackConnectedDuringEmitWaitsForTheNextOne) {
    Listener* owner = MakeOwner("A");
    signal.Connect([&](int v) {
        log.push_back("outer " + std::to_string(v));
        // The test on v keeps the second Emit from adding another copy. Had the new callback
        // joined the running round, the log would also hold "added 1".
        if (v == 1) signal.Connect(owner, [&](int w) { log.push_back("added " + std::to_string(w)); });
    });
    signal.Emit(1);
    signal.Emit(2);
    EXPECT_EQ(log, (Log{"outer 1", "outer 2", "added 2"}));
}

}  // namespace
