#pragma once
// Pointer events for the UI. Each frame right after input, every pointer (the mouse, or each finger)
// is hit-tested against the raycast targets of the root canvases, topmost canvas and topmost widget
// first; press, release, click and drag go to the nearest object up the tree from the hit that
// handles them. A click is a press and a release on the same handler; a drag that another handler
// takes (a scroll list under a button) cancels the click. Gameplay asks IsPointerOverUI() to leave a
// tap alone that the UI took.

#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector.h"

namespace engine {

class GameObject;
class Graphic;

/// What a handler is told about the pointer.
struct PointerEventData {
    /// -1 for the mouse, else the finger's id.
    int pointerId = -1;
    /// Screen pixels, origin at the bottom left.
    Vector2 position;
    /// Movement since the previous frame.
    Vector2 delta;
    Vector2 pressPosition;
    /// The object whose graphic the press hit.
    GameObject* pointerPressRaycast = nullptr;
    bool dragging = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

class EventSystem {
public:
    /// Whether a pointer that went down in this frame landed on a raycast target.
    static bool IsPointerOverUI();
    /// The topmost raycast target under a screen position, or null.
    static Graphic* RaycastTopmost(Vector2 screenPosition);
    /// Off: only the first finger down drives the UI until it lifts. Default on.
    static bool multiTouchEnabled();
    static void set_multiTouchEnabled(bool enabled);
    /// Pixels a pressed pointer moves before a drag begins.
    static float pixelDragThreshold();
    static void set_pixelDragThreshold(float pixels);
};

}  // namespace engine
