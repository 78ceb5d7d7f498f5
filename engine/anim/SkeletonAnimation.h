#pragma once
// A skeletal animation on its object: the skeleton's data (named animations with durations) and
// an AnimationState that plays them on tracks. Advanced once per frame by game time (or real time
// with `unscaledTime`) in the animation stage; Complete and the other events are raised after
// every skeleton has advanced.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationState.h"
#include "engine/anim/SkeletonData.h"
#include "engine/core/Behaviour.h"

namespace engine {

class SkeletonAnimation final : public Behaviour {
public:
    SkeletonAnimation() = default;
    /// A copy (Instantiate) shares the data and settings and starts with a fresh state (no tracks,
    /// no handlers); its Awake plays the initial animation.
    SkeletonAnimation(const SkeletonAnimation& other);
    ~SkeletonAnimation() override;

    const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }
    /// Replaces the data, clears the tracks and plays `initialAnimation` if set.
    void set_skeletonData(std::shared_ptr<const SkeletonData> data);
    /// The skeleton's animations as "name:duration" (seconds), as scene and template files write
    /// them. Setting a list gives the component new data named after its object (through
    /// set_skeletonData); a malformed entry is logged and left out. Empty without data.
    std::vector<std::string> animationList() const;
    void set_animationList(const std::vector<std::string>& animations);

    /// Played on track 0 when the component wakes or gets new data (empty: nothing).
    std::string initialAnimation;
    bool initialLoop = false;
    /// Multiplies the clock of every track (default 1).
    float timeScale = 1.0f;
    /// Real time instead of game time.
    bool unscaledTime = false;

    AnimationState& animationState() { return state_; }
    const AnimationState& animationState() const { return state_; }
    /// The skeleton's animation of that name, or nullptr.
    const SkeletonAnimationClip* FindAnimation(std::string_view name) const {
        return data_ ? data_->FindAnimation(name) : nullptr;
    }

    // Shortcuts to the state.
    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop) {
        return state_.SetAnimation(track, name, loop);
    }
    std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view name, bool loop, float delay = 0.0f) {
        return state_.AddAnimation(track, name, loop, delay);
    }

    void Awake() override;

protected:
    void InternalEnable() override;
    void InternalDisable() override;

private:
    void PlayInitial();
    std::shared_ptr<const SkeletonData> data_;
    AnimationState state_;
    bool registered_ = false;
};

}  // namespace engine
