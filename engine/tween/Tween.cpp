/*
 * Moves a tween along its own clock and turns the time reached into a loop, a position in that
 * loop and an eased progress for Apply. Advance adds the frame's step and calls Seek; Complete and
 * Kill with `complete` call Seek with FullDuration instead. Seek runs Startup once, renders, and
 * fires the callbacks in order. A callback may kill, restart or seek the same tween, so each Seek
 * takes a new serial_ and gives up once killed_ or a changed serial_ shows it was overtaken.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/tween/detail/TweenManager.h"

namespace engine {
namespace {
constexpr double kTimeEpsilon = detail::kTweenTimeEpsilon;
}

// A negative or NaN duration fails the test and becomes 0, so later code needs to guard only
// against zero.
Tween::Tween(double duration, Ease ease) : duration_(duration > 0 ? duration : 0), ease_(ease) {}

Tween::~Tween() = default;

Tween::Extras& Tween::extras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

// The slot is a pointer to member, so a tween without extras can be asked for a hook without
// allocating them. The interruption check still runs in that case.
bool Tween::CallHook(TweenCallback Extras::*slot, uint64_t serial) {
    if (!extras_) return !Interrupted(serial);
    return Call((*extras_).*slot, serial);
}

TweenPtr Tween::SetEase(Ease ease) {
    ease_ = ease;
    // EaseAt prefers a custom curve to ease_, so a curve left here would hide the new ease.
    if (extras_) extras_->customEase = nullptr;
    customEaseParams_ = false;
    return self();
}

TweenPtr Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    ease_ = ease;
    if (extras_) extras_->customEase = nullptr;
    customEaseParams_ = true;
    easeOvershoot_ = overshootOrAmplitude;
    easePeriod_ = period;
    return self();
}

TweenPtr Tween::SetEase(EaseFunction curve) {
    extras().customEase = std::move(curve);
    return self();
}

TweenPtr Tween::SetDelay(float seconds) {
    // Testing time_ as well closes this setting as soon as the clock has moved, even while the
    // tween is still waiting out its old delay.
    if (!startedUp_ && time_ == 0) delay_ = seconds > 0 ? seconds : 0;
    return self();
}

TweenPtr Tween::SetLoops(int loops, LoopType type) {
    if (!startedUp_) {
        loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        loopType_ = type;
    }
    return self();
}

TweenPtr Tween::SetUpdate(bool ignoreTimeScale) {
    ignoreTimeScale_ = ignoreTimeScale;
    return self();
}

TweenPtr Tween::SetTarget(Ref<Object> target) {
    // Remembered apart from target_, so TargetLost can tell a destroyed target from one that was
    // never set.
    hasTarget_ = static_cast<bool>(target);
    target_ = std::move(target);
    return self();
}

TweenPtr Tween::SetRelative(bool relative) {
    if (!startedUp_) relative_ = relative;
    return self();
}

TweenPtr Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return self();
}

TweenPtr Tween::OnStart(TweenCallback callback) {
    extras().onStart = std::move(callback);
    return self();
}

TweenPtr Tween::OnUpdate(TweenCallback callback) {
    extras().onUpdate = std::move(callback);
    return self();
}

TweenPtr Tween::OnStepComplete(TweenCallback callback) {
    extras().onStepComplete = std::move(callback);
    return self();
}

TweenPtr Tween::OnComplete(TweenCallback callback) {
    extras().onComplete = std::move(callback);
    return self();
}

TweenPtr Tween::OnKill(TweenCallback callback) {
    extras().onKill = std::move(callback);
    return self();
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    TweenPtr keep = self();  // callbacks may drop the last outside reference
    if (complete && !complete_ && loops_ >= 0) {
        Seek(FullDuration());
        // A callback during the jump has killed the tween, or its target was lost; going on would
        // count the kill twice.
        if (killed_) return;
    }
    // Set before onKill runs, so a Kill made inside that callback returns at once.
    killed_ = true;
    KillNested();
    detail::TweenManager::Instance().NoteKilled();
    uint64_t serial = serial_;
    CallHook(&Extras::onKill, serial);
}

void Tween::KillQuietly() {
    if (killed_) return;
    killed_ = true;
    KillNested();
    detail::TweenManager::Instance().NoteKilled();
}

void Tween::Pause() {
    if (!parent_) playing_ = false;
}

void Tween::Play() {
    if (!parent_ && !killed_) playing_ = true;
}

void Tween::Restart() {
    if (killed_ || parent_) return;
    TweenPtr keep = self();
    // Makes any Seek further up the stack stop after its current callback, so it cannot overwrite
    // the rewound state. startedUp_ stays true, so neither Startup nor onStart runs again.
    ++serial_;
    Rewind();
    playing_ = true;
}

void Tween::Complete() {
    if (killed_ || complete_ || loops_ < 0 || parent_) return;
    TweenPtr keep = self();
    Seek(FullDuration());
    // Seek never auto-kills, so it is done here. complete_ is tested again because onComplete may
    // have restarted the tween.
    if (!killed_ && complete_ && autoKill_) Kill();
}

float Tween::Elapsed(bool includeLoops) const {
    double local = time_ - delay_;
    if (local <= 0) return 0.0f;
    if (includeLoops || duration_ <= 0) return static_cast<float>(local);
    // At the end the remainder below would be 0, not a full loop. Otherwise, with delay 1,
    // duration 2 and time 6, local is 5 and the result is 5 - 2 * 2 = 1.
    if (complete_) return static_cast<float>(duration_);
    return static_cast<float>(local - std::floor(local / duration_) * duration_);
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return static_cast<float>(duration_);
    if (loops_ < 0) return std::numeric_limits<float>::infinity();
    return static_cast<float>(duration_ * loops_);
}

float Tween::EaseAt(double n) const {
    float x = static_cast<float>(n);
    if (extras_ && extras_->customEase) return extras_->customEase(x);
    return customEaseParams_ ? Easing::Evaluate(ease_, x, easeOvershoot_, easePeriod_) : Easing::Evaluate(ease_, x);
}

double Tween::FullDuration() const {
    // With infinity, no finite time passes the atEnd test in Seek, so an endless tween never
    // completes.
    if (loops_ < 0) return std::numeric_limits<double>::infinity();
    return delay_ + duration_ * loops_;
}

void Tween::Render(int64_t loop, double pos) {
    if (TargetLost()) {  // a callback on the way may have destroyed it
        KillQuietly();
        return;
    }
    double n = duration_ > 0 ? pos / duration_ : 1.0;
    // Odd loops mirror the time before easing, so the way back retraces the same curve: with
    // duration 2, 0.5 s into loop 1 gives n = 0.25, then 0.75.
    if (loopType_ == LoopType::Yoyo && (loop & 1)) n = 1.0 - n;
    Apply(EaseAt(n), loopType_ == LoopType::Incremental ? loop : 0);
}

void Tween::Rewind() {
    // Before Startup no start value has been captured, so there is nothing to show.
    if (startedUp_) Render(0, 0);
    time_ = 0;
    curLoop_ = 0;
    completedLoops_ = 0;
    complete_ = false;
}

bool Tween::Call(TweenCallback& slot, uint64_t serial) {
    if (slot) {
        // Called from a local, so a callback that replaces its own slot does not destroy itself.
        TweenCallback fn = std::move(slot);
        slot = nullptr;
        fn();
        // An empty slot means the callback set no replacement, so it goes back for the next call.
        // While it runs the slot is empty, so a nested Seek cannot enter it again.
        if (!slot) slot = std::move(fn);
    }
    return !Interrupted(serial);
}

void Tween::Seek(double t) {
    if (killed_) return;
    if (TargetLost()) {
        KillQuietly();
        return;
    }
    const double full = FullDuration();
    if (t < 0) t = 0;
    // The tolerance lets summed frame steps that fall a hair short still land exactly on the end.
    const bool atEnd = t >= full - kTimeEpsilon;
    if (atEnd) t = full;
    const double prev = time_;
    time_ = t;
    const uint64_t serial = ++serial_;

    double local = t - delay_;
    if (local > -kTimeEpsilon && local < 0) local = 0;
    if (local < 0) {
        // Still waiting; a sequence playing backwards shows the start value here.
        if (startedUp_ && t < prev) {
            Render(0, 0);
            curLoop_ = 0;
            completedLoops_ = 0;
            complete_ = false;
        }
        return;
    }
    if (!startedUp_) {
        startedUp_ = true;
        Startup();
        if (!CallHook(&Extras::onStart, serial)) return;
    }

    int64_t loop;
    double pos;
    // Handled apart because dividing would give one loop too many: 3 loops of 2 s end at local 6,
    // and 6 / 2 is loop 3, while the last is loop 2.
    if (atEnd) {
        loop = loops_ - 1;
        pos = duration_;
    } else if (duration_ <= 0) {
        loop = curLoop_;  // infinite loops of nothing: stay on the end value
        pos = 0;
    } else {
        loop = static_cast<int64_t>(std::floor(local / duration_));
        pos = local - static_cast<double>(loop) * duration_;
        if (loops_ > 0 && loop >= loops_) {
            loop = loops_ - 1;
            pos = duration_;
        }
    }

    if (t >= prev) {
        // A long step visits every loop boundary it crosses. With duration 2 and no delay, going
        // from 1 s to 5 s ends loops 0 and 1, each with its onStepComplete and BeginLoop, then
        // renders loop 2 at 1 s.
        while (curLoop_ < loop) {
            Render(curLoop_, duration_);  // the loop's end, so a sequence fires what lies there
            if (Interrupted(serial)) return;
            ++completedLoops_;
            ++curLoop_;
            if (!CallHook(&Extras::onStepComplete, serial)) return;
            BeginLoop(curLoop_);
            if (Interrupted(serial)) return;
        }
        Render(loop, pos);
        if (Interrupted(serial)) return;
        if (!CallHook(&Extras::onUpdate, serial)) return;
        if (atEnd && !complete_) {
            // Set before the hooks, so Kill with `complete` called inside them does not seek to
            // the end again.
            complete_ = true;
            completedLoops_ = loops_;
            if (!CallHook(&Extras::onStepComplete, serial)) return;
            CallHook(&Extras::onComplete, serial);
        }
    } else {
        // Going backwards sets the counters directly, without onStepComplete, and clears complete_
        // so that reaching the end again fires completion again.
        curLoop_ = loop;
        completedLoops_ = loop;
        complete_ = false;
        Render(loop, pos);
        if (Interrupted(serial)) return;
        CallHook(&Extras::onUpdate, serial);
    }
}

void Tween::Advance(double dt) {
    Seek(time_ + dt);
    if (!killed_ && complete_ && autoKill_) Kill();
}

}  // namespace engine
