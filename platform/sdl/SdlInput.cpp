/*
 * Translates SDL mouse, touch and key events into InputInjector calls, remembering what is down so
 * that presses and releases stay paired. Handle records each press in the key, button or finger
 * state and clears it on release; a repeated press or an unmatched release is swallowed.
 * ReleaseAll empties the same state, so releases SDL delivers afterwards have no effect. Pointer
 * positions pass through the letterbox before they reach the engine.
 */
#include "platform/sdl/SdlInput.h"

#include <SDL2/SDL.h>

#include "engine/input/InputInjector.h"

namespace platform {

using engine::InputInjector;
using engine::KeyCode;

namespace {
// SDL numbers the middle button 2 and the right one 3, while the engine has right as 1 and middle
// as 2, hence a table. The result is also the bit index in `buttonsDown_`, and ReleaseAll walks
// bits 0 to 2, so a further button needs that loop widened.
int MapButton(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}
}  // namespace

KeyCode SdlInput::MapKey(int32_t k) {
    // Letters, digits and the ASCII controls share the engine's values.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(k);
    // Keypad digits have SDL codes of their own outside this range and end up as None.
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(k);
    // SDL's function key codes lie far from the engine's, so the offset is carried over: F5 is
    // SDLK_F1 + 4 and becomes KeyCode::F1 + 4. This needs the engine's F1 to F12 to be
    // consecutive.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_AC_BACK: return KeyCode::Escape;  // the phone's back key, where SDL reports one
    case SDLK_RETURN: return KeyCode::Return;
    // Shares its KeyCode with Return, and so also shares one held flag in Handle.
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_PAUSE: return KeyCode::Pause;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
    }
}

// Looks up the engine id of an SDL finger. An unknown finger gives -1, or is given a new id when
// `create` is set. The key includes the device because finger ids need not be unique across
// devices.
int SdlInput::FingerSlot(int64_t touchId, int64_t fingerId, bool create) {
    const auto key = std::make_pair(touchId, fingerId);
    auto it = fingers_.find(key);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // The smallest id not held by a finger that is down, as phones number them.
    int id = 0;
    // The map is ordered by SDL key, not by id, so the scan restarts after every bump. With held
    // ids 1, 0 in map order, 0 is taken, then 1 is taken, and the result is 2; with 0 and 2 held
    // it is 1.
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [k, v] : fingers_)
            if (v == id) {
                taken = true;
                ++id;
                break;
            }
    }
    fingers_[key] = id;
    return id;
}

bool SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // the finger events carry it
        const int button = MapButton(e.button.button);
        // Unmapped buttons still count as input, so the caller sees true though nothing is
        // injected.
        if (button < 0) return true;
        const uint32_t bit = 1u << button;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            if (buttonsDown_ & bit) return true;
            buttonsDown_ |= bit;
            InputInjector::PressPointer(
                letterbox_.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), button);
        } else {
            // Happens when ReleaseAll already let go of the button; a second release must not
            // reach the engine.
            if (!(buttonsDown_ & bit)) return true;
            buttonsDown_ &= ~bit;
            // Moves first, so that the release happens where the button came up, even if no motion
            // event preceded it.
            InputInjector::MovePointer(
                letterbox_.ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            InputInjector::ReleasePointer(button);
        }
        return true;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        InputInjector::MovePointer(letterbox_.ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger coordinates are normalised to the window.
        const engine::Vector2 pos = letterbox_.ToScreen(e.tfinger.x * static_cast<float>(letterbox_.windowWidth()),
                                                        e.tfinger.y * static_cast<float>(letterbox_.windowHeight()));
        if (e.type == SDL_FINGERDOWN) {
            // A second down for a finger already known must not begin its touch again, so the
            // lookup comes before the slot is created.
            if (FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, false) >= 0) return true;
            InputInjector::BeginTouch(FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, true), pos);
        } else {
            const int id = FingerSlot(e.tfinger.touchId, e.tfinger.fingerId, false);
            // After ReleaseAll a finger still on the glass is unknown, and is ignored until it
            // goes down again.
            if (id < 0) return true;
            if (e.type == SDL_FINGERMOTION) {
                InputInjector::MoveTouch(id, pos);
            } else {
                InputInjector::MoveTouch(id, pos);
                InputInjector::EndTouch(id);
                // Frees the id, so the next finger down can take it.
                fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
            }
        }
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const KeyCode key = MapKey(e.key.keysym.sym);
        if (key == KeyCode::None) return true;
        // operator[] adds an unseen key as not held; the reference lets both branches update the
        // stored flag.
        bool& held = keysDown_[static_cast<int>(key)];
        if (e.type == SDL_KEYDOWN) {
            if (e.key.repeat || held) return true;  // auto-repeat is not a new press
            held = true;
            InputInjector::PressKey(key);
        } else if (held) {
            held = false;
            InputInjector::ReleaseKey(key);
        }
        return true;
    }
    default: return false;
    }
}

void SdlInput::ReleaseAll() {
    // Flags are cleared but entries stay in the map, so the loop never alters the container it
    // walks.
    for (auto& [key, held] : keysDown_)
        if (held) {
            held = false;
            InputInjector::ReleaseKey(static_cast<KeyCode>(key));
        }
    for (int b = 0; b < 3; ++b)
        if (buttonsDown_ & (1u << b)) InputInjector::ReleasePointer(b);
    // Cleared only after the loop, which still reads the bits.
    buttonsDown_ = 0;
    // Held fingers are cancelled rather than ended, and without a final move, unlike on
    // SDL_FINGERUP.
    for (const auto& [k, id] : fingers_) InputInjector::CancelTouch(id);
    fingers_.clear();
}

}  // namespace platform
