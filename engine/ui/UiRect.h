#pragma once
// An axis-aligned rectangle of the UI: a widget's rect in its own space, a clip rectangle in screen
// pixels, a glyph's place in an atlas. y grows upwards, as everywhere in the engine.

#include <algorithm>

#include "engine/math/Vector.h"

namespace engine {

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }

    /// Edges included, so that a point on the border of two touching widgets hits one of them.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
    bool Overlaps(const UiRect& o) const { return o.x < xMax() && o.xMax() > x && o.y < yMax() && o.yMax() > y; }
    /// The common part (zero size when they do not meet).
    UiRect Intersect(const UiRect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    static UiRect MinMax(Vector2 lo, Vector2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
    bool operator==(const UiRect& o) const = default;
};

}  // namespace engine
