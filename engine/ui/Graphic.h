#pragma once
// A visible UI element (image, text): a colour, whether it takes pointer hits, and its quads, made in
// its rect's local space and placed on the screen by the canvas.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/ui/Canvas.h"

namespace engine {

class RectTransform;

class Graphic : public Behaviour {
public:
    Color color() const { return color_; }
    void set_color(Color c) { color_ = c; }
    /// Takes pointer hits (and blocks what lies under it).
    bool raycastTarget() const { return raycastTarget_; }
    void set_raycastTarget(bool v) { raycastTarget_ = v; }
    /// A second colour multiplied in when drawing: what buttons tint and toggles fade, so that the
    /// graphic's own colour stays as set.
    Color tint() const { return tint_; }
    void set_tint(Color c) { tint_ = c; }

    /// The object's rect transform (null on an object without one: then nothing is drawn).
    RectTransform* rectTransform() const;
    /// The root canvas above (or on) this object.
    Canvas* canvas() const;

    /// Appends this graphic's quads over `rect` (its rect now) with corners in the rect's local space.
    virtual void Populate(std::vector<UiDrawQuad>& out, const UiRect& rect) const = 0;
    /// As Populate, for a rect shown at `pixelScale` screen pixels per unit of its space (what the
    /// canvas calls): texts raster their glyphs at the size they have on the screen.
    virtual void PopulateForScreen(std::vector<UiDrawQuad>& out, const UiRect& rect, float pixelScale) const {
        (void)pixelScale;
        Populate(out, rect);
    }
    /// Whether a point of the rect's local space takes a hit (inside the rect by default).
    virtual bool HitTestLocal(Vector2 local) const;

protected:
    /// The colour quads are drawn with.
    Color drawColor() const;
    /// Appends a quad over `r` with the uv rectangle `uv`.
    static void AddQuad(std::vector<UiDrawQuad>& out, const UiRect& r, const UiRect& uv, Color c,
                        const Texture2D* texture);

private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace engine
