#pragma once
// The size of the game's screen in pixels. The desktop backend sets it from the window; headless
// runs keep a portrait phone screen of 720 x 1280 (the UI's reference resolution).

namespace engine {

class Screen {
public:
    static int width();
    static int height();
    /// Set by the backend when the window is made or resized; non-positive sizes are ignored.
    static void SetResolution(int width, int height);
    /// Back to 720 x 1280.
    static void ResetResolution();
};

}  // namespace engine
