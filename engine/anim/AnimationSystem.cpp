#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/anim/VideoPlayer.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
template <class T> void Erase(std::vector<T*>& v, T* item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end()) v.erase(it);
}

// Joins the frame loop when the program starts, so that registration never happens while the
// engine walks its subsystem list.
[[maybe_unused]] const bool kJoined = (AnimationSystem::Instance(), true);
}  // namespace

AnimationSystem& AnimationSystem::Instance() {
    // Never destroyed: components freed during static destruction still unregister safely.
    static AnimationSystem* instance = new AnimationSystem();
    return *instance;
}

AnimationSystem::AnimationSystem() { Engine::Instance().AddSubsystem(this, SubsystemOrder::Animation); }

void AnimationSystem::BeginFrame() {
    const double dt = Time::unscaledDeltaTime();
    std::vector<std::pair<Ref<VideoPlayer>, int>> ended;
    for (VideoPlayer* v : videos_)
        if (int n = v->Advance(dt)) ended.emplace_back(v, n);
    for (auto& [ref, n] : ended)
        for (int i = 0; i < n; ++i)
            if (VideoPlayer* v = ref.get()) v->loopPointReached.Emit(v);
}

void AnimationSystem::AfterRoutines(float dt, float unscaledDt) {
    // Advancing runs no game code; events are handed out afterwards, to skeletons still alive.
    for (Animator* a : animators_) a->Update(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt);
    std::vector<Ref<SkeletonAnimation>> advanced;
    advanced.reserve(skeletons_.size());
    for (SkeletonAnimation* s : skeletons_) {
        s->animationState().Update((s->unscaledTime ? unscaledDt : dt) * s->timeScale);
        advanced.emplace_back(s);
    }
    for (auto& ref : advanced)
        if (SkeletonAnimation* s = ref.get()) s->animationState().DrainEvents();
}

void AnimationSystem::Reset() {
    animators_.clear();
    skeletons_.clear();
    videos_.clear();
}

void AnimationSystem::Add(Animator* a) { animators_.push_back(a); }
void AnimationSystem::Remove(Animator* a) { Erase(animators_, a); }
void AnimationSystem::Add(SkeletonAnimation* s) { skeletons_.push_back(s); }
void AnimationSystem::Remove(SkeletonAnimation* s) { Erase(skeletons_, s); }
void AnimationSystem::Add(VideoPlayer* v) { videos_.push_back(v); }
void AnimationSystem::Remove(VideoPlayer* v) { Erase(videos_, v); }

}  // namespace engine
