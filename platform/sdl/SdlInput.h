#pragma once
// Turns SDL's input events into the engine's: mouse buttons and touches as pointers, keys
// (Space, B, Escape as the back key, and the rest of the keyboard the engine names) through
// engine::InputInjector, in screen pixels of the letterboxed view. Fingers drive the pointer
// through the engine's own touch-to-mouse rule, so SDL's synthetic mouse events from touches are
// ignored. Window and quit events are left to the caller. Main thread only.

#include <cstdint>
#include <map>

#include "engine/input/KeyCode.h"
#include "platform/sdl/Letterbox.h"

union SDL_Event;

namespace platform {

class SdlInput {
public:
    /// `letterbox` maps window coordinates; it must outlive this object.
    explicit SdlInput(const Letterbox& letterbox) : letterbox_(letterbox) {}

    /// Feeds an input event to the engine; true when the event was one.
    bool Handle(const SDL_Event& event);

    /// Lets go of every key, button and finger still held (focus lost, shutdown), so nothing stays
    /// stuck down.
    void ReleaseAll();

    /// The engine's key for an SDL key code (None for keys the engine does not name).
    static engine::KeyCode MapKey(int32_t sdlKey);

private:
    int FingerSlot(int64_t touchId, int64_t fingerId, bool create);

    const Letterbox& letterbox_;
    std::map<std::pair<int64_t, int64_t>, int> fingers_;  // SDL (touch device, finger) -> engine finger id
    std::map<int, bool> keysDown_;                        // engine key code -> held
    uint32_t buttonsDown_ = 0;                            // bit i: engine mouse button i
};

}  // namespace platform
