/*
 * Draws a random set of children at start and gives each an endless jump tween of its own; an
 * object without children starts none.
 */
#include "game/gameplay/props/Bounce.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/TransformTweens.h"

namespace game {

void Bounce::Start() {
    const int count = transform()->childCount();
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    const int picks = std::min(count, kMaxBouncers);
    // A partial shuffle: the first `picks` entries are a draw without repetition.
    for (int i = 0; i < picks; ++i) {
        // Drawing from i onwards leaves the earlier picks alone, so no child is picked twice and
        // gets two tweens on its position.
        const int j = engine::Random::Range(i, count);
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
    }
    for (int i = 0; i < picks; ++i) {
        engine::Transform* child = transform()->GetChild(order[static_cast<size_t>(i)]);
        const float duration = engine::Random::Range(0.5f, 1.0f);
        // The jump's target is the child's own position, so each hop lands where it began and the
        // restart shows no jerk.
        tween = engine::DOLocalJump(child, child->localPosition(), jumpPower, 1, duration)
                    ->SetLoops(-1, engine::LoopType::Restart);
    }
}

void Bounce::OnDisable() {
    if (tween) tween->Kill(false);
}

CADENZO_COMPONENT(Bounce, "Bounce") { field("jumpPower", &Bounce::jumpPower); }

}  // namespace game
