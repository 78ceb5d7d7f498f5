#pragma once
// A process-wide bus per event enumeration (and per argument type). Subscriptions belong to a
// component: once it is destroyed they are skipped, and they are purged after the next scene
// unload. Main thread only.
//
//   EventManager<DataEvent>::AddListener(DataEvent::Refresh, this, [this](Component*) { Redraw(); });
//   EventManager<DataEvent>::PostNotification(DataEvent::Refresh, nullptr);
//   EventManager<GameSceneEvent, bool>::PostNotification(GameSceneEvent::GameResume, this, false);

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneManager.h"
#include "game/events/GameEvents.h"

namespace game {

namespace detail {
template <class TArg> struct EventAction { using type = std::function<void(engine::Component* sender, TArg param)>; };
template <> struct EventAction<void> { using type = std::function<void(engine::Component* sender)>; };
}  // namespace detail

template <class TEvent, class TArg = void> class EventManager {
public:
    using Action = typename detail::EventAction<TArg>::type;

    /// One subscription: the owning component (compared by identity; null once destroyed) and
    /// the callback, which receives the sender.
    struct ListenerInfo {
        engine::Ref<engine::Component> owner;
        const engine::Component* ownerIdentity = nullptr;
        Action action;

        bool dead() const { return !owner; }
    };
    using List = std::vector<ListenerInfo>;
    using ListenerMap = std::map<TEvent, std::shared_ptr<List>>;

    /// Appends (owner, callback) to the event's list, creating it on the first subscription.
    /// No duplicate check: the same pair twice is called twice.
    static void AddListener(TEvent eventName, engine::Component* owner, Action callback) {
        auto& map = instance().listeners;
        auto& list = map[eventName];
        if (!list) list = std::make_shared<List>();
        list->push_back(ListenerInfo{engine::Ref<engine::Component>(owner), owner, std::move(callback)});
    }

    /// Removes every entry of `owner` from the lists of all events of this bus.
    static void RemoveListener(const engine::Component* owner) {
        for (auto& [event, list] : instance().listeners) EraseOwner(*list, owner);
    }

    /// Removes the entries of `owner` from one event's list (it matches on the owner, not the
    /// callback). An event without a list is left alone.
    static void RemoveCallback(TEvent eventName, const engine::Component* owner) {
        auto& map = instance().listeners;
        auto it = map.find(eventName);
        if (it != map.end()) EraseOwner(*it->second, owner);
    }

    /// Drops entries whose owner is null or destroyed; events left without entries disappear.
    static void RemoveRedundancies() {
        ListenerMap next;
        for (auto& [event, list] : instance().listeners) {
            std::erase_if(*list, [](const ListenerInfo& l) { return l.dead(); });
            if (!list->empty()) next.emplace(event, list);
        }
        instance().listeners = std::move(next);
    }

    /// Dispatches to the event's live entries in order of subscription. Entries added by a
    /// callback during the walk are not called by it; dead ones are skipped and left in place.
    /// A callback that throws ends the dispatch and the exception reaches the poster.
    static void PostNotification(TEvent eventName, engine::Component* sender) requires std::is_void_v<TArg> {
        Walk(eventName, [&](const Action& a) { a(sender); });
    }
    template <class A = TArg>
    static void PostNotification(TEvent eventName, engine::Component* sender, A param) requires(!std::is_void_v<TArg>) {
        Walk(eventName, [&](const Action& a) { a(sender, param); });
    }

    /// The listener dictionary itself (read or replace).
    static ListenerMap& Listeners() { return instance().listeners; }
    static void SetListeners(ListenerMap map) { instance().listeners = std::move(map); }

private:
    EventManager() {
        engine::SceneManager::sceneUnloaded().Connect([](engine::Scene*) { RemoveRedundancies(); });
    }

    static EventManager& instance() {
        static EventManager m_instance;
        return m_instance;
    }

    static void EraseOwner(List& list, const engine::Component* owner) {
        std::erase_if(list, [owner](const ListenerInfo& l) { return l.ownerIdentity == owner; });
    }

    template <class F> static void Walk(TEvent eventName, F&& call) {
        auto& map = instance().listeners;
        auto it = map.find(eventName);
        if (it == map.end()) return;
        std::shared_ptr<List> list = it->second;  // stays valid if a callback purges the map
        const size_t count = list->size();
        for (size_t i = 0; i < count && i < list->size(); ++i) {
            const ListenerInfo& entry = (*list)[i];
            if (entry.dead()) continue;
            Action action = entry.action;  // the list may grow (and move) during the call
            call(action);
        }
    }

    ListenerMap listeners;
};

}  // namespace game
