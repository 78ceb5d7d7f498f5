#include "game/toolkit/tools/Loom.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace game {
namespace {

// Static initialisation runs on the thread that runs main(): the engine's main thread.
const std::thread::id kMainThread = std::this_thread::get_id();

bool onMainThread() { return std::this_thread::get_id() == kMainThread; }

// The game time of the dispatcher's last Update, for delayed actions queued from other threads (the
// engine's clock is written by the main thread without a lock).
std::atomic<float> gPublishedTime{0.0f};

float gameTimeNow() { return onMainThread() ? engine::Time::time() : gPublishedTime.load(); }

// Worker threads that live for the process; a new one starts when a task finds none idle.
class WorkerPool {
public:
    void Post(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        if (idle_ > 0) {
            --idle_;  // that worker is spoken for
            tasks_.push_back(std::move(task));
            wake_.notify_one();
            return;
        }
        tasks_.push_back(std::move(task));
        try {
            std::thread([this] { Work(); }).detach();
        } catch (const std::system_error& e) {
            // No thread to be had: the caller's thread runs the task rather than leaving it stranded.
            std::function<void()> mine = std::move(tasks_.back());
            tasks_.pop_back();
            lock.unlock();
            engine::Debug::LogError(std::string("Loom: no pool thread (") + e.what() + "); running the action here");
            mine();
        }
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !tasks_.empty(); });
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    int idle_ = 0;
};

WorkerPool& pool() {
    static WorkerPool* p = new WorkerPool;  // never destroyed: its threads outlive static destruction
    return *p;
}

}  // namespace

void Loom::Initialize() {
    if (initialized.load() || !engine::Application::isPlaying()) return;
    if (!onMainThread()) return;  // scene objects are made on the main thread only
    initialized.store(true);
    engine::GameObject* go = engine::GameObject::Create("Loom");
    engine::Object::DontDestroyOnLoad(go);
    gPublishedTime.store(engine::Time::time());
    Loom* loom = go->AddComponent<Loom>();
    std::lock_guard lock(currentLock_);
    _current = loom;
}

Loom* Loom::Current() {
    Initialize();
    std::lock_guard lock(currentLock_);
    return _current.get();
}

void Loom::QueueOnMainThread(std::function<void()> action) { QueueOnMainThread(std::move(action), 0.0f); }

void Loom::QueueOnMainThread(std::function<void()> action, float time) {
    Initialize();
    std::lock_guard lock(currentLock_);
    Loom* current = _current.get();
    if (!current) return;  // no live dispatcher: dropped
    if (time != 0.0f) {
        std::lock_guard listLock(current->delayedLock_);
        current->_delayed.push_back(DelayedQueueItem{gameTimeNow() + time, std::move(action)});
    } else {
        std::lock_guard listLock(current->actionsLock_);
        current->_actions.push_back(std::move(action));
    }
}

void Loom::RunAsync(std::function<void()> action) {
    Initialize();
    while (numThreads.load() >= maxThreads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    numThreads.fetch_add(1);
    pool().Post([action = std::move(action)] { RunAction(action); });
}

void Loom::RunAction(const std::function<void()>& action) {
    try {
        if (action) action();
    } catch (...) {
    }
    numThreads.fetch_sub(1);
}

void Loom::runIsolated(const std::function<void()>& action) {
    // One failing action must not cost the others of the frame, which are already off the queue.
    try {
        if (action) action();
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Loom: a queued action threw: ") + e.what());
    } catch (...) {
        engine::Debug::LogError("Loom: a queued action threw");
    }
}

void Loom::Update() {
    const float now = engine::Time::time();
    gPublishedTime.store(now);

    {
        std::lock_guard lock(actionsLock_);
        _currentActions.clear();
        _currentActions.swap(_actions);
    }
    for (const auto& action : _currentActions) runIsolated(action);
    _currentActions.clear();

    {
        std::lock_guard lock(delayedLock_);
        _currentDelayed.clear();
        std::vector<DelayedQueueItem> waiting;
        for (DelayedQueueItem& item : _delayed) {
            if (item.time <= now) {
                _currentDelayed.push_back(std::move(item));
            } else {
                waiting.push_back(std::move(item));
            }
        }
        _delayed.swap(waiting);
    }
    for (const auto& item : _currentDelayed) runIsolated(item.action);
    _currentDelayed.clear();
}

void Loom::stopBeingCurrent() {
    std::lock_guard lock(currentLock_);
    if (_current.get() == this) _current.reset();
}

void Loom::OnDisable() { stopBeingCurrent(); }

void Loom::OnDestroy() { stopBeingCurrent(); }

}  // namespace game
