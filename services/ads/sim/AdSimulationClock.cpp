/*
 * Keeps scheduled actions in one list and runs them on a worker thread when the clock reaches
 * their time. Advance moves the time on, takes the due actions out of the list, hands them to
 * workerLoop as a batch and sleeps until the worker reports the batch done. It repeats this until
 * nothing is due, so an action scheduled by another one can still run in the same call. One mutex
 * guards the list, the time and the batch hand-over.
 */
#include "services/ads/sim/AdSimulationClock.h"

#include <algorithm>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"

namespace services {

AdSimulationClock::AdSimulationClock(bool attachToEngine) : attached_(attachToEngine) {
    worker_ = std::thread([this] { workerLoop(); });
    if (attached_) engine::Engine::Instance().AddSubsystem(this, engine::SubsystemOrder::WebRequests);
}

AdSimulationClock::~AdSimulationClock() {
    if (attached_) engine::Engine::Instance().RemoveSubsystem(this);
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void AdSimulationClock::Schedule(float delaySeconds, std::function<void()> action) {
    if (!action) return;
    std::lock_guard<std::mutex> g(lock_);
    // The delay counts from now_, which Advance has already moved to its end. During an Advance
    // from 0 to 2, an action due at 0.5 that schedules another with a delay of 1 puts it at 3, not
    // at 1.5.
    items_.push_back({now_ + std::max(0.0f, delaySeconds), nextSeq_++, std::move(action)});
}

void AdSimulationClock::Advance(float seconds) {
    if (OnCallbackThread()) {
        engine::Debug::LogError("AdSimulationClock: Advance called from its own callback thread");
        return;
    }
    std::unique_lock<std::mutex> g(lock_);
    now_ += std::max(0.0f, seconds);
    for (;;) {
        auto due = std::stable_partition(items_.begin(), items_.end(), [&](const Item& i) { return i.time > now_; });
        if (due == items_.end()) return;
        std::vector<Item> ready(std::make_move_iterator(due), std::make_move_iterator(items_.end()));
        items_.erase(due, items_.end());
        // The partition leaves the due items in the order they were scheduled, so they still need
        // sorting by time; seq settles ties.
        std::sort(ready.begin(), ready.end(),
                  [](const Item& a, const Item& b) { return a.time != b.time ? a.time < b.time : a.seq < b.seq; });
        batch_.clear();
        for (Item& i : ready) batch_.push_back(std::move(i.action));
        batchRunning_ = true;
        wake_.notify_all();
        // Waiting releases lock_, which lets the running actions call Schedule.
        done_.wait(g, [&] { return !batchRunning_ || stopping_; });
        if (stopping_) return;
    }
}

double AdSimulationClock::Now() const {
    std::lock_guard<std::mutex> g(lock_);
    return now_;
}

size_t AdSimulationClock::Pending() const {
    std::lock_guard<std::mutex> g(lock_);
    return items_.size();
}

void AdSimulationClock::Pump() { Advance(engine::Time::unscaledDeltaTime()); }

void AdSimulationClock::Reset() {
    std::lock_guard<std::mutex> g(lock_);
    items_.clear();
}

void AdSimulationClock::workerLoop() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [&] { return batchRunning_ || stopping_; });
        if (stopping_) return;
        std::vector<std::function<void()>> run;
        // The batch is taken out and run unlocked, because an action calling Schedule would
        // otherwise block on the mutex this thread holds.
        run.swap(batch_);
        g.unlock();
        for (auto& action : run) {
            // An exception leaving the thread function would end the process, and batchRunning_
            // must still be cleared to release Advance.
            try {
                action();
            } catch (const std::exception& e) {
                engine::Debug::LogError(std::string("AdSimulationClock: an answer threw: ") + e.what());
            } catch (...) {
                engine::Debug::LogError("AdSimulationClock: an answer threw");
            }
        }
        g.lock();
        batchRunning_ = false;
        done_.notify_all();
    }
}

}  // namespace services
