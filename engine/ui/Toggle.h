#pragma once
// An on/off switch: a click flips isOn, the checkmark graphic shows while it is on, and
// onValueChanged tells the new value.

#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    bool isOn() const { return isOn_; }
    /// Tells onValueChanged when the value changes.
    void set_isOn(bool v);
    void SetIsOnWithoutNotify(bool v);

    /// The checkmark: drawn while on, hidden (alpha 0) while off.
    Ref<Graphic> graphic;
    Signal<bool> onValueChanged;

    void OnPointerClick(PointerEventData& e) override;

protected:
    void OnEnable() override;

private:
    void UpdateGraphic();
    bool isOn_ = true;
};

}  // namespace engine
