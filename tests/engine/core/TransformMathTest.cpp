// Transforms and the maths under them: Euler order, world/local conversions, Slerp, colours.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Compares each component on its own with an absolute tolerance. A failure is reported at these
// lines rather than at the caller's.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    // Z 90 turns +X to +Y; then X 90 turns +Y to +Z; then Y 90 turns +Z to +X.
    Quaternion q = Quaternion::Euler(90, 90, 90);
    // The three turns carry +X to +Y, to +Z and back to +X, so the vector ends where it began;
    // another order of the same turns would leave it elsewhere.
    ExpectNear(q * Vector3::right(), Vector3::right());
    // In a product the right-hand factor acts on the vector first, so Z stands last here.
    Quaternion composed = Quaternion::Euler(0, 90, 0) * Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 0, 90);
    EXPECT_TRUE(q == composed);
    // Heading 90 about Y turns forward (+Z) to the right (+X): the game's two headings.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
}

TEST(QuaternionTest, EulerRoundTripsAwayFromThePoles) {
    // No case has an X angle of 90 or 270, where the Y and Z turns share an axis and many triples
    // give one rotation. 80 comes close; 350 and 300 stand for -10 and -60.
    const Vector3 cases[] = {{0, 0, 0},      {10, 20, 30}, {0, 90, 0},    {45, 270, 0},
                             {350, 10, 200}, {80, 0, 0},   {300, 135, 45}};
    for (Vector3 e : cases) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        // Checks the rotation first, then the angles themselves below. The angles get a looser
        // tolerance, as they come back through inverse trigonometry in single precision.
        EXPECT_TRUE(Quaternion::Euler(back) == Quaternion::Euler(e)) << e.ToString() << " -> " << back.ToString();
        ExpectNear(back, e, 2e-3f);
    }
    // Negative angles come back in [0, 360).
    ExpectNear(Quaternion::Euler(0, -90, 0).eulerAngles(), {0, 270, 0}, 2e-3f);
}

TEST(QuaternionTest, LookRotationAndSlerp) {
    ExpectNear(Quaternion::LookRotation({1, 0, 0}) * Vector3::forward(), {1, 0, 0});
    Quaternion half = Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f);
    ExpectNear(half.eulerAngles(), {0, 45, 0}, 1e-3f);
}

TEST(VectorTest, SlerpTurnsAlongTheGreatCircleWithLinearLength) {
    // Different lengths at a right angle, so that turning and stretching can be checked apart.
    Vector3 a{2, 0, 0}, b{0, 0, 4};
    Vector3 mid = Vector3::Slerp(a, b, 0.5f);
    // Length runs linearly from 2 to 4, so halfway is 3, at 45 degrees. A straight blend would
    // give (1, 0, 2), about 2.24 long and some 63 degrees from a.
    EXPECT_NEAR(mid.magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(mid, a), 45.0f, 1e-3f);
    ExpectNear(Vector3::Slerp(a, b, 2.0f), b);  // factor clamped
    ExpectNear(Vector3::Slerp(a, b, -1.0f), a);
    // Opposite vectors fix no single plane to turn in, so only the length and the 90 degree angle
    // are pinned, not the direction. A straight blend would collapse to zero here.
    Vector3 opposite = Vector3::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f);
    EXPECT_NEAR(opposite.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(opposite, {1, 0, 0}), 90.0f, 1e-2f);
}

TEST(ColorTest, ParsesHtmlColours) {
    struct Case {
        const char* text;
        bool ok;
        Color expected;
    };
    // Each pair of hex digits becomes value / 255: B0 is 176 and 31 is 49. Six digits give alpha
    // 1, eight carry it last (80 is 128), and three are doubled, so F00 means FF0000. Wrong
    // lengths, other characters and empty text give no colour.
    const Case cases[] = {
        {"#FFB031", true, {1.0f, 176 / 255.0f, 49 / 255.0f, 1}},
        {"#5589c3", true, {85 / 255.0f, 137 / 255.0f, 195 / 255.0f, 1}},
        {"#FF000080", true, {1, 0, 0, 128 / 255.0f}},
        {"#F00", true, {1, 0, 0, 1}},
        {"red", true, {1, 0, 0, 1}},
        {"#FFB03", false, {}},
        {"#GGGGGG", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        auto parsed = Color::ParseHtmlString(c.text);
        // An ASSERT, because the comparison below dereferences the result.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(*parsed == c.expected) << c.text;
        }
    }
    EXPECT_EQ(Color::ParseHtmlString("#FFB031")->ToHtmlStringRGB(), "FFB031");
}

class TransformTest : public testing_support::EngineTest {};

TEST_F(TransformTest, WorldAndLocalFollowTheParent) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    Transform* p = parent->transform();
    Transform* c = child->transform();
    p->set_position({10, 0, 0});
    p->set_eulerAngles({0, 90, 0});
    p->set_localScale({2, 2, 2});
    c->set_localPosition({0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0), then moved by 10 to (12, 0,
    // 0).
    ExpectNear(c->position(), {12, 0, 0});
    ExpectNear(c->forward(), {1, 0, 0});
    c->set_position({10, 4, 0});
    // The way back: (10, 4, 0) less the parent's position is (0, 4, 0), the turn about Y leaves it
    // alone, and halving gives 2.
    ExpectNear(c->localPosition(), {0, 2, 0});
    ExpectNear(c->lossyScale(), {2, 2, 2});
    ExpectNear(c->InverseTransformPoint(c->TransformPoint({1, 2, 3})), {1, 2, 3});

    // Keeping the world pose on reparenting.
    c->SetParent(nullptr, true);
    ExpectNear(c->position(), {10, 4, 0});
    ExpectNear(c->lossyScale(), {2, 2, 2});
    c->SetParent(p, false);
    // With false the local values stay and the world pose changes. While detached, local and world
    // were the same, so (10, 4, 0) is now read relative to the parent.
    ExpectNear(c->localPosition(), {10, 4, 0});
}

TEST_F(TransformTest, SiblingOrderFindAndCycles) {
    GameObject* root = GameObject::Create("Root");
    Transform* r = root->transform();
    GameObject* a = GameObject::Create("A", r);
    GameObject* b = GameObject::Create("B", r);
    GameObject* deep = GameObject::Create("Deep", b->transform());
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
    // B moves from index 1 to 0 and pushes A up to 1.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(r->GetChild(0), b->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(r->Find("B/Deep"), deep->transform());
    EXPECT_EQ(r->Find("Deep"), nullptr);  // only paths from the direct children
    EXPECT_EQ(GameObject::Find("Root/B/Deep"), deep);
    // Deep sits under B, which sits under Root, so accepting this would make Root its own
    // ancestor. The refusal leaves the parent as it was: none.
    r->SetParent(deep->transform());  // a cycle is refused
    EXPECT_EQ(r->parent(), nullptr);
    deep->set_tag("Line");
    EXPECT_EQ(GameObject::FindWithTag("Line"), deep);
}

}  // namespace
