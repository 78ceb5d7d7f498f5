#pragma once
// The frame loop, in one place, and the engine-wide registries it drives: behaviours with frame
// hooks, pending Starts, delayed calls, routines and the end-of-frame destruction queue.
//
// One frame (Step):
//   1. time and input            (Subsystem::BeginFrame: input latching, then the audio and video clocks)
//   2. fixed steps of 0.02 s     (each: pending Starts, FixedUpdate, Subsystem::FixedStep: physics and its
//                                 trigger and collision callbacks)
//   3. Update                    (pending Starts first)
//   4. delayed calls and delayed destroys, then routines
//   5. animation and tweens      (Subsystem::AfterRoutines: animators and skeletons, then tweens)
//   6. LateUpdate
//   7. pumps                     (Subsystem::Pump: web requests, bundles freed, asynchronous scene loads)
//   8. render                    (Subsystem::Render: particles advance, then the backend draws)
//   9. end-of-frame destruction
// Within each stage, subsystems run in the order of SubsystemOrder below.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;

/// The one table of subsystem order: every stage calls the subsystems that take part in it from the
/// top of this table down (Engine::Reset too). Each subsystem has its own slot; the comment names the
/// stages it takes part in. Two subsystems in one slot (a test's probes) run in the order they joined.
enum class SubsystemOrder : int {
    Input,         ///< BeginFrame: latches the injected events; everything after reads this frame's input
    UiEvents,      ///< BeginFrame: the UI event system hit-tests the pointer right after input
    Audio,         ///< BeginFrame: the audio clock advances by real time
    Animation,     ///< BeginFrame: video clocks; AfterRoutines: animators and skeletons, before tweens
    Physics,       ///< FixedStep: transforms synced, the step, trigger and collision callbacks
    Tweens,        ///< AfterRoutines: tweens
    WebRequests,   ///< Pump: received data and completions handed to the main thread
    Resources,     ///< Pump: frees unloaded bundles, after web requests (one fetched and unloaded goes now)
    SceneLoading,  ///< Pump: asynchronous scene loads progress and activate
    Particles,     ///< Render: particle systems advance, ahead of any drawing
    Draw3D,        ///< Render: the drawing backend's 3D pass
    UiDraw,        ///< Render: the canvases build their draw lists, after the 3D pass
};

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

    /// Adds a subsystem (again: moves it) in its slot of the order table. Not owned; remove it before
    /// it goes. Safe during a frame: it takes part from the next frame on.
    void AddSubsystem(Subsystem* s, SubsystemOrder order);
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
