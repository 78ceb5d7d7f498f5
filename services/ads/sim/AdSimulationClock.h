#pragma once
// The clock and the callback thread of the simulated ad services. A simulated client schedules its
// answers at a time of this clock; Advance moves the clock on and runs every answer that falls due
// on the callback thread (as a real client calls back on a thread of its own), waiting until they
// have run, so a test or a frame sees the same answers at the same moment every time.
//
// Attached to the engine it advances by each frame's unscaled time in the frame's pump stage;
// otherwise the owner (a test) calls Advance.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

namespace services {

class AdSimulationClock : public engine::Subsystem {
public:
    /// `attachToEngine`: advance with the engine's frames (the application); false: by Advance only.
    explicit AdSimulationClock(bool attachToEngine);
    ~AdSimulationClock() override;
    AdSimulationClock(const AdSimulationClock&) = delete;
    AdSimulationClock& operator=(const AdSimulationClock&) = delete;

    /// Runs `action` on the callback thread once the clock has advanced `delaySeconds` past now.
    /// Answers due at the same time run in the order they were scheduled. Any thread.
    void Schedule(float delaySeconds, std::function<void()> action);
    /// Moves the clock on by `seconds` and runs what falls due (also what those schedule at or
    /// before the new time) on the callback thread; returns when they have run. Not from the
    /// callback thread.
    void Advance(float seconds);
    /// Seconds since the clock was made.
    double Now() const;
    /// Answers scheduled and not yet run.
    size_t Pending() const;
    /// True on the callback thread.
    bool OnCallbackThread() const { return std::this_thread::get_id() == worker_.get_id(); }

    void Pump() override;
    /// The engine was reset (a test's end): scheduled answers are dropped.
    void Reset() override;

private:
    struct Item {
        double time;
        uint64_t seq;
        std::function<void()> action;
    };
    void workerLoop();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<Item> items_;
    std::vector<std::function<void()>> batch_;
    bool batchRunning_ = false;
    bool stopping_ = false;
    double now_ = 0;
    uint64_t nextSeq_ = 0;
    bool attached_;
    std::thread worker_;
};

}  // namespace services
