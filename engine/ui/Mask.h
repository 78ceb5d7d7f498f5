#pragma once
// Clips everything below its object to its object's rect (drawing and pointer hits alike), as a
// scroll list's viewport needs. Rectangular: the clip is the rect's bounding box on the screen.

#include "engine/core/Behaviour.h"

namespace engine {

class Mask final : public Behaviour {
public:
    /// Whether the masking object's own graphic is drawn (it still takes hits).
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void set_showMaskGraphic(bool v) { showMaskGraphic_ = v; }

private:
    bool showMaskGraphic_ = true;
};

}  // namespace engine
