#pragma once
// Feeds input events to the engine: tests and scripted runs call it directly, the desktop backend
// calls it from its event loop. Events are queued and become visible at the next frame's input
// stage, in order. A control changes at most once per frame: a press and a release that reach the
// same frame are shown in two frames (down, then up), so no press is ever lost between frames.
// Positions are screen pixels with the origin at the bottom left. Main thread only.

#include "engine/input/KeyCode.h"
#include "engine/math/Vector.h"

namespace engine {

class InputInjector {
public:
    /// Mouse button `button` goes down at `position`.
    static void PressPointer(Vector2 position, int button = 0);
    static void MovePointer(Vector2 position);
    static void ReleasePointer(int button = 0);
    /// A click: down in the next frame, up in the one after.
    static void Tap(Vector2 position, int button = 0);

    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    /// Down in the next frame, up in the one after.
    static void TapKey(KeyCode key);

    /// A finger touches the screen. Ids of fingers that are down must differ.
    static void BeginTouch(int fingerId, Vector2 position);
    static void MoveTouch(int fingerId, Vector2 position);
    static void EndTouch(int fingerId);
    static void CancelTouch(int fingerId);

    /// Events not yet latched.
    static int pendingEvents();
};

}  // namespace engine
