/*
 * Waits a random whole number of seconds, then loops a two-part tween of the object's local
 * height.
 */
#include "game/gameplay/props/CloudProps.h"

#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"

namespace game {

void CloudProps::Start() { StartCoroutine(floatAfterDelay()); }

engine::Routine CloudProps::floatAfterDelay() {
    co_await engine::WaitForSeconds(static_cast<float>(engine::Random::Range(0, 3)));
    // Read after the wait, so the float starts from the height the object has then. From y = 3
    // with Range 1 it rises to 4 and returns to 3 in 4 s, and each loop begins where the last one
    // ended.
    const float y = transform()->localPosition().y;
    engine::Tweens::Sequence()
        ->Append(engine::DOLocalMoveY(transform(), y + Range, 2.0f)->SetEase(engine::Ease::InOutSine))
        ->Append(engine::DOLocalMoveY(transform(), y, 2.0f)->SetEase(engine::Ease::InOutSine))
        ->SetLoops(-1);
}

CADENZO_COMPONENT(CloudProps, "CloudProps") { field("Range", &CloudProps::Range); }

}  // namespace game
