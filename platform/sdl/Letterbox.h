#pragma once
// Fits the game's fixed aspect (portrait 9:16) into a window of any shape: the largest rectangle of
// that aspect, centred, with bars on the other two sides. Also maps window coordinates (SDL's:
// points, origin top left) to the game's screen pixels (drawable pixels inside the rectangle,
// origin bottom left), so that input lines up with what is drawn on high-density displays too.

#include "engine/math/Vector.h"

namespace platform {

/// A rectangle of drawable pixels with the origin at the bottom left (as OpenGL counts them).
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Letterbox {
public:
    /// `aspectWidth` : `aspectHeight` is kept (9 : 16 unless given).
    explicit Letterbox(int aspectWidth = 9, int aspectHeight = 16);

    /// The window's size in points and its drawable size in pixels (they differ on high-density
    /// displays). Non-positive sizes give an empty viewport.
    void Update(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    /// Where the game is drawn, in drawable pixels; never larger than the drawable.
    const Viewport& viewport() const { return viewport_; }
    /// The window's size in points, as last given.
    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }

    /// A window position (points, origin top left) in screen pixels (origin at the viewport's
    /// bottom left), held inside the viewport so that a press on a bar lands on its edge.
    engine::Vector2 ToScreen(float windowX, float windowY) const;

private:
    int aspectWidth_;
    int aspectHeight_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    Viewport viewport_;
};

}  // namespace platform
