/*
 * Turns each call into an event at the back of InputSystem's queue; nothing the game can read
 * changes until the next BeginFrame applies it. Calls are not checked here: a bad button or an
 * unknown finger is dropped only when the event is applied.
 */
#include "engine/input/InputInjector.h"

#include "engine/input/InputSystem.h"

namespace engine {

namespace {
using K = InputSystem::EventKind;
// The default position serves events whose position is not read, such as releases and keys.
void Push(K kind, int code, Vector2 pos = {}) { InputSystem::Instance().Enqueue({kind, code, pos}); }
}  // namespace

void InputInjector::PressPointer(Vector2 position, int button) { Push(K::MouseDown, button, position); }
void InputInjector::MovePointer(Vector2 position) { Push(K::MouseMove, 0, position); }
void InputInjector::ReleasePointer(int button) { Push(K::MouseUp, button); }
// Both events are queued at once, and InputSystem holds the release back a frame. If the button
// was already held, the press changes nothing and the release can show in the first frame.
void InputInjector::Tap(Vector2 position, int button) {
    PressPointer(position, button);
    ReleasePointer(button);
}
void InputInjector::PressKey(KeyCode key) { Push(K::KeyDown, static_cast<int>(key)); }
void InputInjector::ReleaseKey(KeyCode key) { Push(K::KeyUp, static_cast<int>(key)); }
void InputInjector::TapKey(KeyCode key) {
    PressKey(key);
    ReleaseKey(key);
}
void InputInjector::BeginTouch(int fingerId, Vector2 position) { Push(K::TouchBegin, fingerId, position); }
void InputInjector::MoveTouch(int fingerId, Vector2 position) { Push(K::TouchMove, fingerId, position); }
void InputInjector::EndTouch(int fingerId) { Push(K::TouchEnd, fingerId); }
void InputInjector::CancelTouch(int fingerId) { Push(K::TouchCancel, fingerId); }
int InputInjector::pendingEvents() { return InputSystem::Instance().pending(); }

}  // namespace engine
