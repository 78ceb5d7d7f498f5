/*
 * Connects an AnimationState to a component: it holds the skeleton data, starts the initial
 * animation and registers with AnimationSystem, which advances the state while the component is
 * enabled. Awake and set_skeletonData both end in PlayInitial, and setting an animation list
 * builds new data and passes it to set_skeletonData. The state keeps a bare pointer to the data,
 * so data_ and state_ have to change together.
 */
#include "engine/anim/SkeletonAnimation.h"

#include <charconv>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Debug.h"
#include "engine/reflect/ComponentRegistry.h"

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
    // Only the advancing stops; the tracks keep their entries and times and go on from there when
    // enabled again.
    if (registered_) AnimationSystem::Instance().Remove(this);
    registered_ = false;
    Behaviour::InternalDisable();
}

void SkeletonAnimation::Awake() { PlayInitial(); }

void SkeletonAnimation::set_skeletonData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    // Must come before PlayInitial, which looks the name up through the state's pointer; the old
    // data may already have been freed by the assignment above.
    state_.Reset(data_.get());
    PlayInitial();
}

void SkeletonAnimation::PlayInitial() {
    // Replaces whatever is on track 0, so a second call starts the animation over.
    if (data_ && !initialAnimation.empty()) state_.SetAnimation(0, initialAnimation, initialLoop);
}

std::vector<std::string> SkeletonAnimation::animationList() const {
    std::vector<std::string> out;
    if (!data_) return out;
    for (const auto& a : data_->animations) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, a.duration);
        out.push_back(a.name + ":" + (ec == std::errc() ? std::string(buf, end) : std::to_string(a.duration)));
    }
    return out;
}

void SkeletonAnimation::set_animationList(const std::vector<std::string>& animations) {
    auto data = std::make_shared<SkeletonData>();
    data->name = name();
    for (const std::string& entry : animations) {
        // Splits at the last colon, so a name may contain colons itself: "walk:fast:0.8" is
        // "walk:fast" with 0.8 seconds.
        const size_t colon = entry.rfind(':');
        float duration = 0;
        bool ok = colon != std::string::npos && colon > 0;
        if (ok) {
            const char* begin = entry.data() + colon + 1;
            const char* end = entry.data() + entry.size();
            const auto [stop, ec] = std::from_chars(begin, end, duration);
            // The whole rest must be a number, which refuses "idle:" and "idle:2s".
            ok = ec == std::errc() && stop == end && std::isfinite(duration) && duration >= 0;
        }
        if (!ok) {
            Debug::LogError("SkeletonAnimation of '" + name() + "': animation '" + entry +
                            "' is not \"name:duration\" (duration in seconds)");
            continue;
        }
        data->animations.push_back(SkeletonAnimationClip{entry.substr(0, colon), duration});
    }
    // Runs even if every entry was refused; the component then has data without animations, and
    // its tracks are cleared.
    set_skeletonData(std::move(data));
}

CADENZO_COMPONENT(SkeletonAnimation, "SkeletonAnimation") {
    field("animations", &SkeletonAnimation::animationList, &SkeletonAnimation::set_animationList);
    field("initialAnimation", &SkeletonAnimation::initialAnimation);
    field("initialLoop", &SkeletonAnimation::initialLoop);
    field("timeScale", &SkeletonAnimation::timeScale);
    field("unscaledTime", &SkeletonAnimation::unscaledTime);
}

}  // namespace engine
