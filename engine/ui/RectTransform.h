#pragma once
// The layout half of a UI object's transform: anchors in the parent's rect, a pivot, an anchored
// position and a size delta, from which the object's rect follows. It rides on the object's
// Transform: the anchored position is the transform's local position measured from the anchor
// reference point, so the transform's own position, rotation and scale tweens move UI objects too,
// and a parent that changes size (another screen) moves its children as their anchors say.

#include "engine/core/Component.h"
#include "engine/ui/UiRect.h"

namespace engine {

class RectTransform final : public Component {
public:
    RectTransform();

    Vector2 anchorMin() const { return anchorMin_; }
    void set_anchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void set_anchorMax(Vector2 v);
    /// Normalised within the rect; rotation and scale turn about it.
    Vector2 pivot() const { return pivot_; }
    void set_pivot(Vector2 v);
    /// The size beyond what the anchors span ((100, 40) with both anchors together: 100 x 40).
    Vector2 sizeDelta() const { return sizeDelta_; }
    void set_sizeDelta(Vector2 v);
    /// The pivot's place relative to the anchor reference point.
    Vector2 anchoredPosition() const;
    void set_anchoredPosition(Vector2 v);

    /// The rect in this object's local space (the pivot at the origin), from the parent's rect now.
    UiRect rect() const;
    /// Sets the size along one axis (0 = x, 1 = y) regardless of the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);
    /// The four corners in world space (bottom left, top left, top right, bottom right).
    void GetWorldCorners(Vector3 out[4]) const;

    /// Moves the local position by what the anchor reference point moved since the last call, so
    /// that the anchored position holds while the parent's rect changes. Every read calls it.
    void Sync() const;

    /// The rect and the sync for a known parent rect (the parent's rect, or an empty one when the
    /// parent has none): what a walk down the tree uses instead of asking up the tree at every node.
    UiRect RectIn(const UiRect& parentRect) const;
    void SyncIn(const UiRect& parentRect) const;

private:
    static void OnReparent(Transform* moved, bool worldPositionStays);
    Vector2 ParentSize() const;
    Vector2 AnchorReference() const;
    Vector2 ReferenceIn(const UiRect& parentRect) const;
    void Apply(Vector2 reference) const;
    void Changed();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    /// The anchor reference point the local position is currently measured from.
    mutable Vector2 appliedReference_{};
};

}  // namespace engine
