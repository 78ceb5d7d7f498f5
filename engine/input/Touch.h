#pragma once
// One finger on the screen, as seen in the current frame.

#include "engine/math/Vector.h"

namespace engine {

enum class TouchPhase {
    Began,       ///< the finger touched the screen in this frame
    Moved,       ///< it moved in this frame
    Stationary,  ///< it stays down without moving
    Ended,       ///< it left the screen in this frame (reported for one frame)
    Canceled,    ///< the system took it away (reported for one frame)
};

struct Touch {
    /// Stable for the touch's life; reused by later touches.
    int fingerId = -1;
    /// Screen pixels, origin at the bottom left.
    Vector2 position;
    /// Movement since the previous frame, pixels.
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Canceled;
    int tapCount = 1;
};

}  // namespace engine
