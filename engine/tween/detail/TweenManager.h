#pragma once
// The tween system: owns every top-level tween and advances them in the frame's tween stage
// (Subsystem::AfterRoutines). It joins the engine when the first tween is made; Engine::Reset
// kills every tween quietly.

#include <cstddef>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

namespace engine::detail {

/// Frame times are floats summed in double: a tween that is due "now" may read a few hundred
/// nanoseconds short after many frames. Ten microseconds is far below any frame.
inline constexpr double kTweenTimeEpsilon = 1e-5;

class TweenManager final : public Subsystem {
public:
    static TweenManager& Instance();

    /// Takes a new tween; it first advances in the next frame.
    void Add(const TweenPtr& tween);
    /// A tween that is already killed and does nothing, for calls that cannot make a real one.
    TweenPtr Dead();
    /// A tween was killed or nested: it leaves the list at the next compaction.
    void NoteKilled() { needsCompact_ = true; }

    /// Top-level tweens with this target (all of them for nullptr), killed or not.
    template <class F> int ForEach(const Object* target, F&& f) {
        int n = 0;
        const size_t count = tweens_.size();  // tweens made by the calls below are not visited
        for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
            Tween* t = tweens_[i].get();
            if (t->killed_ || t->parent_) continue;
            if (target && t->target_.get() != target) continue;
            ++n;
            f(t);
        }
        return n;
    }

    void AfterRoutines(float dt, float unscaledDt) override;
    void Reset() override;

private:
    TweenManager() = default;
    void Compact();

    std::vector<TweenPtr> tweens_;
    std::vector<TweenPtr> graveyard_;
    bool registered_ = false;
    bool updating_ = false;
    bool needsCompact_ = false;
};

}  // namespace engine::detail
