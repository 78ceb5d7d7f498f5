/*
 * Derives one tint from the interactable flag, the canvas groups above and the pressed flag, and
 * puts it on a graphic. Presses, releases, enabling and set_interactable apply it at once.
 * LateUpdate applies it again because a group above can change without telling this object.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::set_interactable(bool v) {
    interactable_ = v;
    if (!v) pressed_ = false;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    // The walk starts at this object, so a group on it counts too. A disabled group neither blocks
    // nor ends the walk.
    for (Transform* t = transform(); t; t = t->parent()) {
        auto* group = t->gameObject()->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) continue;
        if (!group->interactable()) return false;
        if (group->ignoreParentGroups()) break;
    }
    return true;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

void Selectable::LateUpdate() { ApplyTint(); }

void Selectable::OnEnable() { ApplyTint(); }

void Selectable::OnDisable() {
    pressed_ = false;
    ApplyTint();
}

void Selectable::ApplyTint() {
    if (transition_ != Transition::ColorTint) return;
    Graphic* g = targetGraphic ? targetGraphic.get() : GetComponent<Graphic>();
    if (!g) return;
    bool on = IsInteractable();
    g->set_tint(!on ? disabledColor : (pressed_ ? pressedColor : normalColor));
}

}  // namespace engine
