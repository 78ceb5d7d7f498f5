#pragma once
// The input stage of the frame: queues the injected events and, at the start of every frame,
// latches them into the state Input reports for that frame. See InputInjector.h for the rules.

#include <deque>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"

namespace engine {

class InputSystem final : public Subsystem {
public:
    /// The one instance; it joins the frame loop when the program starts, ahead of every other
    /// subsystem (SubsystemOrder::Input).
    static InputSystem& Instance();
    static constexpr int kMouseButtons = 3;

    enum class EventKind {
        KeyDown,
        KeyUp,
        MouseDown,
        MouseUp,
        MouseMove,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel
    };
    struct Event {
        EventKind kind;
        int code = 0;  // key, mouse button or finger id
        Vector2 position;
    };
    void Enqueue(const Event& e) { queue_.push_back(e); }
    int pending() const { return static_cast<int>(queue_.size()); }

    // The state of the current frame.
    bool mouseHeld(int b) const { return InRange(b) && mouseHeld_[b]; }
    bool mouseDown(int b) const { return InRange(b) && mouseDown_[b]; }
    bool mouseUp(int b) const { return InRange(b) && mouseUp_[b]; }
    Vector2 mousePosition() const { return mousePosition_; }
    bool keyHeld(KeyCode k) const { return keysHeld_.count(static_cast<int>(k)) != 0; }
    bool keyDown(KeyCode k) const { return keysDown_.count(static_cast<int>(k)) != 0; }
    bool keyUp(KeyCode k) const { return keysUp_.count(static_cast<int>(k)) != 0; }
    bool anyHeld() const;
    bool anyDown() const;
    const std::vector<Touch>& touches() const { return touches_; }

    bool multiTouchEnabled = true;
    bool simulateMouseWithTouches = true;

    void BeginFrame() override;
    void Reset() override;

private:
    InputSystem();
    static bool InRange(int b) { return b >= 0 && b < kMouseButtons; }
    /// Applies one event to the frame's state; false (and nothing changed) when it would change a
    /// control a second time in this frame.
    bool Apply(const Event& e);
    /// The controls an event belongs to: held back together, so each keeps its own order.
    void ControlsOf(const Event& e, int out[2]) const;
    Touch* ActiveTouch(int fingerId);
    bool ChangedThisFrame(int control) const { return changed_.count(control) != 0; }

    std::deque<Event> queue_;
    std::deque<Event> later_;  // BeginFrame's scratch: kept, so that a frame allocates nothing
    bool mouseHeld_[kMouseButtons] = {};
    bool mouseDown_[kMouseButtons] = {};
    bool mouseUp_[kMouseButtons] = {};
    Vector2 mousePosition_;
    std::unordered_set<int> keysHeld_, keysDown_, keysUp_;
    std::vector<Touch> touches_;
    std::unordered_set<int> ignoredFingers_;
    int primaryFinger_ = -1;
    std::unordered_set<int> changed_;
};

}  // namespace engine
