#pragma once
// The data a SkeletonAnimation plays: the skeleton's named animations and their durations.
// A plain description, filled in code or from a content file; shared (read-only).

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct SkeletonAnimationClip {
    std::string name;
    /// Seconds of one pass.
    float duration = 0.0f;
};

struct SkeletonData {
    std::string name;
    std::vector<SkeletonAnimationClip> animations;

    /// The animation named `name`, or nullptr. The pointer lives as long as this data.
    const SkeletonAnimationClip* FindAnimation(std::string_view animationName) const {
        for (const auto& a : animations)
            if (a.name == animationName) return &a;
        return nullptr;
    }
};

}  // namespace engine
