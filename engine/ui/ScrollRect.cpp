/*
 * Moves a content rect behind a viewport by dragging, then lets it glide or spring back. The drag
 * callbacks set the content's position, while LateUpdate measures the speed of that movement in
 * velocity_ and carries on with it once the drag is over. Bounds expresses view and content in the
 * viewport's local space, and CalculateOffset turns them into the correction that brings the
 * content back over the view. Positions are written through SetContentPosition, which leaves a
 * disabled axis alone.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Shortens an overshoot so that it approaches viewSize without reaching it, keeping the sign. With
// a view of 100, an overshoot of 50 gives (1 - 1 / 1.275) * 100, about 21.6.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.0f - 1.0f / ((std::fabs(overStretching) * 0.55f / viewSize) + 1.0f)) * viewSize *
           Mathf::Sign(overStretching);
}

// One step of a damped spring towards target; velocity carries over between calls. dt must be
// above 0, which LateUpdate ensures.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Past the target: stop on it, which also makes the velocity 0, so the spring does not swing
    // back and forth.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        velocity = (out - target) / dt;
    }
    return out;
}

Canvas* rootCanvasOf(const Transform* t) {
    Canvas* found = nullptr;
    for (; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) found = c;
    return found;
}

}  // namespace

RectTransform* ScrollRect::ViewRect() const { return viewport ? viewport.get() : GetComponent<RectTransform>(); }

void ScrollRect::Bounds(UiRect* view, UiRect* bounds) const {
    RectTransform* vp = ViewRect();
    RectTransform* c = content.get();
    if (!vp || !c) {
        *view = *bounds = {};
        return;
    }
    c->Sync();
    *view = vp->rect();
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}, hi = -lo;
    for (const Vector3& w : corners) {
        Vector3 p = vp->transform()->InverseTransformPoint(w);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Content smaller than the view counts as view-sized, placed by its pivot.
    Vector2 size = hi - lo, pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float s = axis == 0 ? size.x : size.y, v = axis == 0 ? view->width : view->height;
        if (s >= v) continue;
        // In a view 200 high, content 50 high with pivot y 1 grows by 150 at the bottom only, so
        // its top edge stays where it was.
        float grow = v - s, p = axis == 0 ? pivot.x : pivot.y;
        if (axis == 0) {
            lo.x -= grow * p;
            hi.x += grow * (1 - p);
        } else {
            lo.y -= grow * p;
            hi.y += grow * (1 - p);
        }
    }
    *bounds = UiRect::MinMax(lo, hi);
}

// The shift still needed after moving the content by delta, so that no gap opens inside the view.
// With a view from 0 to 100 and content from 0 to 300, a delta of 20 leaves a gap at the left and
// gives -20.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movementType == MovementType::Unrestricted) return offset;
    UiRect view, b;
    Bounds(&view, &b);
    Vector2 lo = b.min() + delta, hi = b.max() + delta;
    if (horizontal) {
        if (lo.x > view.xMin()) offset.x = view.xMin() - lo.x;
        else if (hi.x < view.xMax()) offset.x = view.xMax() - hi.x;
    }
    if (vertical) {
        if (hi.y < view.yMax()) offset.y = view.yMax() - hi.y;
        else if (lo.y > view.yMin()) offset.y = view.yMin() - lo.y;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 now = c->anchoredPosition();
    if (!horizontal) p.x = now.x;
    if (!vertical) p.y = now.y;
    c->set_anchoredPosition(p);
}

bool ScrollRect::LocalCursor(Vector2 screen, Vector2* out) const {
    RectTransform* vp = ViewRect();
    Canvas* canvas = rootCanvasOf(transform());
    if (!vp || !canvas) return false;
    Vector3 p = vp->transform()->InverseTransformPoint(canvas->ScreenToWorld(screen));
    *out = {p.x, p.y};
    return true;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    // Starts from the press point, not the current one, so the distance covered before the drag
    // threshold is not lost.
    if (!content || !LocalCursor(e.pressPosition, &pointerStart_)) return;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    Vector2 cursor;
    if (!dragging_ || !content || !LocalCursor(e.position, &cursor)) return;
    Vector2 position = contentStart_ + (cursor - pointerStart_);
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // The offset puts the content on the edge; elastic movement then gives back part of the
    // overshoot. Dragged 50 past the edge of a view of 100, it shows about 21.6 past it.
    position += offset;
    if (movementType == MovementType::Elastic) {
        UiRect view, b;
        Bounds(&view, &b);
        if (offset.x != 0) position.x -= rubberDelta(offset.x, view.width);
        if (offset.y != 0) position.y -= rubberDelta(offset.y, view.height);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    // A view scaled to nothing (a panel growing in from scale 0) has no bounds to measure: the
    // content would seem to lie outside them and be flung away. It stays where it is.
    if (const RectTransform* vp = ViewRect()) {
        const Vector3 s = vp->transform()->lossyScale();
        if (std::fabs(s.x) < 1e-4f || std::fabs(s.y) < 1e-4f) {
            prevPosition_ = c->anchoredPosition();
            return;
        }
    }
    Vector2 offset = CalculateOffset({});
    if (!dragging_ && (offset != Vector2::zero() || velocity_ != Vector2::zero())) {
        Vector2 position = c->anchoredPosition();
        float* pos[2] = {&position.x, &position.y};
        float* vel[2] = {&velocity_.x, &velocity_.y};
        const float off[2] = {offset.x, offset.y};
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType == MovementType::Elastic && off[axis] != 0) {
                float speed = *vel[axis];
                *pos[axis] = smoothDamp(*pos[axis], *pos[axis] + off[axis], speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                *vel[axis] = speed;
            } else if (inertia) {
                *vel[axis] *= std::pow(decelerationRate, dt);
                // The decay is a power of dt, so it does not depend on the frame rate, but it only
                // approaches 0; below 1 unit per second the glide is ended.
                if (std::fabs(*vel[axis]) < 1) *vel[axis] = 0;
                *pos[axis] += *vel[axis] * dt;
            } else {
                *vel[axis] = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The content has not moved yet, so the step is checked as a delta from its present
            // place; an axis that hits an edge loses its speed.
            Vector2 back = CalculateOffset(position - c->anchoredPosition());
            position += back;
            if (back.x != 0) velocity_.x = 0;
            if (back.y != 0) velocity_.y = 0;
        }
        SetContentPosition(position);
    }
    if (dragging_ && inertia) {
        Vector2 now = (c->anchoredPosition() - prevPosition_) / dt;
        // At a dt of 0.02 the new speed weighs 0.2, which evens out jerky input. Holding still
        // lets the speed fade, so a late release does not fling the content.
        velocity_ = velocity_ + (now - velocity_) * std::min(1.0f, dt * 10.0f);
    }
    prevPosition_ = c->anchoredPosition();
}

Vector2 ScrollRect::normalizedPosition() const {
    UiRect view, b;
    Bounds(&view, &b);
    Vector2 out;
    // How far the content exceeds the view. Content 300 wide in a view of 100, its left edge 50
    // left of the view's, gives 50 / 200 = 0.25. With next to no excess the result is 0 or 1.
    float hx = b.width - view.width, hy = b.height - view.height;
    out.x = hx > 0.01f ? (view.xMin() - b.xMin()) / hx : (view.xMin() > b.xMin() ? 1.0f : 0.0f);
    out.y = hy > 0.01f ? (view.yMin() - b.yMin()) / hy : (view.yMin() > b.yMin() ? 1.0f : 0.0f);
    return out;
}

void ScrollRect::set_normalizedPosition(Vector2 v) {
    RectTransform* c = content.get();
    if (!c) return;
    UiRect view, b;
    Bounds(&view, &b);
    Vector2 p = c->anchoredPosition();
    float hx = b.width - view.width, hy = b.height - view.height;
    if (horizontal && hx > 0) p.x += (view.xMin() - hx * Mathf::Clamp01(v.x)) - b.xMin();
    if (vertical && hy > 0) p.y += (view.yMin() - hy * Mathf::Clamp01(v.y)) - b.yMin();
    // Moving is in the content's parent space; scale between the viewport and the content is 1 here.
    SetContentPosition(p);
    // Otherwise an earlier glide would carry the content off the position just set.
    velocity_ = {};
}

}  // namespace engine
