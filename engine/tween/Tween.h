#pragma once
// A tween: something driven over time from where it is when it starts to an end value, with an
// ease, a delay, loops and callbacks. Tweens are made by Tweens::To, Tweens::Sequence and the
// shortcuts (TransformTweens.h); the tween system owns and advances them once per frame, after
// routines and before LateUpdate. Hold a TweenPtr only to control a tween later.
//
// Timing. A tween made during a frame (or between frames) first advances in the next frame, so
// after n frames its elapsed time is exactly the game time that has passed since it was made.
// With a delay s and duration d it captures its start value at the first update where the elapsed
// time reaches s, and lands on its end value, calling OnComplete, at the first update where it
// reaches s + d. Time is kept in double precision across loops, so loops never drift.
//
// Lifetime. A finished tween kills itself (unless SetAutoKill(false)); a killed tween never calls
// back again. A tween with a target (SetTarget; the shortcuts set it) stops quietly, without any
// callback, once the target is destroyed. Killing or making tweens inside callbacks is safe.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine {

class Tween;
class Sequence;
namespace detail {
class TweenManager;
}

/// Shared handle to a tween. The tween system keeps its own reference while the tween is alive.
using TweenPtr = std::shared_ptr<Tween>;
/// A tween callback; runs on the main thread inside the frame's tween stage (or inside the control
/// call that caused it, such as Complete or Kill).
using TweenCallback = std::function<void()>;
/// A custom curve: normalised time in [0, 1] to progress (usually 0 at 0 and 1 at 1).
using EaseFunction = std::function<float(float)>;

/// What a looping tween does at the end of each loop.
enum class LoopType {
    Restart,      ///< jump back to the start value
    Yoyo,         ///< play backwards, then forwards again
    Incremental,  ///< go on from the end value by the same change (sequences restart instead)
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // --- settings; each returns the tween, for chaining ---

    /// A named curve (default OutQuad for tweens, Linear for sequences).
    TweenPtr SetEase(Ease ease);
    /// A named curve with its Back overshoot or Elastic amplitude and Elastic period.
    TweenPtr SetEase(Ease ease, float overshootOrAmplitude, float period = 0.0f);
    /// A custom curve.
    TweenPtr SetEase(EaseFunction curve);
    /// Seconds to wait before starting. No effect once the tween has started.
    TweenPtr SetDelay(float seconds);
    /// Times to play (1: once; -1: forever) and how loops follow each other. No effect once the
    /// tween has started.
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
    /// Whether it runs on unscaled time (true: it ignores Time::timeScale, a pause menu included).
    TweenPtr SetUpdate(bool ignoreTimeScale);
    /// The object it animates: Tweens::Kill/Pause/Play/IsTweening find it by this, and the tween
    /// stops quietly when the object is destroyed. nullptr clears it.
    TweenPtr SetTarget(Ref<Object> target);
    /// The end value is an offset from the start value. No effect once the tween has started.
    TweenPtr SetRelative(bool relative = true);
    /// Whether it kills itself when complete (default true). A tween kept alive can Restart.
    TweenPtr SetAutoKill(bool autoKill);

    /// Once, when it starts after its delay (start values have just been captured).
    TweenPtr OnStart(TweenCallback callback);
    /// After every update that moved it.
    TweenPtr OnUpdate(TweenCallback callback);
    /// At the end of each loop (the last included), before OnComplete.
    TweenPtr OnStepComplete(TweenCallback callback);
    /// When it reaches its end (never for infinite loops).
    TweenPtr OnComplete(TweenCallback callback);
    /// When it is killed, by Kill or by completing with auto-kill on (not when its target dies, nor
    /// on Engine::Reset).
    TweenPtr OnKill(TweenCallback callback);

    // --- control ---

    /// Stops it for good. With `complete`, it first jumps to its end value and calls OnComplete
    /// (infinite loops have no end: it is only killed). Then OnKill.
    void Kill(bool complete = false);
    void Pause();
    /// Resumes a paused tween; no effect on a completed one (use Restart).
    void Play();
    /// Back to its start value and time 0 (the delay runs again), playing. Start values captured
    /// when it first started are kept.
    void Restart();
    /// Jumps to the end value and calls OnComplete (then auto-kill); no effect on infinite loops.
    void Complete();

    // --- state ---

    /// Not killed. A completed tween kept with SetAutoKill(false) is still active.
    bool IsActive() const { return !killed_; }
    /// Active, not paused and not complete (waiting out its delay counts as playing).
    bool IsPlaying() const { return !killed_ && playing_ && !complete_; }
    bool IsComplete() const { return complete_; }
    /// Owned and driven by a sequence; its own control calls then have no effect (except Kill,
    /// after which the sequence skips it).
    bool IsNested() const { return parent_ != nullptr; }
    /// Seconds played, without the delay; within the current loop unless `includeLoops`.
    float Elapsed(bool includeLoops = true) const;
    /// Seconds of one loop, or of all loops with `includeLoops` (infinity for infinite loops),
    /// without the delay.
    float Duration(bool includeLoops = true) const;
    float Delay() const { return static_cast<float>(delay_); }
    int Loops() const { return loops_; }
    int CompletedLoops() const { return static_cast<int>(completedLoops_); }
    /// The target, or nullptr when none was set or it has been destroyed.
    Object* target() const { return target_.get(); }

protected:
    explicit Tween(double duration, Ease ease = Ease::OutQuad);

    /// Captures start values (called once, when the tween first starts).
    virtual void Startup() {}
    /// Sets the animated value for `progress` (the eased fraction of the loop) in loop `loop`
    /// (for incremental loops; 0 otherwise).
    virtual void Apply(float progress, int64_t loop) {}
    /// Shows position `pos` seconds into loop `loop`. Sequences replace this to drive their
    /// timeline; the default eases and calls Apply.
    virtual void Render(int64_t loop, double pos);
    /// A new loop begins (after OnStepComplete of the previous one).
    virtual void BeginLoop(int64_t loop) {}
    /// Back to time 0 without callbacks (restart of an enclosing sequence's loop, Restart).
    virtual void Rewind();
    /// Kills nested tweens along with a sequence.
    virtual void KillNested() {}

    /// The eased fraction for normalised time `n` in [0, 1].
    float EaseAt(double n) const;
    /// Whether a custom curve replaces the named ease.
    bool HasCustomEase() const { return extras_ && extras_->customEase; }
    /// Delay plus every loop; infinity for infinite loops.
    double FullDuration() const;
    /// Moves to time `t` on its own clock (delay included), firing callbacks on the way.
    void Seek(double t);
    /// Calls a callback slot; false when the tween was killed or moved elsewhere by the call.
    bool Call(TweenCallback& slot, uint64_t serial);
    bool Interrupted(uint64_t serial) const { return killed_ || serial_ != serial; }
    bool TargetLost() const { return hasTarget_ && !IsAlive(target_.get()); }
    void KillQuietly();
    TweenPtr self() { return shared_from_this(); }

    // What most tweens never set, apart from the state every update reads: the callbacks and a
    // custom curve, made with the first of them.
    struct Extras {
        TweenCallback onStart, onUpdate, onStepComplete, onComplete, onKill;
        EaseFunction customEase;
    };
    Extras& extras();
    /// Calls the callback `slot` of the extras, if any; as Call.
    bool CallHook(TweenCallback Extras::*slot, uint64_t serial);

    // Read by every update, so kept together at the front.
    double time_ = 0;  // own clock, delay included
    double delay_ = 0;
    double duration_;
    uint64_t createdFrame_ = 0;
    uint64_t serial_ = 0;  // bumped by every Seek and Restart, so an outer Seek can tell it was overtaken
    int64_t curLoop_ = 0;
    int64_t completedLoops_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_;
    bool startedUp_ = false;
    bool complete_ = false;
    bool killed_ = false;
    bool playing_ = true;
    bool ignoreTimeScale_ = false;
    bool hasTarget_ = false;
    bool customEaseParams_ = false;
    bool relative_ = false;
    bool autoKill_ = true;
    Sequence* parent_ = nullptr;
    Ref<Object> target_;
    float easeOvershoot_ = Easing::kDefaultOvershoot;
    float easePeriod_ = 0;
    std::unique_ptr<Extras> extras_;  // never dropped once made: a running callback lives in it

private:
    /// Advances a top-level tween by `dt` seconds (the tween system's per-frame call).
    void Advance(double dt);

    friend class Sequence;
    friend class detail::TweenManager;
};

}  // namespace engine
