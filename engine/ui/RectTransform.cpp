/*
 * Computes a UI object's rect from its anchors, pivot and size delta, and keeps the transform's
 * local position in step with the anchor reference point. The reference already contained in the
 * local position is remembered, and Apply adds only the difference to a new one. The anchor, pivot
 * and size setters sync twice: before the change to settle what the parent did, and after it to
 * take in the new values. rect and Sync ask up the tree, while RectIn and SyncIn work from a
 * parent rect the caller already has.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

Vector2 lerp2(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

const RectTransform* parentRect(const Component& c) {
    Transform* p = c.transform()->parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

}  // namespace

// Every instance installs the same function, so repeating it changes nothing.
RectTransform::RectTransform() { Transform::SetReparentHook(&RectTransform::OnReparent); }

void RectTransform::OnReparent(Transform* moved, bool worldPositionStays) {
    // Moved keeping its local values: the next Sync keeps the anchored position. Moved keeping its
    // world place: the local position is right as it is, and the anchored position is measured from
    // the new parent's anchor reference point.
    if (!worldPositionStays) return;
    if (auto* rt = moved->gameObject()->GetComponent<RectTransform>()) rt->appliedReference_ = rt->AnchorReference();
}

void RectTransform::set_anchorMin(Vector2 v) {
    Sync();
    anchorMin_ = v;
    Changed();
}

void RectTransform::set_anchorMax(Vector2 v) {
    Sync();
    anchorMax_ = v;
    Changed();
}

void RectTransform::set_pivot(Vector2 v) {
    Sync();
    pivot_ = v;
    Changed();
}

void RectTransform::set_sizeDelta(Vector2 v) {
    Sync();
    sizeDelta_ = v;
    Changed();
}

void RectTransform::Changed() { Sync(); }

Vector2 RectTransform::anchoredPosition() const {
    Sync();
    Vector3 p = transform()->localPosition();
    return Vector2(p.x, p.y) - appliedReference_;
}

void RectTransform::set_anchoredPosition(Vector2 v) {
    Sync();
    Vector3 p = transform()->localPosition();
    transform()->set_localPosition({appliedReference_.x + v.x, appliedReference_.y + v.y, p.z});
}

Vector2 RectTransform::ParentSize() const {
    const RectTransform* parent = parentRect(*this);
    return parent ? parent->rect().size() : Vector2::zero();
}

UiRect RectTransform::rect() const {
    // A root canvas takes its size from the canvas, centred on the origin, which also ends the
    // recursion through the parents.
    if (const Canvas* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        Vector2 s = canvas->size();
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    const RectTransform* parent = parentRect(*this);
    return RectIn(parent ? parent->rect() : UiRect{});
}

UiRect RectTransform::RectIn(const UiRect& parentRect) const {
    Vector2 ps = parentRect.size();
    // Anchors 0 and 1 in a parent 800 wide with a delta of -20 give 780; a pivot of 0.5 then puts
    // x at -390.
    Vector2 size{ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                 ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    const RectTransform* parent = parentRect(*this);
    return parent ? ReferenceIn(parent->rect()) : Vector2::zero();
}

Vector2 RectTransform::ReferenceIn(const UiRect& pr) const {
    // The reference lies between the anchors at the pivot's fraction. With anchors 0.25 and 0.75,
    // pivot 0 and a parent from -400 to 400, it is at -200.
    Vector2 anchor = lerp2(anchorMin_, anchorMax_, pivot_);
    return {pr.x + pr.width * anchor.x, pr.y + pr.height * anchor.y};
}

void RectTransform::Sync() const {
    // Anchors do not place a root canvas, so its local position is left alone.
    if (const Canvas* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) return;
    Apply(AnchorReference());
}

void RectTransform::SyncIn(const UiRect& parentRect) const { Apply(ReferenceIn(parentRect)); }

void RectTransform::Apply(Vector2 reference) const {
    // Avoids writing to the transform when the reference has not moved.
    if (reference.x == appliedReference_.x && reference.y == appliedReference_.y) return;
    Vector3 p = transform()->localPosition();
    transform()->set_localPosition(
        {p.x + reference.x - appliedReference_.x, p.y + reference.y - appliedReference_.y, p.z});
    appliedReference_ = reference;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vector2 ps = ParentSize();
    Vector2 d = sizeDelta_;
    // Solves the size formula of RectIn for the delta: to be 500 wide with anchors spanning half
    // of 800, the delta is 100.
    if (axis == 0) d.x = size - ps.x * (anchorMax_.x - anchorMin_.x);
    else d.y = size - ps.y * (anchorMax_.y - anchorMin_.y);
    set_sizeDelta(d);
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    // The corners go through the transform, so its position must be current first.
    Sync();
    UiRect r = rect();
    const Transform* t = transform();
    out[0] = t->TransformPoint({r.xMin(), r.yMin(), 0});
    out[1] = t->TransformPoint({r.xMin(), r.yMax(), 0});
    out[2] = t->TransformPoint({r.xMax(), r.yMax(), 0});
    out[3] = t->TransformPoint({r.xMax(), r.yMin(), 0});
}

}  // namespace engine
