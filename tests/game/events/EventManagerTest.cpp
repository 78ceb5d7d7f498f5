// The event bus: order, duplicates, dead owners skipped then purged on scene unload, separate buses.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/events/EventManager.h"
#include "support/EngineTest.h"

using namespace engine;
using game::DataEvent;
using game::EventManager;
using game::GameSceneEvent;
using game::MainSceneEvent;

namespace {

// Exercises a static event bus: AddListener files a callback with its owner under an event,
// PostNotification calls the callbacks in the order they were added, and removal goes by owner.
// Each event type has its own map of lists, which outlives a single test. Owners are components on
// real game objects, because the bus looks at whether the owner is still alive before it calls,
// and the unloading of a scene drops the entries of dead ones.
class Listener : public MonoBehaviour {};

class EventManagerTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Callbacks here capture locals of their test by reference, so a list left from an earlier
        // test would call into variables that are gone.
        EventManager<DataEvent>::SetListeners({});
        EventManager<MainSceneEvent, bool>::SetListeners({});
        EventManager<GameSceneEvent, bool>::SetListeners({});
    }
};

TEST_F(EventManagerTest, CallsInOrderIncludingDuplicatesAndPassesSenderAndParam) {
    auto* a = GameObject::Create("A")->AddComponent<Listener>();
    auto* b = GameObject::Create("B")->AddComponent<Listener>();
    std::vector<std::string> calls;
    auto cb = [&](const char* who) {
        // Takes who by value, since the outer lambda's parameter ends with its call. An entry such
        // as "a:s0" means owner a, a sender present, param false.
        return [&calls, who](Component* sender, bool param) {
            calls.push_back(std::string(who) + (sender ? ":s" : ":-") + (param ? "1" : "0"));
        };
    };
    EventManager<MainSceneEvent, bool>::AddListener(MainSceneEvent::achieveHide, a, cb("a"));
    EventManager<MainSceneEvent, bool>::AddListener(MainSceneEvent::achieveHide, b, cb("b"));
    EventManager<MainSceneEvent, bool>::AddListener(MainSceneEvent::achieveHide, a, cb("a"));
    // The sender b is also a listener and still gets its own post.
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::achieveHide, b, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:s0", "b:s0", "a:s0"}));

    calls.clear();
    EventManager<MainSceneEvent, bool>::PostNotification(MainSceneEvent::GamePlay, nullptr, true);  // no list
    EXPECT_TRUE(calls.empty());
    auto& map = EventManager<MainSceneEvent, bool>::Listeners();
    // Posting must not leave an empty list behind, as indexing the map with operator[] would.
    EXPECT_EQ(map.count(MainSceneEvent::GamePlay), 0u);
}

TEST_F(EventManagerTest, DeadOwnersAreSkippedAtOnceAndPurgedAfterAnUnload) {
    Scene* level = SceneManager::CreateScene("Level");
    // New objects go into the active scene, so each owner gets a scene of its own and unloading
    // Level leaves Living alone.
    SceneManager::SetActiveScene(level);
    auto* dying = GameObject::Create("Dying")->AddComponent<Listener>();
    Scene* other = SceneManager::CreateScene("Other");
    SceneManager::SetActiveScene(other);
    auto* living = GameObject::Create("Living")->AddComponent<Listener>();
    int dyingCalls = 0, livingCalls = 0;
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, dying, [&](Component*) { ++dyingCalls; });
    // Dying is the only owner under RefreshSkin but shares Refresh with Living, so the purge must
    // erase one list and merely shorten the other.
    EventManager<DataEvent>::AddListener(DataEvent::RefreshSkin, dying, [&](Component*) { ++dyingCalls; });
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, living, [&](Component*) { ++livingCalls; });

    Object::Destroy(dying);
    // No frame runs after Destroy, so the owner must count as dead from that call on.
    EventManager<DataEvent>::PostNotification(DataEvent::Refresh, nullptr);
    EXPECT_EQ(dyingCalls, 0);
    EXPECT_EQ(livingCalls, 1);
    EXPECT_EQ(EventManager<DataEvent>::Listeners().at(DataEvent::Refresh)->size(), 2u);  // left in place

    SceneManager::UnloadScene(level);
    auto& listeners = EventManager<DataEvent>::Listeners();
    EXPECT_EQ(listeners.at(DataEvent::Refresh)->size(), 1u);
    EXPECT_EQ(listeners.count(DataEvent::RefreshSkin), 0u);  // emptied list: the event is gone
}

TEST_F(EventManagerTest, BusesAreSeparateEvenForEqualValues) {
    // One owner serves both buses, so neither the owner nor the number 1 can tell the two
    // subscriptions apart, only the event type.
    auto* a = GameObject::Create("A")->AddComponent<Listener>();
    int data = 0, game = 0;
    // DataEvent::Refresh and GameSceneEvent::GamePause are both 1.
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, a, [&](Component*) { ++data; });
    EventManager<GameSceneEvent, bool>::AddListener(GameSceneEvent::GamePause, a, [&](Component*, bool) { ++game; });
    EventManager<GameSceneEvent, bool>::PostNotification(GameSceneEvent::GamePause, nullptr, false);
    EXPECT_EQ(data, 0);
    EXPECT_EQ(game, 1);
}

TEST_F(EventManagerTest, RemovalMatchesTheOwnerAndSubscribingDuringADispatchIsSafe) {
    auto* a = GameObject::Create("A")->AddComponent<Listener>();
    auto* b = GameObject::Create("B")->AddComponent<Listener>();
    int calls = 0;
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, a, [&](Component*) {
        ++calls;
        // A panel that re-subscribes while it refreshes: not called in this walk.
        EventManager<DataEvent>::AddListener(DataEvent::Refresh, a, [&](Component*) { ++calls; });
    });
    EventManager<DataEvent>::AddListener(DataEvent::Refresh, b, [&](Component*) { ++calls; });
    EventManager<DataEvent>::PostNotification(DataEvent::Refresh, nullptr);
    // One call for a and one for b; calling the entry added during the walk would make it 3.
    EXPECT_EQ(calls, 2);

    EventManager<DataEvent>::RemoveCallback(DataEvent::Favorite, a);  // no list: nothing happens
    // Takes out both entries of a, the first one and the one added during the dispatch, which
    // leaves b's single call.
    EventManager<DataEvent>::RemoveCallback(DataEvent::Refresh, a);
    calls = 0;
    EventManager<DataEvent>::PostNotification(DataEvent::Refresh, nullptr);
    EXPECT_EQ(calls, 1);
    // Names no event, unlike RemoveCallback: the owner alone selects what goes.
    EventManager<DataEvent>::RemoveListener(b);
    calls = 0;
    EventManager<DataEvent>::PostNotification(DataEvent::Refresh, nullptr);
    EXPECT_EQ(calls, 0);
}

}  // namespace
