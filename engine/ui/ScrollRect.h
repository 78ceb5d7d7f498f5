#pragma once
// A scrolling list: its content moves inside a viewport (clip it with a Mask) when dragged, keeps
// moving with inertia after the release, and is pulled back elastically (or held, when clamped) when
// it goes past the viewport's edges. The normalized position is 0 at the left / bottom end and 1 at
// the right / top.

#include "engine/core/MonoBehaviour.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiRect.h"

namespace engine {

class RectTransform;

class ScrollRect final : public MonoBehaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    /// Unset: this object's rect.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    /// Seconds the elastic pull-back takes, roughly.
    float elasticity = 0.1f;
    bool inertia = true;
    /// The share of the velocity left after one second.
    float decelerationRate = 0.135f;

    Vector2 velocity() const { return velocity_; }
    void set_velocity(Vector2 v) { velocity_ = v; }
    Vector2 normalizedPosition() const;
    void set_normalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    bool dragging() const { return dragging_; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;

protected:
    void OnDisable() override;

private:
    RectTransform* ViewRect() const;
    /// The viewport's rect and the content's bounds, both in the viewport's space.
    void Bounds(UiRect* view, UiRect* content) const;
    /// How far the content must move (after moving it by `delta`) to be back inside the limits.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentPosition(Vector2 p);
    bool LocalCursor(Vector2 screen, Vector2* out) const;

    Vector2 velocity_{};
    bool dragging_ = false;
    Vector2 pointerStart_{};
    Vector2 contentStart_{};
    Vector2 prevPosition_{};
};

}  // namespace engine
