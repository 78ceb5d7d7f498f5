#pragma once
// A timeline of tweens, intervals and callbacks that plays as one tween. Build it before it starts
// (made by Tweens::Sequence(); it first advances in the next frame); a started sequence refuses
// changes. Nested tweens belong to the sequence: they leave the tween system's own list and move
// only with the sequence, and should be fully set up (delay, loops, ease) before they are added.
//
// Nested tweens capture their start values when the timeline first reaches them, so tweens
// appended one after another on the same property chain. A frame that jumps over several items
// plays them through in timeline order, and every callback on the way fires once per loop, in
// order. On each new loop (Restart) the nested tweens are rewound to their start values; Yoyo
// loops play the timeline backwards and forwards, firing the callbacks they pass.
//
// A sequence without a target of its own takes the target of the first tween added to it, so
// Tweens::Kill(transform) also stops sequences built from that transform's shortcuts, and the
// whole sequence stops quietly when that object is destroyed.

#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

class Tweens;
using SequencePtr = std::shared_ptr<Sequence>;

class Sequence final : public Tween {
public:
    /// Adds `tween` at the end of the timeline.
    SequencePtr Append(TweenPtr tween);
    /// Adds an empty stretch of `seconds` at the end.
    SequencePtr AppendInterval(float seconds);
    /// Adds a callback at the end.
    SequencePtr AppendCallback(TweenCallback callback);
    /// Adds `tween` at the start time of the tween added last (Append, Insert, Join or Prepend).
    SequencePtr Join(TweenPtr tween);
    /// Adds `tween` at `time` seconds; the timeline grows if it ends later.
    SequencePtr Insert(float time, TweenPtr tween);
    /// Adds a callback at `time` seconds.
    SequencePtr InsertCallback(float time, TweenCallback callback);
    /// Moves everything later by the tween's length and adds it at the start.
    SequencePtr Prepend(TweenPtr tween);
    SequencePtr PrependInterval(float seconds);
    SequencePtr PrependCallback(TweenCallback callback);

    // The settings of every tween, returning the sequence.
    SequencePtr SetEase(Ease ease) { return As(Tween::SetEase(ease)); }
    SequencePtr SetEase(Ease ease, float overshootOrAmplitude, float period = 0.0f) {
        return As(Tween::SetEase(ease, overshootOrAmplitude, period));
    }
    SequencePtr SetEase(EaseFunction curve) { return As(Tween::SetEase(std::move(curve))); }
    SequencePtr SetDelay(float seconds) { return As(Tween::SetDelay(seconds)); }
    SequencePtr SetLoops(int loops, LoopType type = LoopType::Restart) { return As(Tween::SetLoops(loops, type)); }
    SequencePtr SetUpdate(bool ignoreTimeScale) { return As(Tween::SetUpdate(ignoreTimeScale)); }
    SequencePtr SetTarget(Ref<Object> target) { return As(Tween::SetTarget(std::move(target))); }
    SequencePtr SetAutoKill(bool autoKill) { return As(Tween::SetAutoKill(autoKill)); }
    SequencePtr OnStart(TweenCallback cb) { return As(Tween::OnStart(std::move(cb))); }
    SequencePtr OnUpdate(TweenCallback cb) { return As(Tween::OnUpdate(std::move(cb))); }
    SequencePtr OnStepComplete(TweenCallback cb) { return As(Tween::OnStepComplete(std::move(cb))); }
    SequencePtr OnComplete(TweenCallback cb) { return As(Tween::OnComplete(std::move(cb))); }
    SequencePtr OnKill(TweenCallback cb) { return As(Tween::OnKill(std::move(cb))); }

private:
    struct Item {
        double start;
        double length;   // a tween's delay and loops included; 0 for callbacks
        TweenPtr tween;  // null for a callback
        TweenCallback callback;
        bool visited = false;  // reached by the timeline in this loop
    };

    Sequence();
    static SequencePtr As(const TweenPtr& t) { return std::static_pointer_cast<Sequence>(t); }
    SequencePtr Me() { return As(self()); }

    bool CanChange(const char* what);
    bool Adopt(const TweenPtr& tween, const char* what);
    void Place(Item item);
    void Shift(double seconds);

    void Render(int64_t loop, double pos) override;
    void BeginLoop(int64_t loop) override;
    void Rewind() override;
    void KillNested() override;
    /// Plays the timeline from `from` to `to` (either way); false when interrupted.
    bool Drive(double from, double to, uint64_t serial);
    void RewindItems();

    std::vector<Item> items_;  // by start time, then in the order added
    double lastStart_ = 0;
    double cursor_ = -1;  // where the timeline was last shown; -1 before the loop's first update

    friend class Tweens;
};

}  // namespace engine
