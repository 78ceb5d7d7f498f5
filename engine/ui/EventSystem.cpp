/*
 * Turns mouse and touch input into pointer callbacks on components, and finds the graphic under a
 * screen point. BeginFrame reduces the frame's input to samples, and Process runs each through
 * Press, Move and Release against a PointerState that is kept between frames under the pointer's
 * id. Press stores the objects that the later steps address. The static EventSystem functions
 * share one UiEvents instance with EnsureUiSubsystems, which registers it with the engine beside
 * the drawing subsystem.
 */
#include "engine/ui/EventSystem.h"

#include <cmath>

#include <algorithm>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/detail/UiSubsystems.h"

namespace engine {
namespace {

struct PointerState {
    /// A fresh state at `at` (nothing pressed).
    static PointerState At(Vector2 at) {
        PointerState p;
        p.position = at;
        p.pressPosition = at;
        return p;
    }
    Vector2 position;
    Vector2 pressPosition;
    Ref<GameObject> raw;
    Ref<GameObject> press;
    Ref<Component> drag;
    bool dragging = false;
    bool eligibleForClick = false;
};

struct Sample {
    int id;
    Vector2 position;
    bool pressed, held, released;
};

// Searches from `from` up through its parents for the first live, active component that implements
// I. It returns a Component, not an I, so callers can still ask for its object and whether it is
// destroyed.
template <class I> Component* findHandler(GameObject* from) {
    for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
        for (const auto& c : t->gameObject()->components())
            if (!c->IsDestroyed() && dynamic_cast<I*>(c.get()) && c->isActiveAndEnabled()) return c.get();
    return nullptr;
}

// Cross-casts to the handler interface just before a call; a component destroyed since it was
// found yields null, so the call is skipped.
template <class I> I* as(Component* c) { return c && !c->IsDestroyed() ? dynamic_cast<I*>(c) : nullptr; }

class UiEvents final : public Subsystem {
public:
    bool overUi = false;
    bool multiTouch = true;
    float threshold = 10.0f;

    void BeginFrame() override {
        overUi = false;
        std::vector<Sample> samples;
        if (Input::touchCount() > 0) {
            for (const Touch& t : Input::touches()) {
                bool began = t.phase == TouchPhase::Began;
                bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                // With multi-touch off, a finger can become primary only in its Began phase, so
                // one already resting on the screen does not take over when the primary lifts. The
                // slot is freed before the sample is pushed, yet the release still goes through.
                if (!multiTouch) {
                    if (primary_ == kNone && began) primary_ = t.fingerId;
                    if (t.fingerId != primary_) continue;
                    if (ended) primary_ = kNone;
                }
                samples.push_back({t.fingerId, t.position, began, !ended, ended});
            }
        } else {
            Vector3 m = Input::mousePosition();
            samples.push_back(
                {-1, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)});
            primary_ = kNone;
        }
        for (const Sample& s : samples) Process(s);
    }

    void Reset() override {
        pointers_.clear();
        overUi = false;
        multiTouch = true;
        threshold = 10.0f;
        primary_ = kNone;
    }

private:
    static constexpr int kNone = -1000;

    PointerEventData Data(int id, const PointerState& p, Vector2 delta) const {
        PointerEventData e;
        e.pointerId = id;
        e.position = p.position;
        e.delta = delta;
        e.pressPosition = p.pressPosition;
        e.pointerPressRaycast = p.raw.get();
        e.dragging = p.dragging;
        return e;
    }

    void Process(const Sample& s) {
        PointerState& p = pointers_[s.id];
        // A new press may land far from where this pointer was last seen, so that jump is not
        // reported as movement.
        Vector2 delta = s.pressed ? Vector2::zero() : s.position - p.position;
        p.position = s.position;
        if (s.pressed) Press(s.id, p);
        if (s.held && !s.pressed) Move(s.id, p, delta);
        if (s.released) Release(s.id, p, delta);
    }

    void Press(int id, PointerState& p) {
        // Drops whatever an earlier press left behind. A press that hits no graphic thus leaves
        // press and drag empty, and Move and Release send nothing for it.
        p = PointerState::At(p.position);
        Graphic* hit = EventSystem::RaycastTopmost(p.position);
        if (!hit) return;
        overUi = true;
        GameObject* go = hit->gameObject();
        p.raw = Ref<GameObject>(go);
        p.eligibleForClick = true;
        PointerEventData e = Data(id, p, {});
        Component* down = findHandler<IPointerDownHandler>(go);
        if (auto* h = as<IPointerDownHandler>(down)) h->OnPointerDown(e);
        Component* press = down ? down : findHandler<IPointerClickHandler>(go);
        if (press && !press->IsDestroyed()) p.press = Ref<GameObject>(press->gameObject());
        if (Component* drag = findHandler<IDragHandler>(go)) p.drag = Ref<Component>(drag);
    }

    void Move(int id, PointerState& p, Vector2 delta) {
        if (!p.drag) return;
        // Distance is taken from the press point, not per frame: at a threshold of 10, moves of 6
        // and then 5 pixels the same way give 11 and start the drag.
        if (!p.dragging && Vector2::Distance(p.position, p.pressPosition) >= threshold) {
            p.dragging = true;
            PointerEventData e = Data(id, p, delta);
            if (auto* h = as<IBeginDragHandler>(p.drag.get())) h->OnBeginDrag(e);
            // The drag belongs to another handler (a list under a button): the press is over.
            if (p.press && p.drag && p.press.get() != p.drag->gameObject()) {
                if (auto* up = as<IPointerUpHandler>(findHandler<IPointerUpHandler>(p.press.get()))) up->OnPointerUp(e);
                // An empty press keeps Release from sending a second OnPointerUp.
                p.press = Ref<GameObject>();
                p.eligibleForClick = false;
            }
        }
        if (p.dragging && p.drag && (delta.x != 0 || delta.y != 0)) {
            PointerEventData e = Data(id, p, delta);
            if (auto* h = as<IDragHandler>(p.drag.get())) h->OnDrag(e);
        }
    }

    void Release(int id, PointerState& p, Vector2 delta) {
        // A pointer that lifts is no longer held, so Process skipped Move; its last movement is
        // delivered here, before up, click and end of drag.
        if (delta.x != 0 || delta.y != 0) Move(id, p, delta);
        PointerEventData e = Data(id, p, delta);
        if (GameObject* press = p.press.get()) {
            if (auto* up = as<IPointerUpHandler>(findHandler<IPointerUpHandler>(press))) up->OnPointerUp(e);
            // A second raycast finds what lies under the pointer after OnPointerUp has run; the
            // click goes out only if its handler sits on the pressed object. A drag by that same
            // object does not prevent it.
            Graphic* now = EventSystem::RaycastTopmost(p.position);
            Component* click = now ? findHandler<IPointerClickHandler>(now->gameObject()) : nullptr;
            if (p.eligibleForClick && click && click->gameObject() == press)
                if (auto* h = as<IPointerClickHandler>(click)) h->OnPointerClick(e);
        }
        if (p.dragging && p.drag)
            if (auto* h = as<IEndDragHandler>(p.drag.get())) h->OnEndDrag(e);
        p = PointerState::At(p.position);
    }

    std::map<int, PointerState> pointers_;
    int primary_ = kNone;
};

class UiDraw final : public Subsystem {
public:
    void Render() override {
        for (Canvas* c : Canvas::RootCanvases()) c->BuildDrawList();
    }
};

UiEvents& events() {
    static UiEvents e;
    return e;
}

}  // namespace

namespace detail {

void EnsureUiSubsystems() {
    static UiDraw draw;
    static bool added = false;
    if (added) return;
    added = true;
    Engine::Instance().AddSubsystem(&events(), SubsystemOrder::UiEvents);
    Engine::Instance().AddSubsystem(&draw, SubsystemOrder::UiDraw);
}

}  // namespace detail

bool EventSystem::IsPointerOverUI() { return events().overUi; }

// Both lists are walked from the back, so later entries win. Clips are compared in screen pixels,
// while the hit test takes the point in the graphic's local space.
Graphic* EventSystem::RaycastTopmost(Vector2 screenPosition) {
    std::vector<Canvas*> canvases = Canvas::RootCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        std::vector<UiHitTarget> hits = canvas->CollectHitTargets();
        Vector3 world = canvas->ScreenToWorld(screenPosition);
        for (auto h = hits.rbegin(); h != hits.rend(); ++h) {
            if (h->clipped && !h->clip.Contains(screenPosition)) continue;
            // A widget scaled to nothing (a panel hidden by scale) covers no point of the screen.
            const Vector3 scale = h->graphic->transform()->lossyScale();
            if (std::abs(scale.x) < 1e-6f || std::abs(scale.y) < 1e-6f) continue;
            Vector3 local = h->graphic->transform()->InverseTransformPoint(world);
            if (h->graphic->HitTestLocal({local.x, local.y})) return h->graphic;
        }
    }
    return nullptr;
}

bool EventSystem::multiTouchEnabled() { return events().multiTouch; }
void EventSystem::set_multiTouchEnabled(bool enabled) { events().multiTouch = enabled; }
float EventSystem::pixelDragThreshold() { return events().threshold; }
// Negative values become 0, at which a drag begins on the first held frame after the press, even
// without movement.
void EventSystem::set_pixelDragThreshold(float pixels) { events().threshold = std::max(0.0f, pixels); }

}  // namespace engine
