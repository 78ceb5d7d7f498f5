/*
 * Turns the event queue into one frame's input state. BeginFrame first clears what lasted a single
 * frame, then offers the queued events in order to Apply, which updates the held, down, up and
 * touch state. An event that Apply refuses stays queued for the next frame, together with later
 * events that share a control with it, as ControlsOf reports them. The primary finger also drives
 * mouse button 0, so touch and mouse events meet in the same mouse state.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>

namespace engine {

namespace {
// Each key, mouse button and finger is one control; a control changes at most once per frame.
constexpr int kMouseControl = 1 << 20;
// Keys, mouse and fingers share the int sets of controls, so their numbers start at separate
// offsets; finger 3, for example, is 2097152 + 3.
constexpr int kFingerControl = 1 << 21;

// Joins the frame loop when the program starts, so that registration never happens while the
// engine walks its subsystem list.
[[maybe_unused]] const bool kJoined = (InputSystem::Instance(), true);

bool Ended(const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }
}  // namespace

InputSystem& InputSystem::Instance() {
    // Allocated once and not deleted here, so the instance outlives the teardown of statics.
    static InputSystem* instance = new InputSystem();
    return *instance;
}

InputSystem::InputSystem() { Engine::Instance().AddSubsystem(this, SubsystemOrder::Input); }

bool InputSystem::anyHeld() const {
    return !keysHeld_.empty() || std::any_of(std::begin(mouseHeld_), std::end(mouseHeld_), [](bool b) { return b; });
}

bool InputSystem::anyDown() const {
    return !keysDown_.empty() || std::any_of(std::begin(mouseDown_), std::end(mouseDown_), [](bool b) { return b; });
}

Touch* InputSystem::ActiveTouch(int fingerId) {
    // An ended touch stays listed until the next BeginFrame, so it is skipped here; its finger id
    // may already belong to a new touch.
    for (Touch& t : touches_)
        if (t.fingerId == fingerId && !Ended(t)) return &t;
    return nullptr;
}

void InputSystem::BeginFrame() {
    std::fill(std::begin(mouseDown_), std::end(mouseDown_), false);
    std::fill(std::begin(mouseUp_), std::end(mouseUp_), false);
    keysDown_.clear();
    keysUp_.clear();
    // Ended touches are dropped here rather than when they end, which keeps them visible for
    // exactly one frame.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(), Ended), touches_.end());
    for (Touch& t : touches_) {
        // Surviving touches start out motionless; a TouchMove applied below raises the phase to
        // Moved and adds to the delta.
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
    }
    changed_.clear();
    // An event that would change a control twice in this frame waits for the next frame, and so
    // does every later event of the same control; other controls go on.
    std::deque<Event>& later = later_;  // empty: cleared at the end of the last frame's pass
    // Controls with an event already put off in this pass. Without it, a later event could
    // overtake an earlier one: after press, release, move, the release waits, and the move must
    // wait behind it.
    std::unordered_set<int> held;
    for (const Event& e : queue_) {
        int controls[2];
        ControlsOf(e, controls);
        const bool blocked = held.count(controls[0]) || (controls[1] && held.count(controls[1]));
        if (blocked || !Apply(e)) {
            later.push_back(e);
            held.insert(controls[0]);
            if (controls[1]) held.insert(controls[1]);
        }
    }
    // The events put off become the queue, still in their original order, and the scratch deque is
    // left empty for the next pass.
    queue_.swap(later);
    later.clear();
}

void InputSystem::ControlsOf(const Event& e, int out[2]) const {
    out[1] = 0;
    switch (e.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp: out[0] = e.code; return;
    case EventKind::MouseDown:
    case EventKind::MouseUp:
    case EventKind::MouseMove: out[0] = kMouseControl; return;
    default:
        // This reads primaryFinger_ as the events applied so far have left it, so the answer can
        // differ between two events of one pass.
        out[0] = kFingerControl + e.code;
        // The primary finger, or one that may become it, moves the pointer too.
        if (simulateMouseWithTouches && (primaryFinger_ < 0 || primaryFinger_ == e.code)) out[1] = kMouseControl;
        return;
    }
}

bool InputSystem::Apply(const Event& e) {
    switch (e.kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp: {
        if (ChangedThisFrame(e.code)) return false;
        const bool down = e.kind == EventKind::KeyDown;
        // The key is already in the wanted state: held (count 1) for a press, not held (count 0)
        // for a release. Returning true consumes the event without a second down or up.
        if (keysHeld_.count(e.code) == (down ? 1u : 0u)) return true;  // repeat or stray release
        if (down) {
            keysHeld_.insert(e.code);
            keysDown_.insert(e.code);
        } else {
            keysHeld_.erase(e.code);
            keysUp_.insert(e.code);
        }
        changed_.insert(e.code);
        return true;
    }
    case EventKind::MouseDown:
    case EventKind::MouseUp: {
        // Unknown buttons are consumed; returning false would keep them in the queue for good.
        if (!InRange(e.code)) return true;
        if (ChangedThisFrame(kMouseControl + e.code)) return false;
        const bool down = e.kind == EventKind::MouseDown;
        if (down) mousePosition_ = e.position;
        if (mouseHeld_[e.code] == down) return true;
        mouseHeld_[e.code] = down;
        (down ? mouseDown_ : mouseUp_)[e.code] = true;
        changed_.insert(kMouseControl + e.code);
        return true;
    }
    // A move marks no control as changed, so several in one frame all apply and the last position
    // wins.
    case EventKind::MouseMove: mousePosition_ = e.position; return true;
    case EventKind::TouchBegin: {
        if (ActiveTouch(e.code) || ignoredFingers_.count(e.code)) return true;  // already down
        if (ChangedThisFrame(kFingerControl + e.code)) return false;
        // A finger that ended in this frame no longer counts as down, although it is still listed.
        const bool others = std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) { return !Ended(t); });
        if (!multiTouchEnabled && others) {
            // Remembered until its end or cancel arrives, so that its moves are dropped and it
            // cannot turn into a touch halfway through.
            ignoredFingers_.insert(e.code);
            return true;
        }
        const bool primary = simulateMouseWithTouches && primaryFinger_ < 0;
        // Checked before anything is stored, so a refused event leaves no trace. When the primary
        // finger lifts and another lands in the same frame, the mouse button has just gone up, and
        // the new touch begins one frame later.
        if (primary && ChangedThisFrame(kMouseControl)) return false;
        Touch t;
        t.fingerId = e.code;
        t.position = e.position;
        t.phase = TouchPhase::Began;
        touches_.push_back(t);
        changed_.insert(kFingerControl + e.code);
        if (primary) {
            primaryFinger_ = e.code;
            mousePosition_ = e.position;
            if (!mouseHeld_[0]) {
                mouseHeld_[0] = true;
                mouseDown_[0] = true;
                changed_.insert(kMouseControl);
            }
        }
        return true;
    }
    case EventKind::TouchMove: {
        Touch* t = ActiveTouch(e.code);
        if (!t) return true;
        // Moves add up within a frame: from x = 10 to 14 and then to 20 gives 4 + 6 = 10.
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        // A touch that began in this frame keeps Began even if it also moves.
        if (t->phase == TouchPhase::Stationary) t->phase = TouchPhase::Moved;
        if (e.code == primaryFinger_) mousePosition_ = e.position;
        return true;
    }
    case EventKind::TouchEnd:
    case EventKind::TouchCancel: {
        if (ignoredFingers_.erase(e.code)) return true;
        Touch* t = ActiveTouch(e.code);
        if (!t) return true;
        const bool primary = e.code == primaryFinger_;
        // A begin and an end that arrive together are split here: the begin marked the finger as
        // changed, so the end waits for the next frame.
        if (ChangedThisFrame(kFingerControl + e.code) || (primary && ChangedThisFrame(kMouseControl))) return false;
        t->phase = e.kind == EventKind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
        changed_.insert(kFingerControl + e.code);
        if (primary) {
            primaryFinger_ = -1;
            if (mouseHeld_[0]) {
                mouseHeld_[0] = false;
                mouseUp_[0] = true;
                changed_.insert(kMouseControl);
            }
        }
        return true;
    }
    }
    return true;
}

// Also discards events not yet latched and puts both settings back to true. later_ needs no
// clearing, since BeginFrame leaves it empty.
void InputSystem::Reset() {
    queue_.clear();
    std::fill(std::begin(mouseHeld_), std::end(mouseHeld_), false);
    std::fill(std::begin(mouseDown_), std::end(mouseDown_), false);
    std::fill(std::begin(mouseUp_), std::end(mouseUp_), false);
    mousePosition_ = Vector2::zero();
    keysHeld_.clear();
    keysDown_.clear();
    keysUp_.clear();
    touches_.clear();
    ignoredFingers_.clear();
    primaryFinger_ = -1;
    changed_.clear();
    multiTouchEnabled = true;
    simulateMouseWithTouches = true;
}

}  // namespace engine
