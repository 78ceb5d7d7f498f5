#pragma once
// The base of widgets the player operates (buttons, toggles): an interactable flag that canvas
// groups above can override, and a colour-tint transition on a target graphic for the normal,
// pressed and disabled states.

#include "engine/core/MonoBehaviour.h"
#include "engine/math/Color.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Graphic;

class Selectable : public MonoBehaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None, ColorTint };

    bool interactable() const { return interactable_; }
    void set_interactable(bool v);
    /// Interactable itself and not turned off by a canvas group above.
    bool IsInteractable() const;
    /// Held down by a pointer right now.
    bool isPressed() const { return pressed_; }

    Transition transition() const { return transition_; }
    void set_transition(Transition t) { transition_ = t; }
    /// The graphic the tint goes to; unset, the object's own graphic.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void LateUpdate() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void ApplyTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
    Transition transition_ = Transition::ColorTint;
};

}  // namespace engine
