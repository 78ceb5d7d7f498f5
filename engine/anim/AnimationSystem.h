#pragma once
// The animation side of the frame. Animators and skeletal animations advance by game time in the
// AfterRoutines stage (after Update and the routines, before LateUpdate: where the platform
// animates), video players by real time in BeginFrame (media plays on the device clock, like
// audio; see AudioSystem.h). Events (skeleton Complete, video loopPointReached) are raised after
// every component has advanced, so handlers see a consistent frame and may add or destroy
// components freely.

#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Animator;
class SkeletonAnimation;
class VideoPlayer;

class AnimationSystem final : public Subsystem {
public:
    /// The one instance; it joins the frame loop when the program starts.
    static AnimationSystem& Instance();

    void BeginFrame() override;
    void AfterRoutines(float dt, float unscaledDt) override;
    void Reset() override;

    // --- used by the components ---
    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(SkeletonAnimation* s);
    void Remove(SkeletonAnimation* s);
    void Add(VideoPlayer* v);
    void Remove(VideoPlayer* v);

private:
    AnimationSystem();
    std::vector<Animator*> animators_;
    std::vector<SkeletonAnimation*> skeletons_;
    std::vector<VideoPlayer*> videos_;
};

}  // namespace engine
