#include "engine/anim/SkeletonAnimation.h"

#include "engine/anim/AnimationSystem.h"

namespace engine {

SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : Behaviour(other),
      initialAnimation(other.initialAnimation),
      initialLoop(other.initialLoop),
      timeScale(other.timeScale),
      unscaledTime(other.unscaledTime),
      data_(other.data_),
      state_(other.data_.get()) {}

SkeletonAnimation::~SkeletonAnimation() {
    if (registered_) AnimationSystem::Instance().Remove(this);
}

void SkeletonAnimation::InternalEnable() {
    if (!registered_) AnimationSystem::Instance().Add(this);
    registered_ = true;
    Behaviour::InternalEnable();
}

void SkeletonAnimation::InternalDisable() {
    if (registered_) AnimationSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

void SkeletonAnimation::Awake() { PlayInitial(); }

void SkeletonAnimation::set_skeletonData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    state_.Reset(data_.get());
    PlayInitial();
}

void SkeletonAnimation::PlayInitial() {
    if (data_ && !initialAnimation.empty()) state_.SetAnimation(0, initialAnimation, initialLoop);
}

}  // namespace engine
