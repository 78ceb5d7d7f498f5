#pragma once
// The root of a UI tree: a screen-space overlay laid out at a reference resolution (720 x 1280)
// scaled to fit the game's screen (the letterboxed 9:16 view), with a sorting order between
// canvases. Each frame's render stage builds its draw list: quads in screen pixels, in hierarchy
// order (topmost last), with their texture, colour and clip rectangle, for the renderer to batch and
// for tests to read. Hit tests walk the same tree in the same order.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UiRect.h"

namespace engine {

class Graphic;

/// One textured quad of a canvas, ready to draw: corners in screen pixels (origin at the bottom
/// left) in the order bottom left, top left, top right, bottom right (a triangle repeats a corner).
struct UiDrawQuad {
    Vector2 position[4];
    Vector2 uv[4];
    /// Straight (not premultiplied) colour, canvas-group alpha applied.
    Color color = Color::white();
    /// Null draws the colour alone.
    const Texture2D* texture = nullptr;
    /// The texture is a glyph atlas (white, coverage in alpha).
    bool glyphs = false;
    /// For a glyph atlas: grows whenever its pixels change; upload the texture again when the highest
    /// version among its quads is new. 0 for sprites.
    uint64_t textureVersion = 0;
    /// Pixels outside `clip` are not drawn (masks); only when `clipped`.
    bool clipped = false;
    UiRect clip;
    /// The widget that made it.
    const Graphic* source = nullptr;
};

/// A raycast target as a hit test sees it: in hierarchy order, with the clipping of the masks above.
struct UiHitTarget {
    Graphic* graphic = nullptr;
    bool clipped = false;
    UiRect clip;
};

class Canvas final : public Behaviour {
public:
    /// Higher draws later (on top) and is hit-tested first.
    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int order) { sortingOrder_ = order; }
    Vector2 referenceResolution() const { return referenceResolution_; }
    void set_referenceResolution(Vector2 r);

    /// No enabled canvas above it: it draws on its own (a nested canvas draws with its root).
    bool isRootCanvas() const;
    /// Screen pixels per reference pixel: the reference resolution fitted inside the screen.
    float scaleFactor() const;
    /// The canvas rect in reference pixels: the screen divided by the scale factor (720 x 1280 on a
    /// 9:16 screen; the longer side grows on other shapes).
    Vector2 size() const;

    Vector2 WorldToScreen(Vector3 world) const;
    /// The point of the canvas plane under a screen position.
    Vector3 ScreenToWorld(Vector2 screen) const;
    /// A rect of `t` (in its local space) as screen pixels (the bounding box when rotated).
    UiRect ScreenRectOf(const class Transform* t, const UiRect& local) const;

    /// Rebuilds the draw list from the tree as it is now (the render stage calls it every frame).
    void BuildDrawList();
    /// The draw list of the last build.
    const std::vector<UiDrawQuad>& drawList() const { return drawList_; }
    /// The raycast targets as they are now, in hierarchy order (topmost last); groups that block no
    /// raycasts and inactive or disabled parts left out.
    std::vector<UiHitTarget> CollectHitTargets() const;

    /// Enabled root canvases, by sorting order (lowest first: the drawing order); ties in the order
    /// they were enabled.
    static std::vector<Canvas*> RootCanvases();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Walk(std::vector<UiDrawQuad>* quads, std::vector<UiHitTarget>* hits) const;

    int sortingOrder_ = 0;
    Vector2 referenceResolution_{720, 1280};
    std::vector<UiDrawQuad> drawList_;
    uint64_t enableSerial_ = 0;
};

}  // namespace engine
