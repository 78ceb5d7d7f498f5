#pragma once
// A picture for user-interface images: a texture, the rectangle of it to show (in pixels, from the
// bottom-left corner), the pivot (normalised within the rectangle, (0.5, 0.5) = centre) and the
// nine-patch border (the edges that keep their size when a sliced image stretches the sprite).
// Held by std::shared_ptr; the sprite keeps its texture alive.

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite final : public Object {
public:
    /// A rectangle of a texture, in pixels.
    struct Rect {
        float x = 0, y = 0, width = 0, height = 0;
    };
    /// Nine-patch border widths in pixels of the rect; all zero for a sprite that is not sliced.
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
    };

    /// A sprite over `rect` of `texture` with `pivot`; nullptr without a texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f) {
        if (!texture) return nullptr;
        auto sprite = std::shared_ptr<Sprite>(new Sprite(texture->name()));
        sprite->texture_ = std::move(texture);
        sprite->rect_ = rect;
        sprite->pivot_ = pivot;
        sprite->pixelsPerUnit_ = pixelsPerUnit;
        return sprite;
    }
    /// A sprite over `rect` of `texture` with `pivot` and nine-patch `border`; nullptr without a texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, Border border,
                                          float pixelsPerUnit = 100.0f) {
        auto sprite = Create(std::move(texture), rect, pivot, pixelsPerUnit);
        if (sprite) sprite->border_ = border;
        return sprite;
    }
    /// A sprite over the whole texture, pivot at the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture) {
        if (!texture) return nullptr;
        Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
        return Create(std::move(texture), whole, Vector2(0.5f, 0.5f));
    }

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    /// Normalised within `rect()`.
    Vector2 pivot() const { return pivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    const Border& border() const { return border_; }
    void set_border(Border b) { border_ = b; }
    bool hasBorder() const { return border_.left > 0 || border_.bottom > 0 || border_.right > 0 || border_.top > 0; }

    /// A new sprite object (its own identity) over the same texture, rect, pivot and border: what an
    /// asset loader hands to the cache, which owns its assets alone.
    std::unique_ptr<Sprite> Copy() const { return std::unique_ptr<Sprite>(new Sprite(*this)); }

private:
    explicit Sprite(std::string name) : Object(std::move(name)) {}
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    Border border_;
};

}  // namespace engine
