/*
 * Polls the animator's current state once a frame, turns its name into a number and redraws the
 * child images only when that number differs from the last one shown.
 */
#include "game/ui/panels/CrownRow.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Image.h"

namespace game {

int CrownRow::CrownsOf(std::string_view state) {
    constexpr std::string_view kPrefix = "crown";
    // Exactly one digit must follow the prefix: "crown2" gives 2, while "crown", "crownX" and
    // "crown10" give 0.
    if (state.size() != kPrefix.size() + 1 || state.substr(0, kPrefix.size()) != kPrefix) return 0;
    const char digit = state.back();
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

void CrownRow::LateUpdate() {
    const auto* animator = GetComponent<engine::Animator>();
    const int crowns = animator ? CrownsOf(animator->GetCurrentAnimatorStateInfo(0).name) : 0;
    // shown_ starts at -1, so the first pass draws the row even for 0 crowns.
    if (crowns == shown_) return;
    engine::Transform* row = transform();
    for (int i = 0; i < row->childCount(); ++i) {
        engine::Transform* crown = row->GetChild(i);
        auto* image = crown->GetComponent<engine::Image>();
        if (!image) continue;
        const bool won = i < crowns;
        image->set_sprite(engine::SharedFrom(won ? filled : empty));
        // Only newly filled crowns pop: going from 1 to 3 pops children 1 and 2, and the first
        // draw pops none.
        if (won && i >= shown_ && shown_ >= 0) {
            crown->set_localScale(engine::Vector3(1.3f, 1.3f, 1.3f));
            engine::DOScale(crown, 1.0f, 0.3f)->SetEase(engine::Ease::OutBack);
        }
    }
    shown_ = crowns;
}

CADENZO_COMPONENT(CrownRow, "CrownRow") {
    field("filled", &CrownRow::filled);
    field("empty", &CrownRow::empty);
}

}  // namespace game
