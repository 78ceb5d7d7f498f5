// The skins panel's pictures: an item's body drawn from its skin's template and its run along the
// road; the preview line's trail and headings, and the camera that follows it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PanelsTest.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/data/PlayerLocalData.h"
#include "game/ui/panels/LineActing.h"
#include "game/ui/panels/SkinPreview.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using game::LineActing;
using game::SkinPreview;

// Points the resource root at a temporary folder holding two small skin templates, so the expected
// shapes follow from numbers written here. Skin 3 is the Cat and 5 the Fish.
class SkinPreviewTest : public panels_test::PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        // The root is shared by the whole process, so it is kept here and put back in TearDown.
        oldRoot = engine::Resources::root();
        // Two skins: the Cat (a head, an eye in front, a snout pointing forward) and the Fish.
        std::filesystem::create_directories(dir.file("res/Skin/prefab"));
        // The parts' z positions, 0 for the head, 0.3 for the snout and 0.5 for the eye, set the
        // drawing order and differ from their order in the file. The temporary stream closes at
        // the end of the statement, so the template is complete before it is loaded.
        std::ofstream(dir.file("res/Skin/prefab/skin_Cat.template.json")) << R"({"objects": [{"name": "skin_Cat",
          "children": [
            {"name": "Head", "transform": {"scale": [1, 0.9, 1]}, "components": [
              {"type": "MeshFilter", "fields": {"mesh": "Cube"}}, {"type": "MeshRenderer", "fields": {"color": "#F4A340"}}]},
            {"name": "Eye", "transform": {"position": [0.2, 0.1, 0.5], "scale": [0.14, 0.14, 0.05]}, "components": [
              {"type": "MeshFilter", "fields": {"mesh": "Sphere"}}, {"type": "MeshRenderer", "fields": {"color": "#2B2B2B"}}]},
            {"name": "Snout", "transform": {"position": [0, -0.2, 0.3], "rotation": [90, 0, 0], "scale": [0.4, 0.5, 0.4]},
             "components": [{"type": "MeshFilter", "fields": {"mesh": "Cylinder"}},
                            {"type": "MeshRenderer", "fields": {"color": "#FFFFFF"}}]}]}]})";
        // A template with no drawable parts, only an offset of 0.1 upwards, which the line test
        // looks for on the worn copy.
        std::ofstream(dir.file("res/Skin/prefab/skin_Fish.template.json"))
            << R"({"objects": [{"name": "skin_Fish", "transform": {"position": [0, 0.1, 0]}}]})";
        engine::Resources::SetRoot(dir.file("res"));
        // Four separate textures; tests compare them by pointer to see which entry of the tail
        // list was chosen.
        for (int i = 0; i < 4; ++i)
            textures.push_back(
                engine::Texture2D::FromPixels(1, 1, {uint8_t(i * 60), 0, 0, 255}, "tail" + std::to_string(i)));
    }
    void TearDown() override {
        engine::Resources::SetRoot(oldRoot);
        PanelsTest::TearDown();
    }

    /// An item's preview of `skin`: 300 x 180, an "animation" of two seconds beside it.
    SkinPreview* MakePreview(int skin) {
        auto* go = GameObject::Create("preview");
        // Kept inactive until the skin, the animation and the tail sprite are set, so the preview
        // never becomes active half configured.
        go->SetActive(false);
        go->AddComponent<engine::RectTransform>()->set_sizeDelta({300, 180});
        go->AddComponent<engine::SkeletonAnimation>()->set_animationList({"animation:2"});
        auto* preview = go->AddComponent<SkinPreview>();
        preview->skin = skin;
        // Made once and shared by every preview of a test. The fixture keeps it alive because the
        // preview is given a plain pointer.
        if (!tailSprite) tailSprite = engine::Sprite::Create(textures[0]);
        preview->TailTexture = {tailSprite.get()};
        go->SetActive(true);
        return preview;
    }
    static engine::Vector2 BodyAt(SkinPreview* p) {
        return p->transform()->Find("body")->GetComponent<engine::RectTransform>()->anchoredPosition();
    }

    std::string oldRoot;
    // Owns the textures whose plain pointers LineActingTest hands to the line.
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
    std::shared_ptr<engine::Sprite> tailSprite;
};

TEST_F(SkinPreviewTest, TheBodyIsTheTemplatesColouredPartsSeenFromTheFrontFarthestFirst) {
    // White is passed as the level's colour, so the orange head below proves that the template's
    // own colour wins.
    const auto cat = SkinPreview::BodyShapes(3, Color::white());
    ASSERT_EQ(cat.size(), 3u);
    const Color orange = *Color::ParseHtmlString("#F4A340");
    EXPECT_EQ(cat[0].color, orange);
    EXPECT_FALSE(cat[0].round);
    EXPECT_NEAR(cat[0].size.x, 1.0f, 1e-4f);
    EXPECT_NEAR(cat[0].size.y, 0.9f, 1e-4f);
    // The snout lies along the line's heading: seen end on, a disc as wide as it is thick.
    EXPECT_TRUE(cat[1].round);
    // Turned 90 degrees about x, the cylinder's length lies along z and drops out of the front
    // view. The visible height is then the z scale, 0.4, not the y scale, 0.5.
    EXPECT_NEAR(cat[1].size.x, 0.4f, 1e-4f);
    EXPECT_NEAR(cat[1].size.y, 0.4f, 1e-4f);
    EXPECT_NEAR(cat[1].centre.y, -0.2f, 1e-4f);
    // The eye is nearest; the skin's right is the viewer's left.
    EXPECT_TRUE(cat[2].round);
    // The template puts the eye at x = 0.2; seen from the front it is mirrored to -0.2.
    EXPECT_NEAR(cat[2].centre.x, -0.2f, 1e-4f);
    EXPECT_NEAR(cat[2].size.x, 0.14f, 1e-4f);

    const Color level = *Color::ParseHtmlString("#5589C3");
    // The default skin has no template here but still gives a single shape in the level's colour,
    // whereas skin 6 gives none at all.
    const auto plain = SkinPreview::BodyShapes(0, level);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].color, level);
    EXPECT_TRUE(SkinPreview::BodyShapes(6, level).empty()) << "no template for the Hat here";
}

TEST_F(SkinPreviewTest, TheBodyRunsTheRoadWhileItsAnimationPlaysAndOnlyTrailSkinsLeaveATrail) {
    SkinPreview* cat = MakePreview(3);
    SkinPreview* fish = MakePreview(5);
    EXPECT_EQ(cat->progress(), 1.0f) << "at rest at the road's end";
    EXPECT_EQ(cat->shownTrail(), 4);
    EXPECT_EQ(fish->shownTrail(), 0);
    EXPECT_EQ(cat->transform()->Find("trail0")->GetComponent<engine::Image>()->sprite(), tailSprite)
        << "the line's own tail texture";
    // Where the body rests before any animation; it must return to exactly this point.
    const engine::Vector2 end = BodyAt(fish);

    for (SkinPreview* p : {cat, fish})
        p->GetComponent<engine::SkeletonAnimation>()->SetAnimation(0, "animation", false);
    // 45 frames at 60 a second are 0.75 s, and 0.75 / 2 = 0.375. One frame moves progress by about
    // 0.008, so the tolerance allows for one frame's difference.
    Frames(45);  // 0.75 of 2 s
    EXPECT_NEAR(cat->progress(), 0.375f, 0.01f);
    EXPECT_EQ(cat->shownTrail(), 2) << "the first leg and part of the second";
    EXPECT_EQ(fish->shownTrail(), 0);
    EXPECT_LT(BodyAt(fish).x, end.x);

    // 135 frames in all, or 2.25 s, which is past the end of the two-second animation.
    Frames(90);
    EXPECT_EQ(cat->progress(), 1.0f);
    EXPECT_EQ(cat->shownTrail(), 4);
    EXPECT_EQ(BodyAt(fish), end);
}

// Adds a moving line to the two skin templates. Its trail segments are children of a separate
// object, so they can be counted and told apart by identity.
class LineActingTest : public SkinPreviewTest {
protected:
    void SetUp() override {
        SkinPreviewTest::SetUp();
        tailTemplate = GameObject::Create("TailTemplate");
        tailTemplate->AddComponent<engine::MeshRenderer>()->set_color(Color::white());
        // The template is inactive and stands outside the tails object, so it is never counted as
        // a segment.
        tailTemplate->SetActive(false);
        tails = GameObject::Create("LineTails");
        GameObject* go = GameObject::Create("Line");
        // Activated only after speed, template, parent and textures have been assigned.
        go->SetActive(false);
        go->AddComponent<engine::MeshRenderer>()->set_color(Color::white());
        line = go->AddComponent<LineActing>();
        line->Speed = 2;  // 10 units a second
        line->Tail = tailTemplate;
        line->LineTails = tails->transform();
        // The order matters: the plain line is expected to take entry 2 and the Cat entry 0.
        for (const auto& t : textures) line->TailTexture.emplace_back(t.get());
        go->SetActive(true);
    }
    int Segments() const { return tails->transform()->childCount(); }
    // A set ignores sibling order, so it stays equal when segments are reordered and changes only
    // if one is replaced.
    std::set<GameObject*> SegmentObjects() const {
        std::set<GameObject*> all;
        for (int i = 0; i < Segments(); ++i) all.insert(tails->transform()->GetChild(i)->gameObject());
        return all;
    }

    GameObject* tailTemplate = nullptr;
    GameObject* tails = nullptr;
    LineActing* line = nullptr;
};

TEST_F(LineActingTest, ThePlainLineZigZagsAndKeepsSixSegmentsReusingTheOldest) {
    Frames(1);  // its first frame dresses it
    EXPECT_EQ(Segments(), 1);
    EXPECT_EQ(line->GetComponent<engine::MeshRenderer>()->sharedMaterial()->mainTexture(), textures[2]);
    // With the line at z = 5 the segment is 6 long and centred at 2.5, so a unit-long mesh reaches
    // half a unit past both ends. The checks use the line's actual z, so frame rounding does not
    // matter.
    Frames(29);  // half a second: 5 units straight ahead, the segment from the start to the line
    const engine::Transform* first = tails->transform()->GetChild(0);
    EXPECT_NEAR(first->localScale().z, line->transform()->localPosition().z + 1, 1e-3f);
    EXPECT_NEAR(first->position().z, line->transform()->localPosition().z / 2, 1e-3f);

    // 46 frames are about 0.767 s, just past the first turn. Each turn opens a new segment, hence
    // two.
    Frames(16);  // the first turn, at 0.75 s
    EXPECT_EQ(line->Forward, line->TurnForward1);
    EXPECT_EQ(Segments(), 2);
    Frames(47);  // a turn every 45 or 46 frames (0.75 s and a frame's rounding)
    EXPECT_EQ(line->Forward, line->TurnForward2) << "and back to the other heading";

    // 281 frames so far hold six turns of at most 46 frames. Five turns are enough to fill six
    // segments, so the sixth has already reused one and the count stays at six.
    Frames(47 * 4);  // six segments
    ASSERT_EQ(Segments(), 6);
    const std::set<GameObject*> six = SegmentObjects();
    GameObject* oldest = tails->transform()->GetChild(0)->gameObject();
    // Two or three more turns: enough to move the first segment away, too few for it to come round
    // to the front again.
    Frames(45 * 3);
    EXPECT_EQ(Segments(), 6);
    EXPECT_EQ(SegmentObjects(), six) << "no new segment once there are six";
    EXPECT_NE(tails->transform()->GetChild(0)->gameObject(), oldest) << "the oldest moved to the end";
}

TEST_F(LineActingTest, ASkinWithoutATrailWearsItsCopyAndANewSkinStartsTheTrailAfresh) {
    // 360 frames hold at least seven turns, so the trail is full before the skin changes.
    Frames(45 * 8);
    ASSERT_EQ(Segments(), 6);
    line->RefreshSkin(5);  // the Fish
    Frames(1);
    ASSERT_TRUE(line->CurSkin);
    EXPECT_EQ(line->CurSkin->transform()->parent(), line->transform());
    EXPECT_EQ(line->CurSkin->transform()->localPosition(), (Vector3{0, 0.1f, 0}));
    EXPECT_FALSE(line->GetComponent<engine::MeshRenderer>()->enabled());
    // Time for further turns, none of which may lay a segment while the Fish is worn.
    Frames(45 * 3);
    EXPECT_EQ(Segments(), 0);

    // Checked without running a frame: the template's texture and the first segment are both in
    // place when RefreshSkin returns.
    line->RefreshSkin(3);  // the Cat leaves a textured trail
    EXPECT_EQ(tailTemplate->GetComponent<engine::MeshRenderer>()->sharedMaterial()->mainTexture(), textures[0]);
    EXPECT_EQ(Segments(), 1);
    Frames(45 * 8);
    line->RefreshSkin(0);
    // One frame passes before counting, so the old trail has been removed and the new one begun.
    Frames(1);
    EXPECT_EQ(Segments(), 1) << "the old segments go; the new trail begins with one";
    EXPECT_FALSE(line->CurSkin);
}

TEST_F(LineActingTest, TheCameraFollowsTheLineWithItsOffsetOnlyWhileFollowing) {
    auto* camera = GameObject::Create("Camera")->AddComponent<game::CameraFollow>();
    camera->Player = line->transform();
    // The goal is the line's position plus this offset: (10, 0, 0) + (0, 5, -5) = (10, 5, -5).
    camera->AddPosition = {0, 5, -5};
    // Standing still, the line gives the camera a fixed goal to be measured against.
    line->Speed = 0;
    line->transform()->set_position({10, 0, 0});
    Frames(1);
    const float gap = Vector3::Distance(camera->transform()->position(), {10, 5, -5});
    // The camera starts at the origin, about 12.2 units from its goal. One frame only has to bring
    // it nearer; the 600 frames below have to close the gap.
    EXPECT_LT(gap, (Vector3{10, 5, -5}).magnitude());
    Frames(600);
    EXPECT_LT(Vector3::Distance(camera->transform()->position(), {10, 5, -5}), 0.01f);

    camera->Following = false;
    // The line jumps 30 units away, so any following that still went on would move the camera off
    // the held position.
    line->transform()->set_position({-20, 0, 0});
    const Vector3 held = camera->transform()->position();
    Frames(60);
    EXPECT_EQ(camera->transform()->position(), held);
}

}  // namespace
