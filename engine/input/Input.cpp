/*
 * Answers the game's input queries by forwarding each one to the single InputSystem, and keeps no
 * state of its own. The answers change when InputSystem::BeginFrame runs, not when an event is
 * queued, so calls between two input stages agree with each other. Button numbers out of range
 * read as not pressed, because InputSystem checks them.
 */
#include "engine/input/Input.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/input/InputSystem.h"

namespace engine {

bool Input::GetMouseButton(int button) { return InputSystem::Instance().mouseHeld(button); }
bool Input::GetMouseButtonDown(int button) { return InputSystem::Instance().mouseDown(button); }
bool Input::GetMouseButtonUp(int button) { return InputSystem::Instance().mouseUp(button); }
Vector3 Input::mousePosition() {
    const Vector2 p = InputSystem::Instance().mousePosition();
    return {p.x, p.y, 0.0f};
}
int Input::touchCount() { return static_cast<int>(InputSystem::Instance().touches().size()); }
// Refers to the live list, which the next BeginFrame edits in place; copy the touches to keep them
// longer.
const std::vector<Touch>& Input::touches() { return InputSystem::Instance().touches(); }
Touch Input::GetTouch(int index) {
    const auto& all = InputSystem::Instance().touches();
    if (index < 0 || index >= static_cast<int>(all.size())) {
        Debug::LogError("Input.GetTouch: index " + std::to_string(index) + " out of bounds (touchCount " +
                        std::to_string(all.size()) + ")");
        return Touch{};
    }
    return all[static_cast<size_t>(index)];
}
bool Input::GetKey(KeyCode key) { return InputSystem::Instance().keyHeld(key); }
bool Input::GetKeyDown(KeyCode key) { return InputSystem::Instance().keyDown(key); }
bool Input::GetKeyUp(KeyCode key) { return InputSystem::Instance().keyUp(key); }
// A finger that drives the pointer counts here too, since it holds mouse button 0.
bool Input::anyKey() { return InputSystem::Instance().anyHeld(); }
bool Input::anyKeyDown() { return InputSystem::Instance().anyDown(); }
bool Input::multiTouchEnabled() { return InputSystem::Instance().multiTouchEnabled; }
// Read when a touch begins, so fingers already reported stay reported after a switch to off.
void Input::set_multiTouchEnabled(bool enabled) { InputSystem::Instance().multiTouchEnabled = enabled; }
bool Input::simulateMouseWithTouches() { return InputSystem::Instance().simulateMouseWithTouches; }
void Input::set_simulateMouseWithTouches(bool enabled) { InputSystem::Instance().simulateMouseWithTouches = enabled; }

}  // namespace engine
