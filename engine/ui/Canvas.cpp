/*
 * Flattens the UI hierarchy under a canvas into draw quads in screen pixels and a list of raycast
 * targets, and tracks which canvases are enabled. One recursive walk produces both outputs,
 * handing the parent's rect, group alpha, raycast blocking and mask clip down from node to node.
 * Positions go from a node's local plane through world space to canvas space, and then to pixels
 * by the scale factor. Enabling and disabling maintain a shared list that is filtered and sorted
 * whenever the root canvases are asked for.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/UiSubsystems.h"

namespace engine {
namespace {

// The reference tests false once its canvas is gone, so stale entries can be recognised and
// erased; the serial breaks ties between equal sorting orders.
struct CanvasEntry {
    Ref<Canvas> canvas;
    uint64_t serial;
};

std::vector<CanvasEntry>& enabledCanvases() {
    static std::vector<CanvasEntry> list;
    return list;
}

uint64_t nextSerial = 1;

/// A transform's local plane mapped to the screen: screen = origin + ex * x + ey * y.
struct ScreenMap {
    Vector2 origin, ex, ey;
    Vector2 operator()(Vector2 p) const { return origin + ex * p.x + ey * p.y; }
};

// The map is affine, so the images of the origin and the two unit points determine it: subtracting
// the origin's image leaves the axis vectors.
ScreenMap mapOf(const Canvas& canvas, const Transform* t) {
    Vector2 o = canvas.WorldToScreen(t->TransformPoint({0, 0, 0}));
    Vector2 x = canvas.WorldToScreen(t->TransformPoint({1, 0, 0}));
    Vector2 y = canvas.WorldToScreen(t->TransformPoint({0, 1, 0}));
    return {o, x - o, y - o};
}

/// World space to the screen, as an affine map (the canvas's transform is affine).
struct WorldMap {
    Vector2 origin, ex, ey, ez;
    Vector2 operator()(Vector3 p) const { return origin + ex * p.x + ey * p.y + ez * p.z; }

    // Four projections per walk replace three per widget: after this, placing a transform takes
    // only multiplications and additions, without going through the canvas's inverse transform
    // again.
    explicit WorldMap(const Canvas& canvas) {
        origin = canvas.WorldToScreen({0, 0, 0});
        ex = canvas.WorldToScreen({1, 0, 0}) - origin;
        ey = canvas.WorldToScreen({0, 1, 0}) - origin;
        ez = canvas.WorldToScreen({0, 0, 1}) - origin;
    }
    /// A world direction on the screen.
    Vector2 Linear(Vector3 d) const { return ex * d.x + ey * d.y + ez * d.z; }
    /// A transform's local plane on the screen.
    ScreenMap Of(const Transform* t) const {
        const Quaternion r = t->rotation();
        const Vector3 sc = t->lossyScale();
        const Vector2 o = (*this)(t->position());
        // Most widgets are not rotated: their axes are the world's, scaled.
        if (r.x == 0.0f && r.y == 0.0f && r.z == 0.0f) return {o, Linear({sc.x, 0, 0}), Linear({0, sc.y, 0})};
        return {o, Linear(r * Vector3(sc.x, 0, 0)), Linear(r * Vector3(0, sc.y, 0))};
    }
};

enum class UiPart : uint8_t { Other, Graphic, Rect, Group, Mask };

/// What a component is to the walk. A dynamic_cast per component per frame was most of a busy
/// canvas's walk: the answer is kept per dynamic type (a type seen through another type_info
/// object, as from another module, is asked once more and kept too).
UiPart partOf(Component* c) {
    // Shared by all canvases and filled without a lock, so walks must not run on several threads
    // at once. Types are compared by address, and the list grows only when a new address turns up.
    static std::vector<std::pair<const std::type_info*, UiPart>> known;
    const std::type_info* type = &typeid(*c);
    for (const auto& [t, part] : known)
        if (t == type) return part;
    UiPart part = UiPart::Other;
    if (dynamic_cast<Graphic*>(c)) part = UiPart::Graphic;
    else if (dynamic_cast<RectTransform*>(c)) part = UiPart::Rect;
    else if (dynamic_cast<CanvasGroup*>(c)) part = UiPart::Group;
    else if (dynamic_cast<Mask*>(c)) part = UiPart::Mask;
    known.emplace_back(type, part);
    return part;
}

UiRect boundsOf(const Vector2 (&p)[4]) {
    Vector2 lo = p[0], hi = p[0];
    for (const Vector2& v : p) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    return UiRect::MinMax(lo, hi);
}

// Passed by value down the walk, so a group or mask changes its own subtree and leaves siblings
// alone. The defaults are what the root starts with.
struct WalkState {
    float alpha = 1.0f;
    bool blocks = true;
    bool clipped = false;
    UiRect clip;
};

}  // namespace

// Zero, negative and NaN sizes are ignored and the old value stays, because scaleFactor divides by
// both components.
void Canvas::set_referenceResolution(Vector2 r) {
    if (r.x > 0 && r.y > 0) referenceResolution_ = r;
}

// The search starts at the parent, so the canvas does not find itself, and disabled canvases above
// do not count. Walk passes straight through nested canvases, so treating one as a root as well
// would draw its widgets twice.
bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

// The smaller ratio wins, so the whole reference area fits: a 1440 x 1280 screen with a 720 x 1280
// reference gives ratios 2 and 1, hence 1, and size() becomes 1440 x 1280. The lower bound keeps
// the divisions in size() and ScreenToWorld away from zero.
float Canvas::scaleFactor() const {
    float sx = static_cast<float>(Screen::width()) / referenceResolution_.x;
    float sy = static_cast<float>(Screen::height()) / referenceResolution_.y;
    return std::max(1e-6f, std::min(sx, sy));
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

// Canvas space has its origin at the centre, screen space at the bottom left, hence the half-size
// shift before scaling. At scale 1.5 and size 720 x 1280, canvas point (0, 0) lands on pixel (540,
// 960). Depth is dropped.
Vector2 Canvas::WorldToScreen(Vector3 world) const {
    Vector3 c = transform()->InverseTransformPoint(world);
    Vector2 s = size();
    float k = scaleFactor();
    return {(c.x + s.x * 0.5f) * k, (c.y + s.y * 0.5f) * k};
}

Vector3 Canvas::ScreenToWorld(Vector2 screen) const {
    Vector2 s = size();
    float k = scaleFactor();
    return transform()->TransformPoint({screen.x / k - s.x * 0.5f, screen.y / k - s.y * 0.5f, 0});
}

UiRect Canvas::ScreenRectOf(const Transform* t, const UiRect& local) const {
    ScreenMap m = mapOf(*this, t);
    Vector2 p[4] = {m(local.min()), m({local.xMin(), local.yMax()}), m(local.max()), m({local.xMax(), local.yMin()})};
    return boundsOf(p);
}

// Either output may be null and is then skipped. Nodes are visited parent first, since a child's
// rect needs its parent's, and children are appended later so that they lie on top.
void Canvas::Walk(std::vector<UiDrawQuad>* quads, std::vector<UiHitTarget>* hits) const {
    // One buffer serves every node to save allocations. This works because each node clears it on
    // entry and has finished with it before visiting its children.
    std::vector<Graphic*> graphics;
    const WorldMap world(*this);
    // `parentRect` is the parent's rect (empty when the parent has none), handed down so that no
    // node asks up the tree for it.
    auto visit = [&](auto& self, Transform* t, WalkState s, const UiRect& parentRect, bool root) -> void {
        GameObject* go = t->gameObject();
        // Returning here drops the whole subtree, not just this object.
        if (go->IsDestroyed() || !go->activeInHierarchy()) return;
        // One pass over the components: this walk runs every frame over every widget.
        RectTransform* rt = nullptr;
        const CanvasGroup* group = nullptr;
        const Mask* mask = nullptr;
        graphics.clear();
        for (const auto& c : go->components()) {
            Component* comp = c.get();
            if (comp == t || comp->IsDestroyed()) continue;
            switch (partOf(comp)) {
            case UiPart::Graphic:
                if (auto* g = static_cast<Graphic*>(comp); g->enabled()) graphics.push_back(g);
                break;
            case UiPart::Rect:
                if (!rt) rt = static_cast<RectTransform*>(comp);
                break;
            case UiPart::Group:
                if (auto* cg = static_cast<const CanvasGroup*>(comp); !group && cg->enabled()) group = cg;
                break;
            case UiPart::Mask:
                if (auto* m = static_cast<const Mask*>(comp); !mask && m->enabled()) mask = m;
                break;
            case UiPart::Other: break;
            }
        }
        // Applied before the graphics below, so a group also affects widgets on its own object.
        // Nested alphas of 0.5 and 0.5 give 0.25, while a group that ignores its parents starts
        // afresh from its own values.
        if (group) {
            if (group->ignoreParentGroups()) {
                s.alpha = group->alpha();
                s.blocks = group->blocksRaycasts();
            } else {
                s.alpha *= group->alpha();
                s.blocks = s.blocks && group->blocksRaycasts();
            }
        }
        // Stays empty without a RectTransform; such a node draws nothing, takes no hits and does
        // not mask, but its children are still visited with an empty parent rect.
        UiRect rect;
        if (rt) {
            // The root's rect always comes from the canvas size, centred on the origin, whatever
            // its RectTransform holds.
            if (root) {
                Vector2 sz = size();
                rect = {-sz.x * 0.5f, -sz.y * 0.5f, sz.x, sz.y};
            } else {
                rt->SyncIn(parentRect);
                rect = rt->RectIn(parentRect);
            }
            if (!graphics.empty()) {
                ScreenMap m = world.Of(t);
                // Screen pixels per unit of the rect's space, and whether its axes stay the screen's
                // (then glyph bitmaps, drawn pixel for pixel, are put on whole pixels).
                const float pixelScale = std::sqrt(std::fabs(m.ex.x * m.ey.y - m.ex.y * m.ey.x));
                // Mirrored axes fail the sign tests, and the tolerance is relative to the axis
                // length, so tiny rounding errors in a rotation do not turn snapping off.
                const bool upright = m.ex.x > 0 && m.ey.y > 0 && std::fabs(m.ex.y) <= 1e-4f * m.ex.x &&
                                     std::fabs(m.ey.x) <= 1e-4f * m.ey.y;
                for (Graphic* g : graphics) {
                    if (quads && !(mask && !mask->showMaskGraphic()) && s.alpha > 0.0f) {
                        // Quads from this index on belong to the current graphic and arrive in its
                        // local space. The loop maps them to the screen and compacts survivors in
                        // place; `w` never passes `i`, so no unread quad is overwritten.
                        size_t first = quads->size();
                        g->PopulateForScreen(*quads, rect, pixelScale);
                        size_t w = first;
                        for (size_t i = first; i < quads->size(); ++i) {
                            UiDrawQuad q = (*quads)[i];
                            for (Vector2& p : q.position) p = m(p);
                            if (q.glyphs && upright) {
                                // All four corners move by the first corner's rounding error,
                                // which keeps the quad's size: a corner at (10.3, 20.6) shifts the
                                // quad by (-0.3, 0.4).
                                const Vector2 d{std::round(q.position[0].x) - q.position[0].x,
                                                std::round(q.position[0].y) - q.position[0].y};
                                for (Vector2& p : q.position) p = p + d;
                            }
                            q.color.a *= s.alpha;
                            q.clipped = s.clipped;
                            q.clip = s.clip;
                            q.source = g;
                            // Only quads wholly outside the clip are dropped here; partly covered
                            // ones keep their full shape and carry the clip rectangle along.
                            if (q.color.a <= 0.0f || (s.clipped && !boundsOf(q.position).Overlaps(s.clip))) continue;
                            (*quads)[w++] = q;
                        }
                        quads->resize(w);
                    }
                    // Separate from the drawing conditions: a graphic that is fully transparent,
                    // or hidden by its mask's setting, still takes hits.
                    if (hits && g->raycastTarget() && s.blocks) hits->push_back({g, s.clipped, s.clip});
                }
            }
            // Comes after the node's own graphics, so a mask clips its descendants and not itself.
            // The clip is an axis-aligned bounding box even when the mask is rotated, and nested
            // masks narrow it by intersection.
            if (mask) {
                ScreenMap m = world.Of(t);
                Vector2 p[4] = {m(rect.min()), m({rect.xMin(), rect.yMax()}), m(rect.max()),
                                m({rect.xMax(), rect.yMin()})};
                UiRect r = boundsOf(p);
                s.clip = s.clipped ? s.clip.Intersect(r) : r;
                s.clipped = true;
            }
        }
        for (int i = 0; i < t->childCount(); ++i) self(self, t->GetChild(i), s, rect, false);
    };
    visit(visit, transform(), WalkState{}, UiRect{}, true);
}

void Canvas::BuildDrawList() {
    drawList_.clear();
    if (!isActiveAndEnabled()) return;
    // Read before the walk, because placing glyphs can grow an atlas and the comparison afterwards
    // has to notice it.
    const uint64_t growths = Font::atlasGrowths();
    Walk(&drawList_, nullptr);
    if (growths == Font::atlasGrowths()) return;
    // A glyph atlas grew while texts were placed: the texture coordinates made before are stale.
    // Every glyph is in place now, so the second walk adds none.
    drawList_.clear();
    Walk(&drawList_, nullptr);
}

// With no quad list, the walk never asks graphics for their quads, so collecting hits places no
// glyphs. It does still sync the rects, so the targets match the current layout.
std::vector<UiHitTarget> Canvas::CollectHitTargets() const {
    std::vector<UiHitTarget> hits;
    if (isActiveAndEnabled()) Walk(nullptr, &hits);
    return hits;
}

std::vector<Canvas*> Canvas::RootCanvases() {
    auto& list = enabledCanvases();
    std::erase_if(list, [](const CanvasEntry& e) { return !e.canvas; });
    // Points into the shared list, which must not change until the function returns. Filtering
    // happens on this copy, so inactive or nested canvases keep their entries and serials.
    std::vector<const CanvasEntry*> live;
    for (const CanvasEntry& e : list)
        if (e.canvas->isActiveAndEnabled() && e.canvas->isRootCanvas()) live.push_back(&e);
    // Serials are unique, so the order is complete: sorting orders 5, 0, 0 with serials 1, 2, 3
    // come out as serials 2, 3, 1.
    std::stable_sort(live.begin(), live.end(), [](const CanvasEntry* a, const CanvasEntry* b) {
        if (a->canvas->sortingOrder() != b->canvas->sortingOrder())
            return a->canvas->sortingOrder() < b->canvas->sortingOrder();
        return a->serial < b->serial;
    });
    std::vector<Canvas*> out;
    for (const CanvasEntry* e : live) out.push_back(e->canvas.get());
    return out;
}

// Each enabling takes a new serial, so a canvas switched off and on again moves above others of
// the same sorting order. Its old entry is erased first, which keeps one entry per canvas.
void Canvas::OnEnable() {
    detail::EnsureUiSubsystems();
    enableSerial_ = nextSerial++;
    auto& list = enabledCanvases();
    std::erase_if(list, [this](const CanvasEntry& e) { return !e.canvas || e.canvas.get() == this; });
    list.push_back({Ref<Canvas>(this), enableSerial_});
}

void Canvas::OnDisable() {
    std::erase_if(enabledCanvases(), [this](const CanvasEntry& e) { return !e.canvas || e.canvas.get() == this; });
}

}  // namespace engine
