/*
 * Shows an on/off value through the alpha of the checkmark's tint, leaving its other colour
 * channels as they are.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::set_isOn(bool v) {
    if (v == isOn_) return;
    isOn_ = v;
    UpdateGraphic();
    // Emitted last, so a listener reading isOn() already gets the new value.
    onValueChanged.Emit(v);
}

void Toggle::SetIsOnWithoutNotify(bool v) {
    isOn_ = v;
    UpdateGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) set_isOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    UpdateGraphic();
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.get()) {
        Color t = g->tint();
        t.a = isOn_ ? 1.0f : 0.0f;
        g->set_tint(t);
    }
}

}  // namespace engine
