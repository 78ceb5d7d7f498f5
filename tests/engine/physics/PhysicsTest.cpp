// Physics as the line uses it: a unit box moved by code along a floor of boxes, falling off its
// edge, dying on a wall, passing trigger volumes, jumping, and ray casts down to find the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/detail/PhysicsWorld.h"
#include "engine/tween/TransformTweens.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

class Recorder : public MonoBehaviour {
public:
    Log log;
    std::vector<Collider*> hit;                        // every collision's other collider, in order
    std::map<std::string, ContactPoint> firstContact;  // by the other object's name
    void OnTriggerEnter(Collider* other) override { log.push_back("enter " + other->name()); }
    void OnTriggerExit(Collider* other) override { log.push_back("exit " + other->name()); }
    void OnCollisionEnter(const Collision& c) override {
        log.push_back("hit " + c.gameObject()->name());
        hit.push_back(c.collider);
        if (c.contactCount() > 0) firstContact.emplace(c.gameObject()->name(), c.GetContact(0));
    }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
    bool EachHitOnce() const {
        std::vector<Collider*> sorted = hit;
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    }
};

// Moves its object along its own forward axis every frame, as the line does.
class Mover : public MonoBehaviour {
public:
    float speed = 10.0f;
    void Update() override { transform()->Translate(Vector3::forward() * (speed * Time::deltaTime())); }
};

// Stops the line's mover a few frames after it meets a wall, as a dying line stops.
class StopAtWall : public MonoBehaviour {
public:
    int framesAfterHit = -1;
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject()->CompareTag("Wall")) framesAfterHit = 0;
    }
    void Update() override {
        if (framesAfterHit >= 0 && ++framesAfterHit > 12) GetComponent<Mover>()->set_enabled(false);
    }
};

GameObject* Box(const std::string& name, Vector3 position, Vector3 size = Vector3::one(), bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(position);
    auto* box = go->AddComponent<BoxCollider>();
    box->set_size(size);
    box->set_isTrigger(trigger);
    return go;
}

// Unit boxes with their tops at y = 0: x in [-width/2, width/2], z from 0 to length - 1.
void Floor(int width, int length) {
    for (int z = 0; z < length; ++z)
        for (int x = -width / 2; x <= width / 2; ++x) Box("Floor", {float(x), -0.5f, float(z)});
}

// The line's set-up: a dynamic unit box, gravity on, rotation frozen, no friction.
GameObject* Line(Vector3 position) {
    GameObject* go = Box("Line", position);
    PhysicMaterial slippery;
    slippery.dynamicFriction = slippery.staticFriction = 0.0f;
    slippery.frictionCombine = PhysicMaterialCombine::Minimum;
    go->GetComponent<BoxCollider>()->set_material(slippery);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->set_freezeRotation(true);
    return go;
}

bool Grounded(GameObject* line) {
    const float reach = 0.5f * line->transform()->localScale().y + 0.15f;
    return Physics::Raycast(line->transform()->position(), Vector3::down(), reach);
}

class PhysicsTest : public testing_support::EngineTest {};

TEST_F(PhysicsTest, BoxMovedByCodeRidesTheFloorFlatThenFallsOffTheEdge) {
    Floor(5, 20);
    GameObject* line = Line({0, 0.5f, 0});
    auto* mover = line->AddComponent<Mover>();
    auto* lineLog = line->AddComponent<Recorder>();
    // Three seconds at rest first: the body falls asleep, and moving it by code must wake it.
    mover->set_enabled(false);
    Frames(180);
    EXPECT_TRUE(line->GetComponent<Rigidbody>()->IsSleeping());
    mover->set_enabled(true);

    float worst = 0;
    int framesOverFloor = 0;
    while (line->transform()->position().z < 19.0f) {  // the whole footprint over the floor
        Frame();
        worst = std::max(worst, std::fabs(line->transform()->position().y - 0.5f));
        EXPECT_TRUE(Grounded(line));
        ++framesOverFloor;
    }
    EXPECT_LT(worst, 1e-4f);
    EXPECT_NEAR(line->transform()->position().x, 0.0f, 1e-5f);
    EXPECT_TRUE(lineLog->EachHitOnce()) << "floor contacts do not flicker";
    EXPECT_GT(framesOverFloor, 100);

    Frames(60);
    EXPECT_GT(line->transform()->position().z, 25.0f);
    EXPECT_LT(line->transform()->position().y, -1.0f);
    EXPECT_FALSE(Grounded(line));
    EXPECT_LT(line->GetComponent<Rigidbody>()->velocity().y, -3.0f);
}

TEST_F(PhysicsTest, WallContactIsReportedOnceToBothObjects) {
    Floor(5, 20);
    // Four units deep: the line keeps pushing into it for a dozen frames after the contact.
    GameObject* wall = Box("Wall", {0, 1.5f, 12}, {5, 3, 4});
    wall->set_tag("Wall");
    auto* wallLog = wall->AddComponent<Recorder>();
    GameObject* line = Line({0, 0.5f, 0});
    line->AddComponent<Mover>();
    auto* lineLog = line->AddComponent<Recorder>();
    line->AddComponent<StopAtWall>();

    Frames(120);

    EXPECT_EQ(lineLog->Count("hit Wall"), 1);
    EXPECT_EQ(wallLog->log, (Log{"hit Line"}));
    // Normals point from the other collider towards the receiver.
    ASSERT_EQ(lineLog->firstContact.count("Wall"), 1u);
    ASSERT_EQ(wallLog->firstContact.count("Line"), 1u);
    EXPECT_LT(lineLog->firstContact["Wall"].normal.z, -0.9f);
    EXPECT_GT(wallLog->firstContact["Line"].normal.z, 0.9f);
    EXPECT_EQ(wallLog->firstContact["Line"].thisCollider, wall->GetComponent<Collider>());
    EXPECT_EQ(wallLog->firstContact["Line"].otherCollider, line->GetComponent<Collider>());
    EXPECT_NEAR(wallLog->firstContact["Line"].point.z, 10.0f, 0.25f);
}

TEST_F(PhysicsTest, TriggerReportsEnterAndExitOnceToBothObjects) {
    Floor(5, 20);
    // Resting on the floor: static against static never reports.
    GameObject* trigger = Box("Diamond", {0, 0.5f, 8}, Vector3::one(), true);
    auto* triggerLog = trigger->AddComponent<Recorder>();
    GameObject* line = Line({0, 0.5f, 0});
    line->AddComponent<Mover>();
    auto* lineLog = line->AddComponent<Recorder>();

    while (line->transform()->position().z < 7.0f) Frame();
    EXPECT_TRUE(triggerLog->log.empty());
    while (line->transform()->position().z < 8.0f) Frame();
    EXPECT_EQ(triggerLog->log, (Log{"enter Line"}));
    EXPECT_EQ(lineLog->Count("enter Diamond"), 1);
    Frames(60);
    EXPECT_EQ(triggerLog->log, (Log{"enter Line", "exit Line"}));
    EXPECT_EQ(lineLog->Count("enter Diamond"), 1);
    EXPECT_EQ(lineLog->Count("exit Diamond"), 1);
    // The trigger never held the line up or stopped it.
    EXPECT_NEAR(line->transform()->position().y, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestSolidColliderInTheMask) {
    Floor(5, 3);
    Box("Pickup", {2, 0.5f, 0}, Vector3::one(), true);
    GameObject* hidden = Box("Hidden", {-2, 0.5f, 0});
    hidden->set_layer(LayerMask::NameToLayer("Ignore Raycast"));
    Box("Crate", {0, 0.5f, 2});
    Frame();

    struct Case {
        const char* what;
        Vector3 origin;
        float length;
        int mask;
        bool hitTriggers;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"the line's ground test", {0, 0.5f, 0}, 0.65f, Physics::DefaultRaycastLayers, false, "Floor", 0.5f},
        {"too short to reach", {0, 0.5f, 0}, 0.45f, Physics::DefaultRaycastLayers, false, nullptr, 0},
        {"through a trigger", {2, 3, 0}, 10, Physics::DefaultRaycastLayers, false, "Floor", 3},
        {"a trigger when asked", {2, 3, 0}, 10, Physics::DefaultRaycastLayers, true, "Pickup", 2},
        {"through layer 2", {-2, 3, 0}, 10, Physics::DefaultRaycastLayers, false, "Floor", 3},
        {"layer 2 when in the mask", {-2, 3, 0}, 10, Physics::AllLayers, false, "Hidden", 2},
        {"only the masked layer", {-2, 3, 0}, 10, LayerMask::GetMask({"Ignore Raycast"}), false, "Hidden", 2},
        {"not the box it starts in", {0, 0.5f, 2}, 10, Physics::DefaultRaycastLayers, false, "Floor", 0.5f},
        {"nothing outside the level", {10, 3, 0}, 10, Physics::DefaultRaycastLayers, false, nullptr, 0},
        {"an infinite ray",
         {0, 100, 0},
         std::numeric_limits<float>::infinity(),
         Physics::DefaultRaycastLayers,
         false,
         "Floor",
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Physics::set_queriesHitTriggers(c.hitTriggers);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, Vector3::down(), c.length, &hit, c.mask);
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.y, c.origin.y - c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        EXPECT_EQ(hit.transform(), hit.collider->transform());
    }
    Physics::set_queriesHitTriggers(false);

    // Turned and scaled shapes: a tall box laid on its side along X, a sphere of radius 1.
    GameObject* beam = Box("Beam", {10, 0.5f, 0}, {1, 4, 1});
    beam->transform()->set_eulerAngles({0, 0, 90});
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->set_position({-10, 0.5f, 0});
    ball->transform()->set_localScale({2, 2, 2});
    ball->AddComponent<SphereCollider>();
    Frame();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({11.5f, 3, 0}, Vector3::down(), 10, &hit));
    EXPECT_EQ(hit.collider->name(), "Beam");
    EXPECT_NEAR(hit.distance, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(Physics::Raycast({-9.4f, 5, 0}, Vector3::down(), 10, &hit));
    EXPECT_EQ(hit.collider->name(), "Ball");
    EXPECT_NEAR(hit.point.y, 1.3f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, 0.6f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 0.8f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({-10, 0.5f, 0}, Vector3::up(), 10)) << "not the sphere it starts in";
    EXPECT_TRUE(Physics::Raycast({-10, 0.5f, -5}, Vector3::forward(), 4.1f, &hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast({-10, 0.5f, -5}, Vector3::forward(), 3.9f));

    std::vector<RaycastHit> all = Physics::RaycastAll({-2, 3, 0}, Vector3::down(), 10, Physics::AllLayers);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider->name(), "Hidden");
    EXPECT_EQ(all[1].collider->name(), "Floor");
}

TEST_F(PhysicsTest, BuiltInLayerNames) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("TransparentFX"), 1);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::LayerToName(4), "Water");
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::GetMask({"Default", "UI", "Nope"}), 1 | 32);
    EXPECT_EQ(Physics::DefaultRaycastLayers & LayerMask::GetMask({"Ignore Raycast"}), 0);
}

TEST_F(PhysicsTest, MovesByCodeAndTweensReachQueriesAtTheNextStepOrOnSync) {
    GameObject* platform = GameObject::Create("Platform");
    GameObject* piece = Box("Piece", {0, 0, 0});
    piece->transform()->SetParent(platform->transform());
    Frame();
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), 10));

    // Moving the parent moves the child collider: it is synced before the next step.
    platform->transform()->set_position({4, 0, 0});
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), 10)) << "queries see the last step";
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down(), 10));
    EXPECT_TRUE(Physics::Raycast({4, 5, 0}, Vector3::down(), 10));

    // Scale and centre shape the box.
    auto* box = piece->GetComponent<BoxCollider>();
    box->set_center({0, 1, 0});
    platform->transform()->set_localScale({2, 2, 2});
    Frames(2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({4, 10, 0}, Vector3::down(), 20, &hit));
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);  // centre at y 2, half height 1
    const Bounds b = box->bounds();
    EXPECT_NEAR(b.center.y, 2.0f, 1e-5f);
    EXPECT_NEAR(b.size().x, 2.0f, 1e-5f);
    EXPECT_TRUE(Physics::Raycast({4.9f, 10, 0}, Vector3::down(), 20));
    EXPECT_FALSE(Physics::Raycast({5.1f, 10, 0}, Vector3::down(), 20));
}

TEST_F(PhysicsTest, VelocityChangeUpwardsJumpsAndLandsOnTheFloor) {
    Floor(5, 5);
    GameObject* line = Line({0, 0.5f, 2});
    auto* rb = line->GetComponent<Rigidbody>();
    Frames(10);
    ASSERT_TRUE(Grounded(line));

    rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().y, 5.0f, 1e-4f);
    float peak = 0;
    int airborneFrames = 0;
    for (int i = 0; i < 90; ++i) {
        Frame();
        peak = std::max(peak, line->transform()->position().y);
        if (!Grounded(line)) ++airborneFrames;
    }
    // v² / 2g = 1.27 above the resting height; about one second in the air.
    EXPECT_NEAR(peak, 0.5f + 25.0f / (2 * 9.81f), 0.12f);
    EXPECT_GT(airborneFrames, 45);
    EXPECT_TRUE(Grounded(line));
    EXPECT_NEAR(line->transform()->position().y, 0.5f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-3f);
}

TEST_F(PhysicsTest, ForceModesAndDrag) {
    struct Case {
        ForceMode mode;
        float dragPerSecond;
        float expectedVx;  // after one 0.02 s step, mass 2, vector (10, 0, 0)
    };
    const Case cases[] = {
        {ForceMode::Force, 0, 10.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 0, 10.0f * 0.02f},
        {ForceMode::Impulse, 0, 10.0f / 2},
        {ForceMode::VelocityChange, 0, 10.0f},
        {ForceMode::VelocityChange, 5, 10.0f / (1 + 5 * 0.02f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Engine::Instance().Reset();
        GameObject* go = Box("Body", {0, 5, 0});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->set_useGravity(false);
        rb->set_mass(2);
        rb->set_drag(c.dragPerSecond);
        rb->AddForce({10, 0, 0}, c.mode);
        Frame(0.02f);
        EXPECT_NEAR(rb->velocity().x, c.expectedVx, 1e-4f);
        EXPECT_NEAR(go->transform()->position().x, c.expectedVx * 0.02f, 1e-4f);
    }
    // Frozen axes keep still whatever is applied.
    Engine::Instance().Reset();
    auto* rb = Box("Body", {0, 5, 0})->AddComponent<Rigidbody>();
    rb->set_constraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    rb->AddForce({10, 10, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 10.0f, 1e-6f);
    // Kinematic bodies ignore forces.
    rb->set_isKinematic(true);
    rb->AddForce({0, 10, 0}, ForceMode::VelocityChange);
    Frame(0.02f);
    EXPECT_NEAR(rb->transform()->position().y, 5.0f, 1e-6f);
}

TEST_F(PhysicsTest, KinematicMovePositionCarriesWhatRestsOnIt) {
    GameObject* lift = Box("Lift", {0, -0.5f, 0}, {4, 1, 4});
    auto* liftBody = lift->AddComponent<Rigidbody>();
    liftBody->set_isKinematic(true);
    GameObject* line = Line({0, 0.5f, 0});
    Frames(5, 0.02f);
    for (int i = 1; i <= 50; ++i) {
        liftBody->MovePosition({0, -0.5f + 0.02f * i, 0});
        Frame(0.02f);
    }
    EXPECT_NEAR(lift->transform()->position().y, 0.5f, 1e-5f);
    EXPECT_NEAR(line->transform()->position().y, 1.5f, 0.05f);
    EXPECT_FALSE(lift->transform()->hasChanged);
}

TEST_F(PhysicsTest, WriteBackIsNotAMoveByCode) {
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->set_position({0, 10, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    Frames(3);  // holds at least one fixed step
    EXPECT_LT(ball->transform()->position().y, 10.0f);
    EXPECT_FALSE(ball->transform()->hasChanged);

    // A move by code still teleports it (and keeps its velocity).
    const float vy = ball->GetComponent<Rigidbody>()->velocity().y;
    ball->transform()->set_position({3, 20, 0});
    Frame(0.02f);
    EXPECT_NEAR(ball->transform()->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(ball->transform()->position().y, 20.0f + (vy - 9.81f * 0.02f) * 0.02f, 1e-3f);
}

TEST_F(PhysicsTest, DisabledOrDestroyedCollidersLeaveWithoutExitCallbacks) {
    Floor(3, 3);
    GameObject* trigger = Box("Checkpoint", {0, 0.5f, 1}, {3, 1, 3}, true);
    auto* triggerLog = trigger->AddComponent<Recorder>();
    GameObject* line = Line({0, 0.5f, 1});
    auto* lineCollider = line->GetComponent<BoxCollider>();
    Frames(3);
    ASSERT_EQ(triggerLog->log, (Log{"enter Line"}));

    lineCollider->set_enabled(false);
    Frames(3);
    EXPECT_EQ(triggerLog->log, (Log{"enter Line"})) << "no exit for a disabled collider";
    EXPECT_FALSE(Physics::Raycast({0, 5, 1}, Vector3::down(), 4.45f, nullptr, Physics::DefaultRaycastLayers))
        << "a disabled collider is not hit";

    lineCollider->set_enabled(true);
    Frames(3);
    EXPECT_EQ(triggerLog->log, (Log{"enter Line", "enter Line"}));

    Object::Destroy(line);
    Frames(3);
    EXPECT_EQ(triggerLog->log, (Log{"enter Line", "enter Line"})) << "no exit for a destroyed collider";

    // A deactivated floor lets a body fall through it.
    GameObject* ball = Line({5, 0.5f, 5});
    GameObject* ground = Box("Ground", {5, -0.5f, 5});
    Frames(10);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 1e-3f);
    ground->SetActive(false);
    Frames(30);
    EXPECT_LT(ball->transform()->position().y, 0.0f);
    EXPECT_EQ(detail::PhysicsWorld::Instance().colliderCount(), 9u + 1u + 1u);  // floor, trigger, ball
}

// Destroys whatever enters it, inside the callback.
class Trap : public MonoBehaviour {
public:
    void OnTriggerEnter(Collider* other) override { Object::Destroy(other->gameObject()); }
};

TEST_F(PhysicsTest, CallbacksMayDestroyTheOtherObject) {
    Floor(3, 10);
    GameObject* trap = Box("Trap", {0, 0.5f, 5}, Vector3::one(), true);
    trap->AddComponent<Trap>();
    auto* trapLog = trap->AddComponent<Recorder>();
    GameObject* line = Line({0, 0.5f, 0});
    line->AddComponent<Mover>();
    Ref<GameObject> lineRef(line);
    Frames(60);
    EXPECT_FALSE(lineRef);
    EXPECT_EQ(trapLog->log, (Log{"enter Line"}));
}

TEST_F(PhysicsTest, BodyKindDecidesWhatMovesAndWhatReports) {
    Floor(3, 3);
    // Kinematic in the scene until the run starts: gravity leaves it alone.
    GameObject* line = Line({0, 3, 1});
    auto* rb = line->GetComponent<Rigidbody>();
    rb->set_isKinematic(true);
    auto* lineLog = line->AddComponent<Recorder>();
    GameObject* zone = Box("Zone", {0, 3, 1}, {2, 2, 2}, true);
    Frames(30);
    EXPECT_NEAR(line->transform()->position().y, 3.0f, 1e-6f);
    EXPECT_EQ(lineLog->log, (Log{"enter Zone"})) << "a kinematic body still meets triggers";

    rb->set_isKinematic(false);
    Frames(90);
    EXPECT_NEAR(line->transform()->position().y, 0.5f, 1e-3f);
    EXPECT_EQ(lineLog->Count("exit Zone"), 1);
    // Landing touches the box beneath and, along the shared edges, its neighbours: once each.
    EXPECT_GE(lineLog->Count("hit Floor"), 1);
    EXPECT_TRUE(lineLog->EachHitOnce());

    // A body without gravity floats; the setting applies in place.
    rb->set_useGravity(false);
    rb->set_velocity({0, 1, 0});
    Frames(60);
    EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-3f);
    Physics::set_gravity({0, 0, 0});
    rb->set_useGravity(true);
    Frames(30);
    EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-3f);
    (void)zone;
}

// Every way a collider's pose changes reaches the world: only moved transforms are visited, so each
// path that moves one must list it.
TEST_F(PhysicsTest, EveryWayOfMovingAColliderReachesTheWorld) {
    struct Case {
        const char* name;
        // Builds a collider at x = 0 (returns its object), then moves it to x = 6.
        GameObject* (*build)();
        void (*move)(GameObject*);
        float seconds;  // run after the move, before checking
    };
    const Case cases[] = {
        {"set_position",
         [] {
             return Box("Piece", {0, 0, 0});
         },
         [](GameObject* go) {
             go->transform()->set_position({6, 0, 0});
         },
         0.0f},
        {"grandparent moved",
         [] {
             GameObject* top = GameObject::Create("Top");
             GameObject* middle = GameObject::Create("Middle", top->transform());
             Box("Piece", {0, 0, 0})->transform()->SetParent(middle->transform());
             return top;
         },
         [](GameObject* go) {
             go->transform()->Translate({6, 0, 0});
         },
         0.0f},
        {"moved under a moved parent",
         [] {
             return Box("Piece", {0, 0, 0});
         },
         [](GameObject* go) {
             GameObject* carrier = GameObject::Create("Carrier");
             carrier->transform()->set_position({6, 0, 0});
             go->transform()->SetParent(carrier->transform(), false);
         },
         0.0f},
        {"tween",
         [] {
             return Box("Piece", {0, 0, 0});
         },
         [](GameObject* go) { DOMoveX(go->transform(), 6.0f, 0.1f)->SetEase(Ease::Linear); }, 0.5f},
        {"moved while disabled",
         [] {
             return Box("Piece", {0, 0, 0});
         },
         [](GameObject* go) {
             go->SetActive(false);
             go->transform()->set_position({6, 0, 0});
             go->SetActive(true);
         },
         0.0f},
        {"one of two colliders on the object",
         [] {
             GameObject* go = Box("Piece", {0, 0, 0});
             go->AddComponent<SphereCollider>()->set_center({0, 3, 0});
             return go;
         },
         [](GameObject* go) {
             go->transform()->set_position({6, 0, 0});
         },
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Instance().Reset();
        GameObject* go = c.build();
        Frame();
        ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20));
        c.move(go);
        Frames(1 + static_cast<int>(c.seconds * 60.0f));
        EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20));
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({6, 10, 0}, Vector3::down(), 20, &hit));
        EXPECT_EQ(hit.transform()->position().x, 6.0f);
    }
}

// The list of moved transforms holds objects that are destroyed or leave physics before a step.
TEST_F(PhysicsTest, MovedCollidersThatGoBeforeTheStepAreForgotten) {
    GameObject* gone = Box("Gone", {0, 0, 0});
    GameObject* left = Box("Left", {3, 0, 0});
    GameObject* kept = Box("Kept", {6, 0, 0});
    Frame();
    gone->transform()->set_position({0, 1, 0});
    left->transform()->set_position({3, 1, 0});
    kept->transform()->set_position({6, 1, 0});
    Object::Destroy(gone);
    Object::Destroy(left->GetComponent<BoxCollider>());
    Frame();
    // Moved again after it left physics: nothing is listed for it.
    left->transform()->set_position({3, 2, 0});
    Frame();
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 20));
    EXPECT_FALSE(Physics::Raycast({3, 10, 0}, Vector3::down(), 20));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({6, 10, 0}, Vector3::down(), 20, &hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-4f);
    EXPECT_EQ(detail::PhysicsWorld::Instance().colliderCount(), 1u);
}

// A level that arrives in one scene load.
class FloorSource final : public SceneSource {
public:
    bool CanLoad(const std::string& name) const override { return name == "Floor"; }
    bool Build(const std::string&, Scene*, std::string*) override {
        Floor(5, 200);
        return true;
    }
};

// Static colliders go into the broadphase in batches (a whole level at once, or a few later); each
// batch must find its pairs with bodies already there, and be seen by queries before any step.
TEST_F(PhysicsTest, StaticCollidersAddedAfterALevelLoadsCollideAndAreHit) {
    SceneManager::SetSceneSource(std::make_shared<FloorSource>());
    ASSERT_NE(SceneManager::LoadScene("Floor"), nullptr);
    EXPECT_TRUE(Physics::Raycast({2, 5, 199}, Vector3::down(), 10)) << "the loaded level, before any step";
    GameObject* line = Line({0, 0.5f, 1});
    auto* recorder = line->AddComponent<Recorder>();
    line->AddComponent<Mover>();
    Frames(30);
    ASSERT_TRUE(Grounded(line));

    // A wall put ahead of the moving line later, by itself: a small batch into the level's tree.
    Box("Wall", {0, 0.5f, 20})->set_tag("Wall");
    EXPECT_TRUE(Physics::Raycast({0, 5, 20}, Vector3::down(), 10)) << "a new collider, before any step";
    Frames(120);
    EXPECT_EQ(recorder->Count("hit Wall"), 1);

    // A ball resting on the ground, then a box pushed in under it.
    Engine::Instance().Reset();
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->set_position({0, 0.5f, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>()->set_useGravity(false);
    auto* ballLog = ball->AddComponent<Recorder>();
    Floor(3, 3);
    Frames(5);
    Box("Step", {0, 0.5f, 0.8f});
    Frames(5);
    EXPECT_EQ(ballLog->Count("hit Step"), 1);

    // Many at once after a few: the tree is rebuilt with both, and every one is hit.
    for (int i = 0; i < 64; ++i) Box("Row", {float(i), 3, 10});
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(Physics::Raycast({float(i), 10, 10}, Vector3::down(), 20)) << i;
    EXPECT_TRUE(Physics::Raycast({1, 5, 2}, Vector3::down(), 10));

    // Added and gone before the world took it in.
    GameObject* brief = Box("Brief", {-5, 0, 0});
    Object::Destroy(brief);
    EXPECT_FALSE(Physics::Raycast({-5, 10, 0}, Vector3::down(), 20));
}

// Bodies resting on, tipping onto and rolling over a floor, touching it when they are made, and a
// trigger around one of them: every kind of pair the first step meets.
void Heap() {
    Floor(5, 6);
    Line({0, 0.5f, 1});
    GameObject* tipping = Box("Tipping", {1.2f, 0.6f, 3}, {1, 0.5f, 2});
    tipping->transform()->set_rotation(Quaternion::Euler(0, 30, 20));
    tipping->AddComponent<Rigidbody>();
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->set_position({-1.5f, 0.45f, 4});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>()->set_velocity({0, 0, -2});
    Box("Gate", {-1.5f, 0.5f, 3}, {1, 1, 0.5f}, true);
    // Resting a hair above the floor, as a level places its line: its bare box touches nothing.
    Line({2, 0.501f, 5})->set_name("Hover");
}

class HeapSource final : public SceneSource {
public:
    bool CanLoad(const std::string& name) const override { return name == "Heap"; }
    bool Build(const std::string&, Scene*, std::string*) override {
        Heap();
        return true;
    }
};

// Every body's pose and velocity, bit for bit, each frame.
std::vector<float> Trace(int frames) {
    std::vector<float> trace;
    std::vector<Rigidbody*> bodies;
    for (const char* name : {"Line", "Tipping", "Ball", "Hover"})
        bodies.push_back(GameObject::Find(name)->GetComponent<Rigidbody>());
    for (int i = 0; i < frames; ++i) {
        Engine::Instance().Step(0.02f);
        for (Rigidbody* rb : bodies) {
            const Vector3 p = rb->transform()->position(), v = rb->velocity();
            const Quaternion q = rb->transform()->rotation();
            trace.insert(trace.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z});
        }
    }
    return trace;
}

// A loaded level's pairs get their contact manifolds with the load, before the first step; the
// steps then compute exactly what they compute for the same objects made without a load, also when
// something changes the pairs between the load and the first step.
TEST_F(PhysicsTest, ContactsPreparedByALoadChangeNoStep) {
    struct Case {
        const char* name;
        void (*between)();  // runs after the objects are made, before the first step
    };
    const Case cases[] = {
        {"nothing in between", [] {}},
        {"the line teleported along the floor",
         [] {
             GameObject::Find("Line")->transform()->set_position({-1, 0.5f, 4.5f});
         }},
        {"a body's collider removed",
         [] { Object::Destroy(GameObject::Find("Tipping")->GetComponent<BoxCollider>()); }},
        {"a box added under the ball",
         [] {
             Box("Step", {-1.5f, 0.2f, 4});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Instance().Reset();
        SceneManager::SetSceneSource(std::make_shared<HeapSource>());
        ASSERT_NE(SceneManager::LoadScene("Heap"), nullptr);
        EXPECT_GE(detail::PhysicsWorld::Instance().manifoldCount(), 6u) << "made with the load";
        c.between();
        const std::vector<float> loaded = Trace(150);

        // The same objects, their static colliders taken in as a load takes them in, but no load.
        Engine::Instance().Reset();
        Heap();
        detail::PhysicsWorld::Instance().CommitStatics();
        EXPECT_EQ(detail::PhysicsWorld::Instance().manifoldCount(), 0u) << "made by the first step";
        c.between();
        const std::vector<float> built = Trace(150);
        ASSERT_EQ(loaded.size(), built.size());
        for (size_t i = 0; i < loaded.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(loaded[i]), std::bit_cast<uint32_t>(built[i])) << "value " << i;
    }
}

// A body a hair above the floor meets it in its first step: the load makes that pair's manifold too.
TEST_F(PhysicsTest, ABodyAHairAboveTheFloorGetsItsManifoldWithTheLoad) {
    class HoverSource final : public SceneSource {
    public:
        bool CanLoad(const std::string& name) const override { return name == "Hover"; }
        bool Build(const std::string&, Scene*, std::string*) override {
            Floor(1, 1);
            Line({0, 0.501f, 0});
            return true;
        }
    };
    SceneManager::SetSceneSource(std::make_shared<HoverSource>());
    ASSERT_NE(SceneManager::LoadScene("Hover"), nullptr);
    EXPECT_EQ(detail::PhysicsWorld::Instance().manifoldCount(), 1u);
    Frames(10);
    EXPECT_NEAR(GameObject::Find("Line")->transform()->position().y, 0.5f, 0.01f);
}

TEST_F(PhysicsTest, ResetClearsTheWorld) {
    Floor(3, 3);
    Physics::set_gravity({0, -1, 0});
    Frame();
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), 10));
    Engine::Instance().Reset();
    EXPECT_EQ(detail::PhysicsWorld::Instance().colliderCount(), 0u);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down(), 10));
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));

    // The world comes back with the first new collider and still steps.
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->set_position({0, 5, 0});
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    Frames(30);
    EXPECT_LT(ball->transform()->position().y, 4.0f);
}

}  // namespace
