#pragma once
// One animation placed on a track of an AnimationState: what plays, how far it is, its own time
// scale, and its events. Held by std::shared_ptr, so a handler may keep it after it has ended.

#include <string>

#include "engine/anim/SkeletonData.h"
#include "engine/core/Signal.h"

namespace engine {

class TrackEntry {
public:
    TrackEntry(int trackIndex, SkeletonAnimationClip animation, bool looping)
        : loop(looping), trackIndex_(trackIndex), animation_(std::move(animation)) {}

    int trackIndex() const { return trackIndex_; }
    const std::string& animationName() const { return animation_.name; }
    /// Seconds of one pass of the animation.
    float animationDuration() const { return animation_.duration; }

    /// Plays the animation again and again (Complete at the end of every pass).
    bool loop;
    /// Multiplies this entry's clock (on top of the state's and the component's).
    float timeScale = 1.0f;
    /// Seconds of the current entry's track time to wait before this queued entry starts; while
    /// current, seconds to wait before its own time runs.
    float delay = 0.0f;

    /// Seconds this entry has played (keeps growing past the duration).
    float trackTime() const { return static_cast<float>(trackTime_); }
    void set_trackTime(float seconds) { trackTime_ = seconds < 0 ? 0 : seconds; }
    /// Position within the animation: wrapped when looping, held at the end otherwise.
    float animationTime() const;
    /// At least one full pass played.
    bool IsComplete() const { return trackTime_ >= animation_.duration; }

    /// The entry became current.
    Signal<TrackEntry&> Start;
    /// A pass ended (every pass when looping; once otherwise).
    Signal<TrackEntry&> Complete;
    /// The entry stopped being current (replaced or cleared).
    Signal<TrackEntry&> End;

private:
    friend class AnimationState;
    int trackIndex_;
    SkeletonAnimationClip animation_;
    double trackTime_ = 0.0;
};

}  // namespace engine
