// The transform shortcuts: end values, spaces, jumps, paths and rotations.

#include "engine/tween/TransformTweens.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/tween/Tweens.h"
#include "support/EngineTest.h"

namespace {

using namespace engine;

// Plays the transform tween shortcuts frame by frame and compares the transform with values worked
// out by hand. Most tweens last 1 second, so 4 of these frames reach the middle and 8 the end;
// 0.125 is exact in binary, so the frame times add up without rounding. Tests that check a value
// on the way set Ease::Linear, which makes progress equal to elapsed time. Where a parent is
// involved, its offset, scale or turn makes local and world results differ, so a shortcut working
// in the wrong space fails.
constexpr float kFrame = 0.125f;

class TransformTweensTest : public testing_support::EngineTest {};

// Compares by the length of the difference, so the tolerance covers all three axes together. The
// AssertionResult carries both vectors into the failure message.
testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    if ((actual - expected).magnitude() <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.ToString() << " is not " << expected.ToString();
}

// Compares by the angle between the rotations, not by components, because a quaternion and its
// negation stand for the same rotation.
testing::AssertionResult Near(Quaternion actual, Quaternion expected, float toleranceDeg = 0.05f) {
    float angle = Quaternion::Angle(actual, expected);
    if (angle <= toleranceDeg) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.eulerAngles().ToString() << " is " << angle << " degrees from "
                                       << expected.eulerAngles().ToString();
}

// One row of the shortcut table. `make` starts a tween of 1 second and `read` picks the property
// to compare, so `half` and `end` are in the space that `read` returns: world for position(),
// local for localPosition() and localScale().
struct ShortcutCase {
    std::string name;
    std::function<TweenPtr(Transform*)> make;
    std::function<Vector3(Transform*)> read;
    Vector3 half, end;  // after half the time (linear) and at the end
};

// The starting world position is (0, 5, 0) + 2 * (1, 0, 0) = (2, 5, 0). DOMove to (3, 7, 4) is
// therefore at (2.5, 6, 2) halfway, and the relative DOMove by (1, 2, 3) ends at (3, 7, 3).
TEST_F(TransformTweensTest, ShortcutsReachTheirEndInTheirSpace) {
    // The object sits at local (1, 0, 0) under a parent at (0, 5, 0) scaled by 2.
    // clang-format off
    const ShortcutCase cases[] = {
        {"DOMove", [](Transform* t) { return DOMove(t, {3, 7, 4}, 1); }, [](Transform* t) { return t->position(); },
         {2.5f, 6, 2}, {3, 7, 4}},
        {"DOMoveY keeps x and z", [](Transform* t) { return DOMoveY(t, 9, 1); },
         [](Transform* t) { return t->position(); }, {2, 7, 0}, {2, 9, 0}},
        {"DOMoveX", [](Transform* t) { return DOMoveX(t, 0, 1); }, [](Transform* t) { return t->position(); },
         {1, 5, 0}, {0, 5, 0}},
        {"DOMoveZ", [](Transform* t) { return DOMoveZ(t, -2, 1); }, [](Transform* t) { return t->position(); },
         {2, 5, -1}, {2, 5, -2}},
        {"DOLocalMove", [](Transform* t) { return DOLocalMove(t, {1, 2, 3}, 1); },
         [](Transform* t) { return t->localPosition(); }, {1, 1, 1.5f}, {1, 2, 3}},
        {"DOLocalMoveX", [](Transform* t) { return DOLocalMoveX(t, 3, 1); },
         [](Transform* t) { return t->localPosition(); }, {2, 0, 0}, {3, 0, 0}},
        {"DOLocalMoveY relative", [](Transform* t) { return DOLocalMoveY(t, 2, 1)->SetRelative(); },
         [](Transform* t) { return t->localPosition(); }, {1, 1, 0}, {1, 2, 0}},
        {"DOLocalMoveZ", [](Transform* t) { return DOLocalMoveZ(t, 4, 1); },
         [](Transform* t) { return t->localPosition(); }, {1, 0, 2}, {1, 0, 4}},
        {"DOMove relative", [](Transform* t) { return DOMove(t, {1, 2, 3}, 1)->SetRelative(); },
         [](Transform* t) { return t->position(); }, {2.5f, 6, 1.5f}, {3, 7, 3}},
        {"DOScale", [](Transform* t) { return DOScale(t, {3, 5, 1}, 1); },
         [](Transform* t) { return t->localScale(); }, {2, 3, 1}, {3, 5, 1}},
        {"DOScale uniform", [](Transform* t) { return DOScale(t, 0.0f, 1); },
         [](Transform* t) { return t->localScale(); }, {0.5f, 0.5f, 0.5f}, {0, 0, 0}},
        {"DOScaleX", [](Transform* t) { return DOScaleX(t, 3, 1); }, [](Transform* t) { return t->localScale(); },
         {2, 1, 1}, {3, 1, 1}},
        {"DOScaleY", [](Transform* t) { return DOScaleY(t, 0, 1); }, [](Transform* t) { return t->localScale(); },
         {1, 0.5f, 1}, {1, 0, 1}},
        {"DOScaleZ", [](Transform* t) { return DOScaleZ(t, 2, 1); }, [](Transform* t) { return t->localScale(); },
         {1, 1, 1.5f}, {1, 1, 2}},
    };
    // clang-format on
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh engine, so objects and tweens of the row before cannot
        // affect it.
        Engine::Instance().Reset();
        GameObject* parent = GameObject::Create("parent");
        parent->transform()->set_position({0, 5, 0});
        parent->transform()->set_localScale({2, 2, 2});
        GameObject* go = GameObject::Create("piece", parent->transform());
        go->transform()->set_localPosition({1, 0, 0});
        // The ease is set before the first frame runs; with any curve other than linear the `half`
        // values would not hold in general.
        TweenPtr t = c.make(go->transform())->SetEase(Ease::Linear);
        EXPECT_EQ(t->target(), go->transform());
        Frames(4, kFrame);
        EXPECT_TRUE(Near(c.read(go->transform()), c.half));
        Frames(4, kFrame);
        // The end is held to a tighter tolerance than the middle, since a finished tween should
        // rest on its end value.
        EXPECT_TRUE(Near(c.read(go->transform()), c.end, 1e-5f));
        EXPECT_FALSE(t->IsActive());
    }
}

// A shortcut that wrote the whole position would pull x and z back to 0 on the next frame; only y
// may be written.
TEST_F(TransformTweensTest, AxisShortcutLeavesOtherAxesToOthers) {
    Transform* t = GameObject::Create("piece")->transform();
    DOMoveY(t, 4, 1)->SetEase(Ease::Linear);
    Frames(2, kFrame);
    // Passes the current y back unchanged, so the tween's own axis is not disturbed at a quarter
    // of its time.
    t->set_position({7, t->position().y, -3});  // moved sideways by the game meanwhile
    Frames(6, kFrame);
    EXPECT_TRUE(Near(t->position(), {7, 4, -3}));
}

// Two hops in 1 second take 4 frames each. As seen[i] is the position after frame i + 1, the
// apexes are at indices 1 and 5, the touchdown between them at 3 and the landing at 7. The apex
// height is the line's y of 1 plus the jump height of 2, which gives 3.
TEST_F(TransformTweensTest, JumpPeaksHalfwayThroughEachHopAndLands) {
    Transform* t = GameObject::Create("piece")->transform();
    t->set_position({0, 1, 0});
    DOJump(t, {4, 1, 2}, 2, 2, 1)->SetEase(Ease::Linear);
    std::vector<Vector3> seen;
    for (int i = 0; i < 8; ++i) {
        Frame(kFrame);
        seen.push_back(t->position());
    }
    EXPECT_TRUE(Near(seen[1], {1, 3, 0.5f})) << "apex of the first hop";
    EXPECT_TRUE(Near(seen[3], {2, 1, 1})) << "touches down between hops";
    EXPECT_TRUE(Near(seen[5], {3, 3, 1.5f})) << "apex of the second hop";
    EXPECT_EQ(seen[7], Vector3(4, 1, 2));

    // Towards a higher end the hop rides on the straight line; local space for a child.
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->set_position({10, 10, 10});
    Transform* child = GameObject::Create("child", parent->transform())->transform();
    // Halfway the straight line is at (1, 0.5, 0), and the hop adds its full height of 1, giving y
    // = 1.5. The landing at local (2, 1, 0) is (12, 11, 10) in the world.
    DOLocalJump(child, {2, 1, 0}, 1, 1, 1)->SetEase(Ease::Linear);
    Frames(4, kFrame);
    EXPECT_TRUE(Near(child->localPosition(), {1, 1.5f, 0}));
    Frames(4, kFrame);
    EXPECT_TRUE(Near(child->position(), {12, 11, 10}));
}

// Distance from `p` to the polyline through `points`.
float DistanceToPolyline(Vector3 p, const std::vector<Vector3>& points) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        Vector3 a = points[i], ab = points[i + 1] - a;
        // Projects `p` onto the leg and clamps to its ends, so a point beyond a corner is measured
        // to the corner. Neighbouring points must differ, or the squared length divided by is 0.
        float t = Mathf::Clamp01(Vector3::Dot(p - a, ab) / ab.sqrMagnitude());
        best = std::min(best, Vector3::Distance(p, a + ab * t));
    }
    return best;
}

// Samples the path in very small steps and judges the trail by its shape, its order and its speed,
// since the curve itself has no values simple enough to list.
TEST_F(TransformTweensTest, CatmullRomPathPassesThroughEveryWaypointInOrder) {
    Transform* t = GameObject::Create("icon")->transform();
    // Legs of very different lengths: only a path measured along its length keeps an even speed.
    const std::vector<Vector3> waypoints = {{1, 0, 0}, {1, 4, 0}, {0, 4, 1}, {-1, 0, -1}};
    auto tween = DOPath(t, waypoints, 1, PathType::CatmullRom, PathMode::Full3D, 10)->SetEase(Ease::Linear);
    std::vector<Vector3> trail;
    // The 2000 steps of 0.0005 cover the 1 second duration. The cap keeps a tween that never
    // finishes from looping forever, and the assertion after the loop reports it.
    for (int i = 0; i < 2000 && tween->IsActive(); ++i) {
        Engine::Instance().Step(0.0005f);
        trail.push_back(t->position());
    }
    ASSERT_FALSE(tween->IsActive());
    EXPECT_EQ(t->position(), waypoints.back());
    size_t lastIndex = 0;
    for (const Vector3& w : waypoints) {
        size_t nearest = 0;
        for (size_t i = 0; i < trail.size(); ++i)
            if (Vector3::Distance(trail[i], w) < Vector3::Distance(trail[nearest], w)) nearest = i;
        // The straight legs add up to about 11 units, so a step is roughly 0.0055 and a path
        // through the waypoint leaves a sample well within 0.01 of it.
        EXPECT_LT(Vector3::Distance(trail[nearest], w), 0.01f) << w.ToString();
        EXPECT_GE(nearest, lastIndex) << "waypoints are visited in order";
        lastIndex = nearest;
    }
    // The path begins where the object stands, at the origin, so the first straight leg starts
    // there and not at the first waypoint.
    std::vector<Vector3> polyline = {Vector3::zero()};
    polyline.insert(polyline.end(), waypoints.begin(), waypoints.end());
    float bulge = 0;
    for (const Vector3& p : trail) bulge = std::max(bulge, DistanceToPolyline(p, polyline));
    EXPECT_GT(bulge, 0.1f) << "a curve, not straight legs";

    // Constant speed: the frames' steps stay even along the curve.
    float shortest = 1e9f, longest = 0;
    // The last step is left out, because the tween may end partway through it and make it shorter
    // than the rest.
    for (size_t i = 1; i + 1 < trail.size(); ++i) {
        float d = Vector3::Distance(trail[i], trail[i - 1]);
        shortest = std::min(shortest, d);
        longest = std::max(longest, d);
    }
    // Giving every leg the same time would fail here: the straight legs range from 1 to about 4.6
    // units, and the speeds would differ about as much.
    EXPECT_LT(longest / shortest, 1.5f);
}

// 8 units in 2 seconds is 0.5 a frame. After 6 frames, 3 units are covered, which is 1 into the
// second leg; after 12 frames, 6 units, which is 2 into the third. The last check is in world
// space, where the parent adds 5 to z.
TEST_F(TransformTweensTest, LinearPathMovesAtConstantSpeedAlongStraightLegs) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->set_position({0, 0, 5});
    Transform* t = GameObject::Create("piece", parent->transform())->transform();
    t->set_localPosition({0, 0, 0});
    // Legs of 2, 2 and 4: a quarter of the time covers 2 units.
    DOLocalPath(t, {{2, 0, 0}, {2, 2, 0}, {2, 2, 4}}, 2)->SetEase(Ease::Linear);
    Frames(4, kFrame);
    EXPECT_TRUE(Near(t->localPosition(), {2, 0, 0}));
    Frames(2, kFrame);
    EXPECT_TRUE(Near(t->localPosition(), {2, 1, 0}));
    Frames(6, kFrame);
    EXPECT_TRUE(Near(t->localPosition(), {2, 2, 2}));
    Frames(4, kFrame);
    EXPECT_EQ(t->position(), Vector3(2, 2, 9));
}

// Euler angles in degrees. From 350 to 10 the short turn is 20, not 340, and from 0 to 270 it is
// 90 backwards.
struct RotationCase {
    Vector3 start, end;
    float totalDeg;  // the shortest turn between them
};

TEST_F(TransformTweensTest, RotationTakesTheShortestWay) {
    const RotationCase cases[] = {
        {{0, 350, 0}, {0, 10, 0}, 20},
        {{0, 0, 0}, {0, 270, 0}, 90},
        {{340, 0, 0}, {20, 0, 0}, 40},
        {{0, 30, 0}, {0, 30, 90}, 90},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.start.ToString() + " to " + c.end.ToString());
        Engine::Instance().Reset();
        Transform* t = GameObject::Create("piece")->transform();
        t->set_eulerAngles(c.start);
        const Quaternion from = t->rotation(), to = Quaternion::Euler(c.end);
        DORotate(t, c.end, 1)->SetEase(Ease::Linear);
        float widest = 0;
        for (int i = 1; i <= 8; ++i) {
            Frame(kFrame);
            // Keeps the largest angle from the start over all frames. A turn the long way round
            // ends at the same rotation, but passes angles wider than totalDeg on its way.
            widest = std::max(widest, Quaternion::Angle(from, t->rotation()));
            if (i == 4) {
                // Being half the turn away from both the start and the end places the rotation in
                // the middle of the short arc.
                EXPECT_NEAR(Quaternion::Angle(from, t->rotation()), c.totalDeg / 2, 0.05f);
                EXPECT_NEAR(Quaternion::Angle(to, t->rotation()), c.totalDeg / 2, 0.05f);
            }
        }
        EXPECT_LE(widest, c.totalDeg + 0.05f);
        EXPECT_TRUE(Near(t->rotation(), to, 0.01f));
    }
}

// 720 degrees in 8 frames is 90 a frame, so 2 frames give 180 and 3 give 270. The end equals the
// start, so only the checks on the way show that the object turned at all.
TEST_F(TransformTweensTest, RotateModes) {
    Transform* t = GameObject::Create("piece")->transform();
    DORotate(t, {0, 720, 0}, 1, RotateMode::FastBeyond360)->SetEase(Ease::Linear);
    Frames(2, kFrame);
    EXPECT_TRUE(Near(t->rotation(), Quaternion::Euler(0, 180, 0)));
    Frame(kFrame);
    EXPECT_TRUE(Near(t->rotation(), Quaternion::Euler(0, 270, 0)));
    Frames(5, kFrame);
    EXPECT_TRUE(Near(t->rotation(), Quaternion::identity()));

    // Adding 90 degrees about X: about the object's own X axis, or the world's.
    const Quaternion start = Quaternion::Euler(0, 90, 0), turn = Quaternion::Euler(90, 0, 0);
    Transform* self = GameObject::Create("self")->transform();
    Transform* world = GameObject::Create("world")->transform();
    self->set_rotation(start);
    world->set_rotation(start);
    // No ease is set from here on, because only the end values are checked.
    DORotate(self, {90, 0, 0}, 1, RotateMode::LocalAxisAdd);
    DORotate(world, {90, 0, 0}, 1, RotateMode::WorldAxisAdd);
    Frames(8, kFrame);
    // Multiplying the added turn on the right applies it about the object's own axes; on the left,
    // about the world's.
    EXPECT_TRUE(Near(self->rotation(), start * turn));
    EXPECT_TRUE(Near(world->rotation(), turn * start));
    // Confirms that the two orders give different results for these angles, so the two checks
    // above can tell the modes apart.
    EXPECT_FALSE(Near(self->rotation(), world->rotation()));

    // Local rotation of a child under a turned parent; quaternion end values.
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->set_eulerAngles({0, 90, 0});
    Transform* child = GameObject::Create("child", parent->transform())->transform();
    DOLocalRotate(child, {0, 0, 45}, 1);
    Transform* q = GameObject::Create("q")->transform();
    DORotateQuaternion(q, Quaternion::Euler(10, 20, 30), 1);
    Transform* lq = GameObject::Create("lq", parent->transform())->transform();
    DOLocalRotateQuaternion(lq, Quaternion::Euler(0, 0, 45), 1);
    Frames(8, kFrame);
    EXPECT_TRUE(Near(child->localRotation(), Quaternion::Euler(0, 0, 45)));
    // Read in world space on purpose: the parent's turn times the local end value shows that the
    // tween wrote the local rotation.
    EXPECT_TRUE(Near(lq->rotation(), Quaternion::Euler(0, 90, 0) * Quaternion::Euler(0, 0, 45)));
    EXPECT_TRUE(Near(q->rotation(), Quaternion::Euler(10, 20, 30)));
}

// The shortcut still returns a tween for a null transform, so chained calls need no null check.
// Neither SetEase nor SetLoops may bring it to life, and it must not count as active after a
// frame.
TEST_F(TransformTweensTest, MissingTransformGivesADeadTween) {
    TweenPtr t = DOMove(nullptr, {1, 1, 1}, 1)->SetEase(Ease::Linear)->SetLoops(2);
    EXPECT_FALSE(t->IsActive());
    Frame(kFrame);
    EXPECT_EQ(Tweens::TotalActive(), 0);
}

}  // namespace
