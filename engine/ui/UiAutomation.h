#pragma once
// Drives and reads the UI by widget path for tests and scripted players: a path names an object
// under a root canvas ("MainPanel/MainNode/StartBtn", the canvas object itself left out), searched
// in the topmost canvas first. Clicks, presses and drags go through the real input path: the
// injector presses at the widget's centre on the screen, so the hit test decides what takes them.

#include <string>
#include <string_view>

#include "engine/math/Vector.h"

namespace engine {

class GameObject;

class UiAutomation {
public:
    /// The object at `path` under a root canvas (active or not), or null.
    static GameObject* Find(std::string_view path);
    /// The centre of the object's rect in screen pixels; false with `*error` when there is none.
    static bool ScreenCenter(std::string_view path, Vector2* out, std::string* error = nullptr);

    /// Taps the widget's centre (down in the next frame, up in the one after). False, and nothing
    /// tapped, when the widget is missing, inactive, or another widget lies over its centre.
    static bool Click(std::string_view path, std::string* error = nullptr);
    /// Presses (and keeps holding) the pointer at the widget's centre.
    static bool Press(std::string_view path, std::string* error = nullptr);
    static void Release();
    /// Presses at the widget's centre, moves by `delta` screen pixels in `frames` steps and releases,
    /// running the frames (one per step). Outside a frame only.
    static bool Drag(std::string_view path, Vector2 delta, int frames = 10, std::string* error = nullptr);

    /// The text of the Text at `path`; false when there is none.
    static bool ReadText(std::string_view path, std::string* out, std::string* error = nullptr);
    /// Active in the hierarchy (false when missing).
    static bool IsActive(std::string_view path);
    /// A selectable at `path` that would react now (false when missing or not a selectable).
    static bool IsInteractable(std::string_view path);
};

}  // namespace engine
