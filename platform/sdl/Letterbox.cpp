/*
 * Fits a fixed aspect into the drawable and maps window positions into that rectangle. Update
 * stores both sizes and derives the viewport from drawable pixels; ToScreen works from that stored
 * state, so Update has to run again after a size change.
 */
#include "platform/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace platform {

Letterbox::Letterbox(int aspectWidth, int aspectHeight)
    : aspectWidth_(std::max(aspectWidth, 1)), aspectHeight_(std::max(aspectHeight, 1)) {}

void Letterbox::Update(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    drawableWidth_ = drawableWidth;
    drawableHeight_ = drawableHeight;
    viewport_ = {};
    if (drawableWidth <= 0 || drawableHeight <= 0) return;
    // Integer cross-multiplication decides which side gets the bars, so an exact fit stays exact.
    const long long wide = static_cast<long long>(drawableWidth) * aspectHeight_;
    const long long tall = static_cast<long long>(drawableHeight) * aspectWidth_;
    int w = drawableWidth, h = drawableHeight;
    if (wide > tall) {
        // For 9:16 in a 1920x1080 drawable, wide is 30720 and tall 9720, so w is 607.5 rounded to
        // 608, and x becomes 656.
        w = static_cast<int>(std::lround(static_cast<double>(drawableHeight) * aspectWidth_ / aspectHeight_));
    } else if (wide < tall) {
        h = static_cast<int>(std::lround(static_cast<double>(drawableWidth) * aspectHeight_ / aspectWidth_));
    }
    // With an extreme aspect the rounding can reach 0; one pixel is the least a non-empty drawable
    // gets.
    w = std::clamp(w, 1, drawableWidth);
    h = std::clamp(h, 1, drawableHeight);
    viewport_ = {(drawableWidth - w) / 2, (drawableHeight - h) / 2, w, h};
}

engine::Vector2 Letterbox::ToScreen(float windowX, float windowY) const {
    if (viewport_.width <= 0 || windowWidth_ <= 0 || windowHeight_ <= 0) return {};
    const float sx = static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_);
    const float sy = static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_);
    // Drawable pixels from the bottom left, then relative to the viewport.
    const float px = windowX * sx - static_cast<float>(viewport_.x);
    // Flips y while still in points, then scales, so the window's top edge becomes the drawable's
    // full height.
    const float py = (static_cast<float>(windowHeight_) - windowY) * sy - static_cast<float>(viewport_.y);
    return {std::clamp(px, 0.0f, static_cast<float>(viewport_.width)),
            std::clamp(py, 0.0f, static_cast<float>(viewport_.height))};
}

}  // namespace platform
