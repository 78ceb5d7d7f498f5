#pragma once
// The main-thread dispatcher. Any thread hands it actions; its component, on a persistent object named
// "Loom", runs them on the main thread at its next Update, or once a delay of game time has passed.
// RunAsync runs an action on a pool thread, with a cap on how many run at once.
//
// Initialize (or Current) must first run on the main thread while the game is playing; until then,
// and after the component has been disabled, queued actions are dropped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace game {

class Loom : public engine::MonoBehaviour {
public:
    /// A delayed action and the game time (seconds) at which it falls due.
    struct DelayedQueueItem {
        float time = 0;
        std::function<void()> action;
    };

    /// Cap on actions running at once through RunAsync.
    static inline int32_t maxThreads = 8;
    /// Actions started by RunAsync and not yet finished.
    static inline std::atomic<int32_t> numThreads{0};
    /// Set once Initialize has made the dispatcher; it is never made twice in a process.
    static inline std::atomic<bool> initialized{false};

    /// Makes the dispatcher once, when the game is playing. Main thread only: elsewhere it does nothing.
    static void Initialize();
    /// Initialize, then the dispatcher (null when there is none). Main thread; transient, do not store.
    static Loom* Current();

    /// Runs `action` on the main thread at the dispatcher's next Update. Any thread.
    static void QueueOnMainThread(std::function<void()> action);
    /// The same once `time` seconds of game time have passed (0: next Update). Any thread.
    static void QueueOnMainThread(std::function<void()> action, float time);
    /// Runs `action` on a pool thread once fewer than maxThreads such actions run (waits 1 ms at a
    /// time until then). What the action throws is discarded.
    static void RunAsync(std::function<void()> action);

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static void RunAction(const std::function<void()>& action);
    void runIsolated(const std::function<void()>& action);
    void stopBeingCurrent();

    std::mutex actionsLock_;
    std::vector<std::function<void()>> _actions;
    std::mutex delayedLock_;
    std::vector<DelayedQueueItem> _delayed;
    std::vector<DelayedQueueItem> _currentDelayed;
    std::vector<std::function<void()>> _currentActions;

    // Other threads reach the dispatcher only under this lock, and the component leaves it (on
    // disable or destroy) under the same lock, so no thread touches a dispatcher that is going away.
    static inline std::mutex currentLock_;
    static inline engine::Ref<Loom> _current;
};

}  // namespace game
