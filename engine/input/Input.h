#pragma once
// What the player does, as of the current frame: the primary pointer (mouse button 0, or the
// first finger when touches drive the mouse), touches, and keys. The state is latched once per
// frame at the frame's start (the input stage); a "Down" or "Up" is true for exactly that one
// frame. Events come from the backend or from InputInjector. Main thread only.

#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/math/Vector.h"

namespace engine {

class Input {
public:
    /// Button 0 (primary), 1 (secondary) or 2 (middle) is held in this frame.
    static bool GetMouseButton(int button);
    /// The button went down in this frame.
    static bool GetMouseButtonDown(int button);
    /// The button came up in this frame.
    static bool GetMouseButtonUp(int button);
    /// The pointer's position in screen pixels (origin at the bottom left; z is 0).
    static Vector3 mousePosition();

    /// Fingers reported in this frame (those that ended in it included).
    static int touchCount();
    /// Touch `index` of this frame (0 <= index < touchCount()); a bad index is logged and gives a
    /// cancelled touch with fingerId -1.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    /// The key is held in this frame.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// Any key or mouse button held / went down in this frame.
    static bool anyKey();
    static bool anyKeyDown();

    /// Off: only the first finger is reported while it stays down (others are ignored for their
    /// whole touch). Default on.
    static bool multiTouchEnabled();
    static void set_multiTouchEnabled(bool enabled);
    /// On (default): the first finger also acts as mouse button 0 and moves mousePosition.
    static bool simulateMouseWithTouches();
    static void set_simulateMouseWithTouches(bool enabled);
};

}  // namespace engine
