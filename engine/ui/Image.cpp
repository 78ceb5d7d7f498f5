/*
 * Turns a sprite, or a plain colour, into quads over a rect. Populate works out the sprite's part
 * of its texture as a uv rectangle and then branches on the type: simple gives one quad, sliced up
 * to nine, filled a strip of the rect or a fan of triangles. Simple and filled images pass the
 * rect through AspectRect first, while sliced ones use it whole. Without a usable texture the
 * quads carry a null texture and show only the colour.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

/// Reference pixels per sprite pixel.
float unitScale(const Sprite& s) { return s.pixelsPerUnit() > 0 ? 100.0f / s.pixelsPerUnit() : 1.0f; }

// Maps a point of r linearly into uv, so cut shapes keep the picture in place. A side of zero
// length maps to the start of uv instead of dividing by zero.
Vector2 uvAt(const UiRect& r, const UiRect& uv, Vector2 p) {
    float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
    float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return {uv.x + uv.width * fx, uv.y + uv.height * fy};
}

}  // namespace

void Image::set_spriteAsset(Ref<Sprite> s) {
    if (!s) {
        sprite_.reset();
        return;
    }
    sprite_ = SharedFrom(s);
    // With no shared owner to join, the image holds a copy of its own.
    if (!sprite_) sprite_ = std::make_shared<Sprite>(*s);
}

void Image::set_fillAmount(float f) { fillAmount_ = Mathf::Clamp01(f); }

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite_) return;
    // At 50 pixels per unit the scale is 2, so a sprite 64 pixels wide gives a rect 128 wide.
    float k = unitScale(*sprite_);
    // With the anchors together the parent's size adds nothing, and the size delta is the whole
    // size.
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({sprite_->rect().width * k, sprite_->rect().height * k});
}

// Shrinks one side until the rect has the sprite's ratio, sharing the spare room by the pivot. A
// square sprite in a 200 x 100 rect with a centred pivot gets width 100, and x goes from -100 to
// -50.
UiRect Image::AspectRect(const UiRect& r) const {
    if (!preserveAspect_ || !sprite_ || sprite_->rect().height <= 0 || r.height <= 0) return r;
    float spriteRatio = sprite_->rect().width / sprite_->rect().height;
    float rectRatio = r.width / r.height;
    // The rect is placed by the pivot: its corner is at -pivot * size.
    Vector2 pivot{r.width > 0 ? -r.x / r.width : 0.5f, r.height > 0 ? -r.y / r.height : 0.5f};
    UiRect out = r;
    if (spriteRatio > rectRatio) {
        out.height = r.width / spriteRatio;
        out.y = r.y + (r.height - out.height) * pivot.y;
    } else {
        out.width = r.height * spriteRatio;
        out.x = r.x + (r.width - out.width) * pivot.x;
    }
    return out;
}

void Image::Populate(std::vector<UiDrawQuad>& out, const UiRect& r) const {
    UiRect uv{0, 0, 1, 1};
    const Texture2D* texture = nullptr;
    // The size checks also keep the divisions below from having a zero divisor.
    if (sprite_ && sprite_->texture() && sprite_->texture()->width() > 0 && sprite_->texture()->height() > 0) {
        texture = sprite_->texture().get();
        float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
        const Sprite::Rect& sr = sprite_->rect();
        // A 32 x 32 sprite at (64, 0) in a 128 x 128 texture gives {0.5, 0, 0.25, 0.25}.
        uv = {sr.x / tw, sr.y / th, sr.width / tw, sr.height / th};
    }
    Color c = drawColor();
    switch (type_) {
    case Type::Simple: AddQuad(out, AspectRect(r), uv, c, texture); break;
    case Type::Sliced: PopulateSliced(out, r, uv, c); break;
    case Type::Filled: PopulateFilled(out, AspectRect(r), uv, c); break;
    }
}

void Image::PopulateSliced(std::vector<UiDrawQuad>& out, const UiRect& r, const UiRect& uv, Color c) const {
    const Texture2D* texture = sprite_ ? sprite_->texture().get() : nullptr;
    Sprite::Border b = sprite_ ? sprite_->border() : Sprite::Border{};
    if (!texture || (b.left <= 0 && b.right <= 0 && b.top <= 0 && b.bottom <= 0)) {
        AddQuad(out, r, uv, c, texture);
        return;
    }
    float k = unitScale(*sprite_);
    // Borders are in sprite pixels. The scale applies to positions only; the uv cuts further down
    // use the unscaled borders over the texture size.
    float l = b.left * k, rr = b.right * k, bt = b.bottom * k, tp = b.top * k;
    // Borders wider than the rect shrink together, as the picture cannot overlap itself.
    if (l + rr > r.width && l + rr > 0) {
        // Borders of 20 and 40 in a rect 30 wide are halved to 10 and 20, which leaves the middle
        // column empty.
        float s = r.width / (l + rr);
        l *= s;
        rr *= s;
    }
    if (bt + tp > r.height && bt + tp > 0) {
        float s = r.height / (bt + tp);
        bt *= s;
        tp *= s;
    }
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    const float xs[4] = {r.xMin(), r.xMin() + l, r.xMax() - rr, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bt, r.yMax() - tp, r.yMax()};
    const float us[4] = {uv.xMin(), uv.xMin() + b.left / tw, uv.xMax() - b.right / tw, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + b.bottom / th, uv.yMax() - b.top / th, uv.yMax()};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Skips cells without area, such as the column of a missing border or a middle
            // squeezed to nothing.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            AddQuad(out, UiRect::MinMax({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}),
                    UiRect::MinMax({us[x], vs[y]}, {us[x + 1], vs[y + 1]}), c, texture);
        }
}

void Image::PopulateFilled(std::vector<UiDrawQuad>& out, const UiRect& r, const UiRect& uv, Color c) const {
    const Texture2D* texture = sprite_ ? sprite_->texture().get() : nullptr;
    const float f = fillAmount_;
    if (f <= 0.0f) return;
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        UiRect part = r;
        if (fillMethod_ == FillMethod::Horizontal) {
            part.width = r.width * f;
            // The strip starts at the left by default; for the other origin it is pushed against
            // the far edge. The vertical case does the same with the top.
            if (fillOrigin_ == Right) part.x = r.xMax() - part.width;
        } else {
            part.height = r.height * f;
            if (fillOrigin_ == Top) part.y = r.yMax() - part.height;
        }
        // The uv is cut at the same points as the rect, so the fill uncovers the picture and does
        // not squeeze it: 0.25 from the left shows the sprite's left quarter.
        AddQuad(out, part, UiRect::MinMax(uvAt(r, uv, part.min()), uvAt(r, uv, part.max())), c, texture);
        return;
    }
    if (f >= 1.0f) {
        AddQuad(out, r, uv, c, texture);
        return;
    }
    // A fan from the centre along the rect's edge, from the origin's direction through the swept
    // angle; each slice is a triangle (a quad with its last corner repeated).
    const float twoPi = 2.0f * Mathf::PI;
    const float starts[4] = {-0.5f * Mathf::PI, 0.0f, 0.5f * Mathf::PI, Mathf::PI};
    // Indexed by the Origin360 values; the clamp keeps any other origin inside the array.
    const float start = starts[std::clamp(fillOrigin_, 0, 3)];
    const float sweep = f * twoPi;
    // Angles grow anticlockwise with y pointing up, so a clockwise fill counts them down.
    const float dir = fillClockwise_ ? -1.0f : 1.0f;
    const Vector2 centre = r.center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    auto edgePoint = [&](float s) {
        float a = start + dir * s;
        float dx = std::cos(a), dy = std::sin(a);
        // Stretches the direction until it meets the nearer pair of sides; 1e30 rules out a pair
        // the ray runs parallel to. In a 100 x 60 rect, angle 0 gives t = 50, the middle of the
        // right side.
        float t = std::min(std::fabs(dx) > 1e-7f ? hw / std::fabs(dx) : 1e30f,
                           std::fabs(dy) > 1e-7f ? hh / std::fabs(dy) : 1e30f);
        return Vector2(centre.x + dx * t, centre.y + dy * t);
    };
    std::vector<std::pair<float, Vector2>> rim{{0.0f, edgePoint(0.0f)}};
    const Vector2 corners[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
    for (Vector2 k : corners) {
        float a = std::atan2(k.y - centre.y, k.x - centre.x);
        // The corner's angle from the start, measured in the fill's direction and brought into 0
        // to 2 pi. Clockwise from the top of a square, the top right corner is at pi / 4, so a
        // quarter fill includes it and draws two slices.
        float s = std::fmod(dir * (a - start), twoPi);
        if (s < 0) s += twoPi;
        // A corner exactly at the start or the end is already on the rim as an end point.
        if (s > 0.0f && s < sweep) rim.push_back({s, k});
    }
    // Corners were added in a fixed order; the slices need them in sweep order, after the starting
    // point.
    std::sort(rim.begin() + 1, rim.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rim.push_back({sweep, edgePoint(sweep)});
    for (size_t i = 0; i + 1 < rim.size(); ++i) {
        UiDrawQuad q;
        const Vector2 p[4] = {centre, rim[i].second, rim[i + 1].second, rim[i + 1].second};
        for (int j = 0; j < 4; ++j) {
            q.position[j] = p[j];
            q.uv[j] = uvAt(r, uv, p[j]);
        }
        q.color = c;
        q.texture = texture;
        out.push_back(q);
    }
}

}  // namespace engine
