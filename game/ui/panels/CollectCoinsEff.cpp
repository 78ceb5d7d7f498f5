/*
 * Gives each copy of the icon its own tween sequence: grow, lift by 10, then a curved flight to
 * the counter, with waits that spread the copies out. Nothing is kept between calls; the
 * sequence's completion callback destroys its copy and pops the counter.
 */
#include "game/ui/panels/CollectCoinsEff.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"

namespace game {

void CollectCoinsEff::CollectCoin(engine::Transform* parent, engine::Vector3 starPos, engine::Vector3 endPos,
                                  engine::GameObject* InstanObj, engine::Transform* scaleObj,
                                  const std::function<void()>&) {
    if (!parent || !InstanObj) return;
    // The callbacks run up to about 1.16 s after this call returns, so they hold Refs and test
    // get() before touching the counter or the copy.
    const engine::Ref<engine::Transform> counter(scaleObj);
    for (int i = 0; i < kCopies; ++i) {
        const int dx = engine::Random::Range(-100, 100);
        const int dy = engine::Random::Range(-40, 40);
        engine::GameObject* copy = engine::Instantiate(InstanObj, parent);
        if (!copy) return;
        copy->SetActive(true);
        engine::Transform* t = copy->transform();
        const engine::Vector3 start{starPos.x + static_cast<float>(dx), starPos.y + static_cast<float>(dy), starPos.z};
        t->set_localPosition(start);
        t->set_localScale(engine::Vector3::zero());

        const float dropY = endPos.y - start.y;
        // The path is given in world positions, while the start and the lift are in the parent's
        // local space, hence TransformPoint.
        std::vector<engine::Vector3> path{
            parent->TransformPoint({endPos.x - 10, dropY * 0.6f, endPos.z}),
            parent->TransformPoint({endPos.x - 10, dropY * 0.9f, endPos.z}),
            parent->TransformPoint(endPos),
        };
        // Used twice per sequence, so copy i lands after 0.8 + 0.04 * i seconds: 0.8 s for the
        // first, 1.16 s for the last.
        const float wait = static_cast<float>(i) * 0.02f;
        auto sequence = engine::Tweens::Sequence();
        sequence->AppendInterval(wait);
        sequence->Append(engine::DOScale(t, 1.0f, 0.2f)->SetEase(engine::Ease::OutBack));
        sequence->Append(
            engine::DOLocalMove(t, {start.x, start.y + 10, start.z}, 0.2f)->SetEase(engine::Ease::OutBack));
        sequence->AppendInterval(wait);
        sequence->Append(
            engine::DOPath(t, std::move(path), 0.4f, engine::PathType::CatmullRom, engine::PathMode::Full3D, 10)
                ->SetEase(engine::Ease::InSine));
        const engine::Ref<engine::GameObject> flying(copy);
        sequence->OnComplete([flying, counter] {
            if (engine::GameObject* done = flying.get()) engine::Object::Destroy(done);
            if (engine::Transform* icon = counter.get()) {
                // Arrivals are 0.04 s apart but a pop lasts 0.2 s, so the previous pop is stopped
                // before the scale restarts at 0.8.
                engine::DOKill(icon);
                icon->set_localScale(engine::Vector3(0.8f, 0.8f, 0.8f));
                engine::DOScale(icon, 1.0f, 0.2f)->SetEase(engine::Ease::OutBack);
            }
        });
    }
}

}  // namespace game
