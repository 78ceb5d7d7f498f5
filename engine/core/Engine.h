#pragma once
// The frame loop, in one place, and the engine-wide registries it drives: behaviours with frame
// hooks, pending Starts, delayed calls, routines and the end-of-frame destruction queue.
//
// One frame (Step):
//   1. time and input            (Subsystem::BeginFrame: input latching, audio and video clocks)
//   2. fixed steps of 0.02 s     (pending Starts, FixedUpdate, Subsystem::FixedStep: physics and its callbacks)
//   3. Update                    (pending Starts first)
//   4. routines and delayed calls
//   5. tweens, animators         (Subsystem::AfterRoutines: tweens, animators and skeletons)
//   6. LateUpdate
//   7. pumps                     (Subsystem::Pump: web requests, audio)
//   8. render                    (Subsystem::Render: particles advance, then the renderer draws)
//   9. end-of-frame destruction

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;

/// A part of the engine that takes part in the frame (physics, audio, web requests, renderer).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void BeginFrame() {}
    virtual void FixedStep(float dt) {}
    virtual void AfterRoutines(float dt, float unscaledDt) {}
    virtual void Pump() {}
    virtual void Render() {}
    /// The engine is being reset or shut down: drop everything held.
    virtual void Reset() {}
};

class Engine {
public:
    static Engine& Instance();

    /// Runs one frame of `realDelta` seconds of real (unscaled) time.
    void Step(float realDelta);
    /// Runs `frames` headless frames of `frameTime` seconds each.
    void RunFrames(int frames, float frameTime = 1.0f / 60.0f);

    /// Adds a subsystem; `order` sorts subsystems within each stage (lower first).
    void AddSubsystem(Subsystem* s, int order = 0);
    void RemoveSubsystem(Subsystem* s);

    /// Calls OnApplicationQuit on every live behaviour (once).
    void NotifyQuit();
    /// Calls OnApplicationPause on every live behaviour.
    void NotifyPause(bool paused);

    /// Tears every scene down, drops routines, delayed calls and subsystem state, resets time:
    /// a fresh engine (tests start from here).
    void Reset();

    /// Frees objects whose destruction is pending (the end-of-frame step; also after an unload
    /// outside a frame).
    void FlushDestroyed();

    // --- used by the object model ---
    void ScheduleDestroy(Object* obj, float delay);
    void QueueFree(GameObject* go);
    void QueueFree(Component* comp);
    void RegisterBehaviour(MonoBehaviour* b);
    void UnregisterBehaviour(MonoBehaviour* b);
    void AddPendingStart(MonoBehaviour* b);

    // --- delayed calls ---
    void AddInvoke(MonoBehaviour* owner, const InvokeKey& key, std::function<void()> fn, float delay, float repeat);
    void CancelInvokes(const MonoBehaviour* owner, const InvokeKey* key);
    bool IsInvoking(const MonoBehaviour* owner, const InvokeKey* key) const;

    // --- routines ---
    Coroutine StartRoutine(MonoBehaviour* owner, Routine::Handle handle, uint64_t parent = 0);
    void StopRoutine(uint64_t id);
    void StopRoutines(const MonoBehaviour* owner);
    bool IsRoutineAlive(uint64_t id) const;
    MonoBehaviour* RoutineOwner(uint64_t id) const;
    size_t routineCount() const;
    /// Called from a routine's await: records what it waits for.
    void SuspendRoutine(Routine::Handle h, detail::RoutineWait wait);

    bool inFrame() const { return inFrame_; }

private:
    Engine();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool inFrame_ = false;
};

}  // namespace engine
