#pragma once
// The running line of a skins-panel item: a short zig-zag road across the item's preview, the
// skin's body running along it and, for the skins that leave one, its trail growing behind. The
// body is drawn from the skin's own template (each coloured part as a flat shape seen from the
// front), the trail with the line's own tail texture or, for the plain line, the level's cube
// colour. It runs while the SkeletonAnimation beside it plays "animation" and rests at the end of
// the road otherwise: a dozen images per item, moved only while its preview plays.

#include <cstdint>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace game {

class SkinPreview : public engine::MonoBehaviour {
public:
    /// The skin shown (a number of GameConfig::Skins).
    int32_t skin = 0;
    /// The line's tail textures for skins 3, 8, 9 and 11, in that order.
    std::vector<engine::Ref<engine::Sprite>> TailTexture;
    /// Flat and round white shapes, tinted for the body's parts and the road.
    engine::Ref<engine::Sprite> Square, Round;
    /// Reference pixels per unit of the skin's template (the line is one unit wide).
    float UnitSize = 40.0f;
    /// The body's size against the road's width (it stands out as the list's picture).
    float BodyScale = 1.5f;
    /// Turns on the road.
    int32_t Legs = 4;

    /// One part of the body as drawn: centre and size in units, nearer parts later.
    struct Shape {
        engine::Vector2 centre;
        engine::Vector2 size;
        float depth = 0.0f;
        bool round = false;
        engine::Color color;
    };
    /// The body of `skin` seen from the front, farthest part first; the plain line (0) is one
    /// unit cube in `plainColor`. Empty when the skin's template cannot be loaded.
    static std::vector<Shape> BodyShapes(int skin, engine::Color plainColor);

    /// How far along the road the body is: 0 at its start, 1 at its end.
    float progress() const { return progress_; }
    /// Trail images shown (0 for the skins that leave no trail).
    int shownTrail() const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Build();
    void Pose(float progress);
    engine::Vector2 RoadPoint(int corner) const;

    std::vector<engine::Ref<engine::Image>> trail_;
    std::vector<engine::Ref<engine::Image>> bodyFill_;
    engine::Ref<engine::Transform> body_;
    float progress_ = 1.0f;
    bool built_ = false;
};

}  // namespace game
