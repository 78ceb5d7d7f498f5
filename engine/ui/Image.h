#pragma once
// A sprite (or a plain colour) on a UI rect: stretched (simple), nine-patch (sliced, on the sprite's
// borders), or partly drawn by a fill amount (horizontal, vertical, or radial around the centre).

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image final : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    /// Where a fill starts: horizontal Left / Right, vertical Bottom / Top, radial Bottom / Right /
    /// Top / Left (the values of `fillOrigin`).
    enum OriginHorizontal { Left = 0, Right = 1 };
    enum OriginVertical { Bottom = 0, Top = 1 };
    enum Origin360 { Origin360Bottom = 0, Origin360Right = 1, Origin360Top = 2, Origin360Left = 3 };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void set_sprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    /// The sprite as a file reference (a resource path); setting it shares the asset.
    Ref<Sprite> spriteAsset() const { return Ref<Sprite>(sprite_.get()); }
    void set_spriteAsset(Ref<Sprite> s);

    Type type() const { return type_; }
    void set_type(Type t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void set_fillMethod(FillMethod m) { fillMethod_ = m; }
    int fillOrigin() const { return fillOrigin_; }
    void set_fillOrigin(int o) { fillOrigin_ = o; }
    /// Radial fills only.
    bool fillClockwise() const { return fillClockwise_; }
    void set_fillClockwise(bool v) { fillClockwise_ = v; }
    /// 0 (nothing) to 1 (all).
    float fillAmount() const { return fillAmount_; }
    void set_fillAmount(float f);
    /// Simple and filled images keep the sprite's shape inside the rect (placed by the pivot).
    bool preserveAspect() const { return preserveAspect_; }
    void set_preserveAspect(bool v) { preserveAspect_ = v; }

    /// Sizes the rect to the sprite's pixels (reference pixels at 100 sprite pixels per unit).
    void SetNativeSize();

    void Populate(std::vector<UiDrawQuad>& out, const UiRect& rect) const override;

private:
    UiRect AspectRect(const UiRect& r) const;
    void PopulateSliced(std::vector<UiDrawQuad>& out, const UiRect& r, const UiRect& uv, Color c) const;
    void PopulateFilled(std::vector<UiDrawQuad>& out, const UiRect& r, const UiRect& uv, Color c) const;

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1.0f;
    bool preserveAspect_ = false;
};

}  // namespace engine
