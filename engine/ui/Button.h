#pragma once
// A push button: onClick fires when a press and its release both land on it while it is
// interactable.

#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button final : public Selectable, public IPointerClickHandler {
public:
    /// Connect with an owner (Connect(this, ...)) so that the callback ends with it.
    Signal<> onClick;

    void OnPointerClick(PointerEventData& e) override;
};

}  // namespace engine
