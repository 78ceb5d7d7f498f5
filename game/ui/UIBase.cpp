/*
 * Default show and hide steps for panels: a sound, the object's active flag and, on showing, an
 * optional animation of the body.
 */
#include "game/ui/UIBase.h"

#include "engine/anim/Animator.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/tween/TransformTweens.h"
#include "game/gameplay/AudioManager.h"

namespace game {

void UIBase::OnShow(bool animation) {
    gameObject()->SetActive(true);
    AudioManager::Instance()->PlaySound(SoundName::popIn, true, false);
    engine::Transform* body = root.get();
    // Without a body or with animation off, the panel appears at whatever scale it already has.
    if (!body || !animation) return;
    if (engine::Animator* animator = body->GetComponent<engine::Animator>()) {
        animator->Play("show");
        return;
    }
    // Reached only when the body has no animator, so just one of the two animations runs.
    body->set_localScale(engine::Vector3::zero());
    engine::DOScale(body, 1.0f, 0.5f)->SetEase(engine::Ease::OutBack);
}

void UIBase::OnHide(bool animation) {
    AudioManager::Instance()->PlaySound(SoundName::popOut, true, false);
    gameObject()->SetActive(false);
}

CADENZO_COMPONENT(UIBase, "UIBase") { DescribeUIBaseFields(field); }

}  // namespace game
