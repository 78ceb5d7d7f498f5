#pragma once
// The flying-icons effect: ten copies of a currency icon pop up around a start point and fly, one
// after the other, to the icon's counter, which pops as each arrives.

#include <functional>

#include "engine/math/Vector.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class CollectCoinsEff {
public:
    /// Number of copies one call makes.
    static constexpr int kCopies = 10;

    /// Copies `InstanObj` ten times under `parent` around `starPos` (parent's local space, up to
    /// 100 x 40 away), grows each, lifts it and flies it along a curve to `endPos` (also local), then
    /// destroys it and pops `scaleObj` (may be null). The last copy lands about 1.16 s after the call.
    /// `actionEnd` is accepted and never called (callers credit the amount themselves, 1.2 s later).
    static void CollectCoin(engine::Transform* parent, engine::Vector3 starPos, engine::Vector3 endPos,
                            engine::GameObject* InstanObj, engine::Transform* scaleObj,
                            const std::function<void()>& actionEnd);
};

}  // namespace game
