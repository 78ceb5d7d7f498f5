// Props that dress the level: the colour changer and its restore after a death, the bouncing,
// floating and flying decorations, the cube tiling, and their registration for level files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/math/Random.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/props/Bounce.h"
#include "game/gameplay/props/ChangColor.h"
#include "game/gameplay/props/CloudProps.h"
#include "game/gameplay/props/FlightProps.h"
#include "game/gameplay/props/PropComponents.h"
#include "game/gameplay/props/TileCube.h"
#include "game/gameplay/triggers/LevelFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector3;

using LevelPropsTest = level_test::LevelFixture;

// --- colour changer ---

TEST_F(LevelPropsTest, AColourChangerFadesAfterItsDelayAndARevivePutsItBackOnlyWithNoReset) {
    const Color old(1, 1, 1);
    const Color red(1, 0, 0);
    // With NoReset set, the reset puts the old colour back and clears IsConver. Without it, the
    // piece stays red and keeps the flag.
    for (const bool noReset : {true, false}) {
        SCOPED_TRACE(noReset);
        auto shared = std::make_shared<engine::Material>();
        shared->set_color(old);
        GameObject* piece = MakeBody("block");
        piece->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(shared);
        auto* prop = piece->AddComponent<game::ChangColor>();
        prop->newColor = red;
        prop->Duration = 1.0f;
        prop->Delay = 0.5f;
        prop->NoReset = noReset;
        Frame();
        ASSERT_TRUE(prop->material);
        EXPECT_EQ(prop->oldColor, old);

        Enter(prop, lineObject);
        EXPECT_TRUE(prop->IsConver);
        // Entering adds the prop to the manager's list, which is how ResetAnim finds it later.
        // ResetAnim empties the list in both cases.
        ASSERT_EQ(manager->ChangColorList.size(), 1u);
        // The delay ends at 0.5 s and the fade at 1.5 s. The checks fall at 0.45 s (waiting), 1.05
        // s (fading) and 1.65 s (done).
        Seconds(0.45f);
        EXPECT_EQ(prop->material->color(), old);  // still waiting
        Seconds(0.6f);
        EXPECT_NE(prop->material->color(), old);
        Seconds(0.6f);
        EXPECT_EQ(prop->material->color(), red);
        EXPECT_EQ(shared->color(), old);  // the piece fades its own copy, not the shared asset

        manager->ResetAnim();  // a death before the revive
        EXPECT_EQ(prop->material->color(), noReset ? old : red);
        EXPECT_EQ(prop->IsConver, !noReset);
        EXPECT_TRUE(manager->ChangColorList.empty());
        engine::Object::Destroy(piece);
    }
}

TEST_F(LevelPropsTest, AResetDoesNotStopAFadeStillRunning) {
    GameObject* piece = MakeBody("block");
    piece->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>());
    auto* prop = piece->AddComponent<game::ChangColor>();
    prop->newColor = Color(0, 0, 1);
    Frame();
    Enter(prop, lineObject);
    Seconds(1.0f);
    // The old colour shows only until the next step of the fade. The tween goes on writing and
    // still ends at blue, so a reset in mid-fade does not last.
    prop->reset();
    EXPECT_EQ(prop->material->color(), prop->oldColor);
    Seconds(1.1f);
    EXPECT_EQ(prop->material->color(), Color(0, 0, 1));
}

// --- decorations ---

TEST_F(LevelPropsTest, BounceHopsAtMostSixtyRandomChildrenInPlaceForEver) {
    struct Case {
        int children;
        int bouncing;
    };
    // A fixed seed makes the choice of children and the hop lengths the same in each run.
    engine::Random::InitState(7);
    // A group of 3 is below the limit and bounces whole. Of 80 children 60 bounce and 20 stay on
    // the ground.
    for (const Case c : {Case{3, 3}, Case{80, 60}}) {
        SCOPED_TRACE(c.children);
        GameObject* group = GameObject::Create("bouncers");
        for (int i = 0; i < c.children; ++i)
            GameObject::Create("b" + std::to_string(i), group->transform())
                ->transform()
                ->set_localPosition({1.0f * i, 0, 0});
        auto* bounce = group->AddComponent<game::Bounce>();
        bounce->jumpPower = 2.0f;
        Frame();

        // Every hop lasts 0.5 to 1 s, so a quarter second in each bouncing child is in the air.
        Seconds(0.25f);
        int up = 0;
        for (int i = 0; i < c.children; ++i) {
            const Vector3 p = group->transform()->GetChild(i)->localPosition();
            // Each child has its own x, so a child that moved sideways or took another's place
            // would be noticed.
            EXPECT_FLOAT_EQ(p.x, 1.0f * i);  // in place
            EXPECT_LE(p.y, 2.0f + 1e-4f);
            if (p.y > 1e-3f) ++up;
        }
        EXPECT_EQ(up, c.bouncing);

        Seconds(5.0f);  // still going
        int upLater = 0;
        for (int i = 0; i < c.children; ++i)
            if (group->transform()->GetChild(i)->localPosition().y > 1e-3f) ++upLater;
        // The hops differ in length, so by now the children are out of step and some may be
        // touching the ground. Only one in the air is asked for.
        EXPECT_GT(upLater, 0);

        // Stops the test here if there is no tween, because it is read again after the component
        // is disabled.
        ASSERT_TRUE(bounce->tween && bounce->tween->IsActive());
        bounce->set_enabled(false);
        EXPECT_FALSE(bounce->tween->IsActive());
        engine::Object::Destroy(group);
        Frame();
    }
}

TEST_F(LevelPropsTest, CloudsStartFloatingAfterAWholeNumberOfSecondsAndRiseByRangeOverTwoSeconds) {
    engine::Random::InitState(3);
    std::vector<Transform*> clouds;
    for (int i = 0; i < 12; ++i) {
        GameObject* cloud = GameObject::Create("cloud" + std::to_string(i));
        cloud->transform()->set_localPosition({0, 10, 0});
        cloud->AddComponent<game::CloudProps>()->Range = 1.5f;
        clouds.push_back(cloud->transform());
    }
    // -1 marks a cloud that has not moved yet. The first frame in which its height differs from 10
    // sets the time.
    std::vector<float> startedAt(clouds.size(), -1.0f);
    std::vector<float> highest(clouds.size(), 10.0f);
    // Starts above any height a cloud can reach, so the first sample replaces it.
    std::vector<float> lowestAfterPeak(clouds.size(), 20.0f);
    // Nine seconds are enough for the latest cloud: 2 s of delay, 2 s up and 2 s down end at 6 s.
    for (int frame = 1; frame <= 60 * 9; ++frame) {
        Frame();
        for (size_t i = 0; i < clouds.size(); ++i) {
            const float y = clouds[i]->localPosition().y;
            if (startedAt[i] < 0 && y != 10.0f) startedAt[i] = frame * kFrame;
            highest[i] = std::max(highest[i], y);
            // The top is reached 2 s after the start. Sampling from 2.5 s on leaves out the low
            // heights of the way up, so a minimum of 10 means the cloud really came down again.
            if (startedAt[i] >= 0 && frame * kFrame > startedAt[i] + 2.5f)
                lowestAfterPeak[i] = std::min(lowestAfterPeak[i], y);
        }
    }
    std::set<int> delays;
    for (size_t i = 0; i < clouds.size(); ++i) {
        ASSERT_GE(startedAt[i], 0.0f) << "cloud " << i;
        const float delay = std::round(startedAt[i]);
        // Movement is first seen a little after the delay has ended, so the time is compared with
        // the nearest whole second and not exactly.
        EXPECT_NEAR(startedAt[i], delay, 0.1f) << "cloud " << i;
        delays.insert(static_cast<int>(delay));
        EXPECT_NEAR(highest[i], 11.5f, 1e-3f) << "cloud " << i;
        EXPECT_NEAR(lowestAfterPeak[i], 10.0f, 1e-2f) << "cloud " << i;  // back down and round again
    }
    // The seed and the twelve clouds together give each of the three delays at least once. A delay
    // of 3 would fail as well.
    EXPECT_EQ(delays, (std::set<int>{0, 1, 2}));
}

TEST_F(LevelPropsTest, ALoopingFlightFliesAgainAndAgainFromItsStart) {
    GameObject* bird = GameObject::Create("bird");
    bird->transform()->set_localPosition({1, 2, 3});
    auto* flight = bird->AddComponent<game::FlightProps>();
    flight->AddPosition = Vector3(10, 0, 0);
    flight->duration = 2.0f;
    Frame();
    EXPECT_EQ(flight->pos, Vector3(1, 2, 3));
    Seconds(1.0f);  // half way, at constant speed
    // The flight covers 10 units in 2 s from x = 1, so after 1 s it is at 1 + 5 = 6. After 3 s it
    // is 1 s into the second flight and at 6 again.
    EXPECT_NEAR(bird->transform()->localPosition().x, 6.0f, 0.2f);
    Seconds(2.0f);  // half way through the second flight
    EXPECT_NEAR(bird->transform()->localPosition().x, 6.0f, 0.2f);
}

TEST_F(LevelPropsTest, AOneShotFlightFliesWhenEnteredAndEndsBackAtItsStart) {
    GameObject* plane = MakeBody("plane");
    plane->transform()->set_localPosition({0, 5, 0});
    auto* flight = plane->AddComponent<game::FlightProps>();
    flight->AddPosition = Vector3(0, 0, 8);
    flight->duration = 1.0f;
    // Set before the first frame, so the flight has not yet begun to loop by itself. The 30 frames
    // that follow show that it waits for an entry.
    flight->IsLoop = false;
    Frames(30);
    EXPECT_EQ(plane->transform()->localPosition(), Vector3(0, 5, 0));

    // The body is neither the line nor the scripted line: whatever enters sets this flight off.
    Enter(flight, MakeBody("anything"));
    Seconds(0.5f);
    EXPECT_NEAR(plane->transform()->localPosition().z, 4.0f, 0.1f);
    // At 1.1 s the flight is over and the plane is back at its start, not at the far end. The
    // further second shows that no second flight follows.
    Seconds(0.6f);
    EXPECT_EQ(plane->transform()->localPosition(), Vector3(0, 5, 0));
    Seconds(1.0f);
    EXPECT_EQ(plane->transform()->localPosition(), Vector3(0, 5, 0));
}

// --- tiling ---

struct TileCase {
    float scale;
    // The number of cubes along one side is (scale - 0.5) / 1.5, rounded. 5 gives exactly 3, while
    // 2.75 gives 1.5 and 5.75 gives 3.5, ties that go to 2 and 4.
    int perSide;
};

// Test names and failure lines show the case, not the struct's bytes.
void PrintTo(const TileCase& c, std::ostream* os) { *os << "scale " << c.scale << ", " << c.perSide << " per side"; }

class TileCubeTest : public LevelPropsTest, public testing::WithParamInterface<TileCase> {};

TEST_P(TileCubeTest, TilesTheSquareWithUnitCubesHalfAUnitApart) {
    const TileCase c = GetParam();
    GameObject* tile = GameObject::Create("tile");
    // The height of 3 is there to be ignored: the cubes are expected at y = 0.
    tile->transform()->set_position({10, 3, 20});
    tile->transform()->set_localScale({c.scale, 1, c.scale});
    tile->AddComponent<game::TileCube>();
    Frame();

    int cubes = 0;
    // The cubes are roots of the scene and not children of the tile, so they are counted by the
    // start of their name.
    for (GameObject* root : tile->scene()->GetRootGameObjects())
        if (root->name().rfind("cube", 0) == 0) ++cubes;
    EXPECT_EQ(cubes, c.perSide * c.perSide);
    for (int i = 0; i < c.perSide; ++i) {
        for (int j = 0; j < c.perSide; ++j) {
            // The name is the two indices written one after the other, which stays unambiguous
            // while a side has at most ten cubes.
            GameObject* cube = GameObject::Find("cube" + std::to_string(i) + std::to_string(j));
            ASSERT_NE(cube, nullptr) << i << "," << j;
            // The first centre lies half a unit inside the edge and the next ones follow every 1.5
            // units, a cube and its gap. For scale 5 the x values are 8, 9.5 and 11.
            const Vector3 expected(10 - c.scale / 2 + 0.5f + 1.5f * i, 0, 20 - c.scale / 2 + 0.5f + 1.5f * j);
            EXPECT_EQ(cube->transform()->position(), expected) << cube->name();
            EXPECT_EQ(cube->transform()->localScale(), Vector3::one());
        }
    }
}

// 4.25 gives the quotient 2.5: a tie goes to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Sizes, TileCubeTest,
                         testing::Values(TileCase{5.0f, 3}, TileCase{2.75f, 2}, TileCase{5.75f, 4}, TileCase{4.25f, 2},
                                         TileCase{0.5f, 0}),
                         [](const testing::TestParamInfo<TileCase>& info) {
                             // 2.75 -> "Scale2_75"
                             std::ostringstream text;
                             text << info.param.scale;
                             std::string scale = text.str();
                             // A test name may hold only letters, digits and underscores, so the
                             // decimal point has to go.
                             std::replace(scale.begin(), scale.end(), '.', '_');
                             return "Scale" + scale;
                         });

// --- level files ---

TEST_F(LevelPropsTest, LevelFilesCanHoldEveryProp) {
    engine::ComponentRegistry::AddRegistrations(&game::RegisterPropComponents);
    struct Expected {
        const char* type;
        std::vector<const char*> fields;
    };
    const Expected expected[] = {
        {"JumpTrigger", {"JumpPower", "JumpRotate"}},
        {"Endding", {"endAngle", "stopMusic"}},
        {"ChangColor", {"newColor", "Duration", "Delay", "NoReset"}},
        {"TailColor", {"color"}},
        {"Bounce", {"jumpPower"}},
        {"CloudProps", {"Range"}},
        {"FlightProps", {"AddPosition", "duration", "IsLoop"}},
        {"LineAnimation", {"Tail", "LineTails", "LineSpeed", "LineReviePoint", "TurnForward1", "TurnForward2"}},
        {"LineAnimationTrigger", {"LineAnimation", "LineDir", "HideLine"}},
        {"TileCube", {}},
        {"BeatPulse", {"TempoTimes", "TempoBpm", "EveryBeats", "Amount", "Decay", "Brighten", "SpinPerBeat"}},
    };
    for (const Expected& e : expected) {
        const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(e.type);
        ASSERT_NE(type, nullptr) << e.type;
        // The number of fields is compared too, so a field added to a prop fails here until the
        // table above lists it. TileCube is expected to have none.
        EXPECT_EQ(type->fields.size(), e.fields.size()) << e.type;
        for (const char* f : e.fields) EXPECT_NE(type->FindField(f), nullptr) << e.type << "." << f;
    }
}

}  // namespace
