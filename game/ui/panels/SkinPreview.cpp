/*
 * Draws a skin running along a zig-zag road out of flat UI images. BodyShapes flattens the skin's
 * 3D template into tinted rectangles and discs, Build turns these into images once, together with
 * the road and the trail, and Pose places the body and the trail for a given progress. Update
 * takes that progress from track 0 of the SkeletonAnimation on the same object, so whoever plays
 * "animation" there also moves this picture. Without such a clip the body rests at the end of the
 * road.
 */
#include "game/ui/panels/SkinPreview.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/config/GameConfig.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LineController.h"

namespace game {
namespace {

using engine::Color;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

const Color kInk{0.176f, 0.165f, 0.290f, 1.0f};   // #2D2A4A
const Color kRoad{0.918f, 0.863f, 0.769f, 1.0f};  // #EADCC4
constexpr float kOutline = 4.0f;                  // reference pixels around the body

/// The tail texture of a skin that leaves a textured trail, or -1.
int tailTextureOf(int skin) {
    // The result is an index into TailTexture, so the cases and the order of that list have to
    // change together.
    switch (skin) {
    case 3: return 0;
    case 8: return 1;
    case 9: return 2;
    case 11: return 3;
    default: return -1;
    }
}

// White stands in when the level number is out of range or its colour string cannot be parsed.
Color levelColor() {
    const int level = GameManager::Instance()->curLevelID;
    if (level >= 0 && level < GameConfig::LevelCount)
        if (auto c = Color::ParseHtmlString(GameConfig::CubeColors[static_cast<size_t>(level)])) return *c;
    return Color::white();
}

/// A vector of the template's space as the preview sees it, from the front: x to the right (the
/// skin's left), y up, depth towards the viewer. Faces, patches and seams are on the skins' fronts.
Vector3 view(Vector3 v) { return {-v.x, v.y, v.z}; }

// Build relies on each new image becoming the last child of its parent, both for what covers what
// and for finding the road again by index. The images take no raycasts, so they do not catch
// touches meant for the list.
engine::Image* imageUnder(Transform* parent, const std::string& name, const engine::Ref<engine::Sprite>& sprite) {
    auto* go = engine::GameObject::Create(name, parent);
    go->AddComponent<engine::RectTransform>();
    auto* image = go->AddComponent<engine::Image>();
    image->set_sprite(engine::SharedFrom(sprite));
    image->set_raycastTarget(false);
    return image;
}

void place(engine::Image* image, Vector2 centre, Vector2 size, float degrees = 0.0f) {
    auto* rt = image->GetComponent<engine::RectTransform>();
    rt->set_anchoredPosition(centre);
    rt->set_sizeDelta(size);
    image->transform()->set_localEulerAngles({0, 0, degrees});
}

}  // namespace

std::vector<SkinPreview::Shape> SkinPreview::BodyShapes(int skin, Color plainColor) {
    std::vector<Shape> shapes;
    if (skin == 0) {
        shapes.push_back({{0, 0}, {1.0f, 1.0f}, 0.0f, false, plainColor});
        return shapes;
    }
    // A number without an entry gives an empty body before any template is looked up.
    if (skin < 0 || skin >= static_cast<int>(GameConfig::Skins.size())) return shapes;
    const std::string path = GameConfig::SkinTemplatePath(skin);
    std::string error;
    engine::GameObject* body = engine::Resources::Load<engine::GameObject>(path, &error);
    if (!body) {
        engine::Debug::LogError("SkinPreview: no skin template " + path);
        return shapes;
    }
    const Transform* root = body->transform();
    // Walks the whole template depth first. A node without both a mesh and a renderer adds no
    // shape, but its children are still visited. Positions are taken relative to the root, so
    // where the template itself stands does not matter.
    std::function<void(const Transform*)> visit = [&](const Transform* t) {
        const auto* filter = t->gameObject()->GetComponent<engine::MeshFilter>();
        const auto* renderer = t->gameObject()->GetComponent<engine::MeshRenderer>();
        if (filter && renderer) {
            const std::string mesh = filter->primitiveName();
            // Half extents of the built-in shapes along their own axes (cylinders and capsules
            // are two units tall).
            const bool tall = mesh == "Cylinder" || mesh == "Capsule";
            const float half[3] = {0.5f, tall ? 1.0f : 0.5f, 0.5f};
            const Vector3 centre = view(root->InverseTransformPoint(t->position()));
            Vector3 axes[3];
            const Vector3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            // Each axis becomes the vector from the part's centre to its surface, with the
            // rotation and scale of all its parents included. A cube scaled to 2 along x gives (2,
            // 0, 0), mirrored to (-2, 0, 0) and halved to (-1, 0, 0), which makes it 2 units wide
            // below.
            for (int i = 0; i < 3; ++i)
                axes[i] = view(root->InverseTransformPoint(t->TransformPoint(unit[i])) -
                               root->InverseTransformPoint(t->position())) *
                          half[i];
            // Round shapes: the bounds of an ellipsoid; boxes: the bounds of their corners.
            bool round = mesh == "Sphere" || mesh == "Capsule";
            if (mesh == "Cylinder") {
                // Seen along its axis a cylinder is a disc.
                const Vector3 a = axes[1];
                // True when the cylinder's axis lies within about 45 degrees of the line of sight;
                // otherwise its side is seen and it is drawn as a box.
                round = std::fabs(a.z) > 0.7f * std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
            }
            // A box adds up the absolute extents, a round shape takes the root of their squares.
            // For a part of size 1 turned by 45 degrees in the picture, two axes reach 0.354 each
            // way: the box becomes 0.707 * 2 = 1.41 wide, while the sphere stays at 0.5 * 2 = 1.
            float w = 0, h = 0;
            for (const Vector3& a : axes) {
                w += round ? a.x * a.x : std::fabs(a.x);
                h += round ? a.y * a.y : std::fabs(a.y);
            }
            if (round) w = std::sqrt(w), h = std::sqrt(h);
            shapes.push_back({{centre.x, centre.y}, {2 * w, 2 * h}, centre.z, round, renderer->color()});
        }
        for (int i = 0; i < t->childCount(); ++i) visit(t->GetChild(i));
    };
    visit(root);
    // Depth grows towards the viewer, so the farthest part is drawn first and nearer ones cover
    // it. Parts at equal depth keep their template order.
    std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.depth < b.depth; });
    return shapes;
}

// Looks at each image's own active flag, so the count is the same while the panel around it is
// hidden.
int SkinPreview::shownTrail() const {
    int shown = 0;
    for (const auto& image : trail_)
        if (image && image->gameObject()->activeSelf()) ++shown;
    return shown;
}

void SkinPreview::Awake() { Build(); }

// Runs once, from Awake or OnEnable, whichever comes first. The road images have to be the first
// children, because the last loop fetches them by index; the object therefore must not have
// children of its own beforehand.
void SkinPreview::Build() {
    if (built_) return;
    built_ = true;
    Transform* self = transform();
    // At least one leg, since RoadPoint divides by this number. RoadPoint and Pose apply the same
    // limit, which keeps the corners and the images in step.
    const int legs = std::max(1, Legs);
    for (int i = 0; i < legs; ++i) {
        engine::Image* road = imageUnder(self, "road" + std::to_string(i), Square);
        road->set_color(kRoad);
    }
    const bool leavesTrail = !LineController::SkinLeavesNoTrail(skin);
    const int texture = tailTextureOf(skin);
    // For a skin without a trail the list stays empty, which Pose and shownTrail handle without a
    // special case.
    for (int i = 0; leavesTrail && i < legs; ++i) {
        // A texture that is missing from the list or not set falls back to the plain square.
        const bool textured = texture >= 0 && texture < static_cast<int>(TailTexture.size()) && TailTexture[texture];
        trail_.emplace_back(imageUnder(self, "trail" + std::to_string(i), textured ? TailTexture[texture] : Square));
    }
    auto* holder = engine::GameObject::Create("body", self);
    holder->AddComponent<engine::RectTransform>();
    body_ = holder->transform();
    const std::vector<Shape> shapes = BodyShapes(skin, levelColor());
    // With the default sizes one template unit is 40 * 1.5 = 60 reference pixels.
    const float bodyUnit = UnitSize * BodyScale;
    // The ink outline first, all parts, so that it rings the body's outline only.
    for (const Shape& s : shapes) {
        engine::Image* outline = imageUnder(holder->transform(), "outline", s.round ? Round : Square);
        outline->set_color(kInk);
        // The outline grows by kOutline on every side: a part of 60 by 60 pixels gets one of 68 by
        // 68.
        place(outline, s.centre * bodyUnit, s.size * bodyUnit + Vector2{2 * kOutline, 2 * kOutline});
    }
    for (const Shape& s : shapes) {
        engine::Image* fill = imageUnder(holder->transform(), "part", s.round ? Round : Square);
        fill->set_color(s.color);
        place(fill, s.centre * bodyUnit, s.size * bodyUnit);
        bodyFill_.emplace_back(fill);
    }
    for (int i = 0; i < legs; ++i) {
        auto* road = self->GetChild(i)->GetComponent<engine::Image>();
        const Vector2 a = RoadPoint(i), b = RoadPoint(i + 1);
        const Vector2 d = b - a;
        // Lengthened by its own width, so each leg reaches half a width past both corners and the
        // turns leave no gap. At the default size that is 30 pixels at each end.
        place(road, (a + b) * 0.5f, {d.magnitude() + 1.5f * UnitSize, 1.5f * UnitSize},
              std::atan2(d.y, d.x) * engine::Mathf::Rad2Deg);
    }
}

void SkinPreview::OnEnable() {
    Build();
    if (skin == 0) {
        // The plain line takes the colour of the level on the home screen.
        const Color c = levelColor();
        // The level may have changed since the images were built, so the colour is read again at
        // each showing.
        for (auto& image : bodyFill_)
            if (image) image->set_color(c);
        for (auto& image : trail_)
            if (image) image->set_color(c);
    }
    Pose(1.0f);
}

// Even corners lie low and odd ones high. In a centred rect of 400 by 200 with the default sizes,
// dx is (400 - 80) / 4 = 80 and the rise min(80, 200 - 120) = 80, so corner 0 is at (-160, -56)
// and corner 1 at (-80, 24). Limiting the rise to dx keeps the legs at 45 degrees or flatter.
Vector2 SkinPreview::RoadPoint(int corner) const {
    const auto* rt = GetComponent<engine::RectTransform>();
    const engine::UiRect r = rt ? rt->rect() : engine::UiRect{};
    const int legs = std::max(1, Legs);
    const float margin = UnitSize;
    const float dx = (r.width - 2 * margin) / static_cast<float>(legs);
    const float rise = std::min(dx, std::max(0.0f, r.height - 3 * margin));
    const float y = (corner % 2 == 0 ? -0.5f : 0.5f) * rise - 0.4f * margin;
    return {r.x + margin + dx * static_cast<float>(corner), r.y + 0.5f * r.height + y};
}

// Spends the distance covered leg by leg. On four legs of 100 a progress of 0.625 is 250: the
// first two are full, the third gets 50 and the fourth nothing, so the body stands halfway along
// the third.
void SkinPreview::Pose(float progress) {
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    const int legs = std::max(1, Legs);
    float total = 0;
    for (int i = 0; i < legs; ++i) total += (RoadPoint(i + 1) - RoadPoint(i)).magnitude();
    float left = progress_ * total;
    Vector2 head = RoadPoint(0);
    for (int i = 0; i < legs; ++i) {
        const Vector2 a = RoadPoint(i), b = RoadPoint(i + 1);
        const float length = (b - a).magnitude();
        const float run = std::clamp(left, 0.0f, length);
        left -= run;
        // A leg of no length gets a fixed direction, which avoids dividing by zero.
        const Vector2 dir = length > 0 ? (b - a) * (1.0f / length) : Vector2{1, 0};
        // Legs not reached yet must not move the head, or it would jump ahead to their starting
        // corners. The first leg counts even at 0, which puts the body at the start of the road.
        if (run > 0 || i == 0) head = a + dir * run;
        if (i < static_cast<int>(trail_.size()) && trail_[i]) {
            engine::Image* segment = trail_[i].get();
            segment->gameObject()->SetActive(run > 0);
            // As on the line, a segment reaches half a width past both ends, so turns are covered.
            if (run > 0)
                place(segment, a + dir * (0.5f * run), {run + UnitSize, UnitSize},
                      std::atan2(dir.y, dir.x) * engine::Mathf::Rad2Deg);
        }
    }
    // Raised by half a body unit, 30 pixels at the default size, so that a one-unit body stands on
    // the road's centre line instead of being cut by it.
    if (auto* holder = body_ ? body_->GetComponent<engine::RectTransform>() : nullptr)
        holder->set_anchoredPosition(head + Vector2{0, 0.5f * UnitSize * BodyScale});
}

void SkinPreview::Update() {
    auto* skeleton = GetComponent<engine::SkeletonAnimation>();
    const auto entry = skeleton ? skeleton->animationState().GetCurrent(0) : nullptr;
    if (entry && entry->animationName() == "animation" && entry->animationDuration() > 0) {
        const float p = entry->trackTime() / entry->animationDuration();
        // The frame that reaches or passes the clip's end still poses once, clamped to 1; after
        // that the second test fails and nothing more is moved.
        if (p < 1.0f || progress_ < 1.0f) Pose(p);
    } else if (progress_ < 1.0f) {
        // The clip was cleared or replaced midway, so the body goes straight to its resting place.
        Pose(1.0f);
    }
}

CADENZO_COMPONENT(SkinPreview, "SkinPreview") {
    field("skin", &SkinPreview::skin);
    field("TailTexture", &SkinPreview::TailTexture);
    field("Square", &SkinPreview::Square);
    field("Round", &SkinPreview::Round);
    field("UnitSize", &SkinPreview::UnitSize);
    field("BodyScale", &SkinPreview::BodyScale);
    field("Legs", &SkinPreview::Legs);
}

}  // namespace game
