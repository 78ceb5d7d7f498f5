// The first level as built from its chart: what the line, the triggers and the camera expect to
// find in it, and the shared templates (skins, tails, landing effect, tail textures).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "LevelFixture.h"
#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/CameraController.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/lens/BaseLens.h"
#include "game/gameplay/lens/ExposureLens.h"
#include "game/gameplay/lens/FogConfig.h"
#include "game/gameplay/lens/FogLens.h"
#include "game/gameplay/lens/ShakeLens.h"
#include "game/gameplay/lens/SurroundLens.h"
#include "game/gameplay/props/BeatPulse.h"
#include "game/gameplay/props/Bounce.h"
#include "game/gameplay/props/ChangColor.h"
#include "game/gameplay/props/CloudProps.h"
#include "game/gameplay/props/Endding.h"
#include "game/gameplay/props/FlightProps.h"
#include "game/gameplay/props/JumpTrigger.h"
#include "game/gameplay/props/LineAnimation.h"
#include "game/gameplay/props/LineAnimationTrigger.h"
#include "game/gameplay/props/TailColor.h"
#include "game/gameplay/props/TileCube.h"
#include "game/gameplay/triggers/TriggerScript.h"

namespace level_test {
namespace {

using engine::GameObject;
using engine::Vector3;

// Loads the first level through the LevelTest fixture and compares the built scene with the
// chart's summary, the GameConfig tables and the object names and components the game relies on.
// Each test calls Load() before it reads `summary`, `line` or the scene, and stops at once if that
// returns null. Most checks look at the level at rest: the skin test switches the player's skin,
// and only the last test starts a run and steps frames. The helpers gather components over a list
// of objects and work out where the top of a collider lies.
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Collects components from the listed objects alone and does not descend into children, so the
// caller must pass a list that already holds the nested objects. An object with two components of
// the type adds two entries, in list order. The pointers are borrowed from the scene.
template <class T> std::vector<T*> componentsOf(const std::vector<GameObject*>& all) {
    std::vector<T*> out;
    for (GameObject* go : all)
        for (T* c : go->GetComponents<T>()) out.push_back(c);
    return out;
}

/// Top of a box collider in world space (the pieces carrying one are unrotated about X and Z).
float top(const GameObject* go) {
    // The object must carry a BoxCollider. Scale is not applied, so the result holds for pieces
    // with a Y scale of 1: at y 0, with centre 0 and height 1, the top is 0.5.
    const auto* box = go->GetComponent<engine::BoxCollider>();
    return go->transform()->position().y + box->center().y + box->size().y / 2;
}

// Adds nothing to the fixture; a type of its own gives these tests their own suite name in gtest.
class MinuetContentTest : public LevelTest {};

// Ties each checkpoint of the summary to its volume in the scene by position, then checks the
// child layout of the pick-ups, where the order of the children matters.
TEST_F(MinuetContentTest, CheckpointsStandAtTheRevivePointsAndPickUpsAreMadeAsTheLineExpects) {
    ASSERT_NE(Load(), nullptr);

    // Three checkpoints, at the music times of the level's revive points, each named after the
    // heading the line revives with (odd number of turns behind it: heading (0, 90, 0)).
    const nlohmann::json& checkpoints = summary["checkpoints"];
    // Fatal on a mismatch, because the loop below indexes entries 0 to 2.
    ASSERT_EQ(checkpoints.size(), 3u);
    // Which of the two names a checkpoint gets depends on the chart, so both groups go into one
    // list and only the total is fixed at three.
    std::vector<GameObject*> volumes = Named("Respawn0");
    for (GameObject* go : Named("Respawn1")) volumes.push_back(go);
    ASSERT_EQ(volumes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("checkpoint " + std::to_string(i));
        const float t = checkpoints[i]["time"].get<float>();
        // The table holds milliseconds and the summary seconds: an entry of 12500 would have to
        // match 12.5, to within a millisecond.
        EXPECT_NEAR(t, game::GameConfig::Respawns[i] / 1000.0f, 1e-3f);
        // The index of the first turn after t equals the number of turns already made. With 3
        // behind, 3 % 2 is 1 and the name is Respawn1; with 4 it is Respawn0.
        const int turnsBehind = TurnAfter(t);
        const std::string name = turnsBehind % 2 == 1 ? "Respawn1" : "Respawn0";
        EXPECT_EQ(checkpoints[i]["name"], name);
        const Vector3 at = Vec(checkpoints[i]["position"]);
        // The list is grouped by name, not by time, so index i says nothing about which volume
        // belongs to checkpoint i. The position decides, within a thousandth of a unit.
        auto it = std::find_if(volumes.begin(), volumes.end(),
                               [&](GameObject* go) { return (go->transform()->position() - at).magnitude() < 1e-3f; });
        // Has to be fatal, since the iterator is dereferenced right after.
        ASSERT_NE(it, volumes.end()) << "no checkpoint volume at the line's position at " << t << " s";
        EXPECT_EQ((*it)->name(), name);
        EXPECT_NEAR((*it)->transform()->position().y, line->transform()->position().y, 1e-4f)
            << "the line is put back at the volume's own position";
        EXPECT_TRUE((*it)->GetComponent<engine::BoxCollider>()->isTrigger());
    }

    // Pick-ups: a trigger whose first child (and what is below it) shows and whose second child holds a burst.
    // As many diamonds as the level table gives the level, and three crowns.
    for (const auto& [kind, count] : {std::pair<const char*, size_t>{"Diamond", game::GameConfig::Diamonds[0]},
                                      std::pair<const char*, size_t>{"Crown", 3}}) {
        SCOPED_TRACE(kind);
        const std::vector<GameObject*> items = Named(kind);
        ASSERT_EQ(items.size(), count);
        for (GameObject* item : items) {
            ASSERT_TRUE(item->GetComponent<engine::BoxCollider>()->isTrigger());
            // Guards the GetChild(0) and GetChild(1) calls below.
            ASSERT_GE(item->transform()->childCount(), 2);
            // What shows may be built of several pieces below the first child.
            EXPECT_NE(item->transform()->GetChild(0)->gameObject()->GetComponentInChildren<engine::MeshRenderer>(),
                      nullptr);
            GameObject* effect = item->transform()->GetChild(1)->gameObject();
            // The `true` includes inactive objects. The burst is hidden until the pick-up, so a
            // plain search could miss it.
            EXPECT_NE(effect->GetComponentInChildren<engine::ParticleSystem>(true), nullptr);
            EXPECT_FALSE(effect->activeSelf()) << "the burst shows only on pick-up";
            // `kind` is a C string; wrapping it compares the text, where a bare == would compare
            // addresses.
            if (std::string(kind) == "Crown") {
                EXPECT_NE(item->transform()->parent(), nullptr) << "the holder the line keeps";
            }
        }
    }
}

// Covers both ways a run can end: at the destination with its celebration, and on the wall below
// the path, which must lie under and around every floor piece.
TEST_F(MinuetContentTest, TheLevelEndsInTheDestinationAndAFallEndsOnTheWallBeneath) {
    ASSERT_NE(Load(), nullptr);
    ASSERT_EQ(Named("Endding").size(), 1u);
    EXPECT_NE(Named("Endding")[0]->GetComponent<game::Endding>(), nullptr);
    const std::vector<GameObject*> finish = Named("Destination");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_TRUE(finish[0]->CompareTag("Destination"));
    // The destination is a solid box, unlike the celebration volume in front of it, which is a
    // trigger the line can pass through.
    EXPECT_FALSE(finish[0]->GetComponent<engine::BoxCollider>()->isTrigger());
    // Leaves more than one second of music after the finish: with 74.6 s of music the path must
    // end before 73.6 s.
    EXPECT_LT(summary["finish"].get<float>(), summary["musicLength"].get<float>() - 1.0f)
        << "the path ends before the music";
    // The arrival's celebration: a volume just before the gate whose first child, hidden until it
    // fires (once), holds the bursts and the lights.
    const std::vector<GameObject*> celebration = Named("Finale_part");
    ASSERT_EQ(celebration.size(), 1u);
    const auto* trigger = celebration[0]->GetComponent<game::TriggerScript>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isColliderDestroy);
    EXPECT_TRUE(celebration[0]->GetComponent<engine::BoxCollider>()->isTrigger());
    // At the line's 10 units per second, 3 units are at most 0.3 s of travel, so the show starts
    // practically on arrival.
    EXPECT_LT((celebration[0]->transform()->position() - finish[0]->transform()->position()).magnitude(), 3.0f);
    ASSERT_GE(celebration[0]->transform()->childCount(), 1);
    const GameObject* show = celebration[0]->transform()->GetChild(0)->gameObject();
    EXPECT_FALSE(show->activeSelf());
    const auto bursts = show->GetComponentsInChildren<engine::ParticleSystem>(true);
    EXPECT_GE(bursts.size(), 4u);
    for (const engine::ParticleSystem* burst : bursts)
        EXPECT_TRUE(burst->playOnAwake() && !burst->loop()) << "a burst that plays once as it shows";

    // The wall lies beneath every floor piece and reaches well past them.
    const std::vector<GameObject*> walls = engine::GameObject::FindGameObjectsWithTag("Wall");
    ASSERT_EQ(walls.size(), 1u);
    const GameObject* wall = walls[0];
    const auto* wallBox = wall->GetComponent<engine::BoxCollider>();
    // The collider may be offset from its object, so its centre is added to the position. The
    // margins below are measured from this point.
    const Vector3 wallCentre = wall->transform()->position() + wallBox->center();
    // What the fall ends on shows: one water sheet lying on the wall's top and covering all of it.
    std::vector<const GameObject*> water;
    for (int i = 0; i < wall->transform()->childCount(); ++i) {
        const GameObject* sheet = wall->transform()->GetChild(i)->gameObject();
        // Both the name and a renderer are required; other children of the wall are passed over.
        if (sheet->name() == "Water" && sheet->GetComponent<engine::MeshRenderer>()) water.push_back(sheet);
    }
    ASSERT_EQ(water.size(), 1u);
    // The world scale serves as the sheet's size, which takes the mesh to be one unit on a side.
    // Half of the Y scale above the centre is then its upper face.
    const Vector3 sheetAt = water[0]->transform()->position(), sheetSize = water[0]->transform()->lossyScale();
    EXPECT_NEAR(sheetAt.y + sheetSize.y / 2, top(wall), 1e-3f) << "the water lies on the wall's top";
    EXPECT_NEAR(sheetAt.x, wallCentre.x, 1e-3f);
    EXPECT_NEAR(sheetAt.z, wallCentre.z, 1e-3f);
    EXPECT_GE(sheetSize.x, wallBox->size().x - 1e-3f);
    EXPECT_GE(sheetSize.z, wallBox->size().z - 1e-3f);
    int floors = 0;
    for (GameObject* go : All()) {
        // A floor piece is a direct child of "Path". Root objects have no parent, so that is
        // tested before the parent's name is read.
        if (go->transform()->parent() == nullptr || go->transform()->parent()->name() != "Path") continue;
        ++floors;
        EXPECT_LT(top(wall), top(go) - 10.0f);
        const Vector3 p = go->transform()->position();
        // Measured from the centre of the piece, not its edge: a wall 200 wide allows floor
        // centres up to 80 from its middle, which leaves 20 for the piece itself and for a
        // sideways fall.
        EXPECT_LT(std::fabs(p.x - wallCentre.x), wallBox->size().x / 2 - 20.0f) << go->name();
        EXPECT_LT(std::fabs(p.z - wallCentre.z), wallBox->size().z / 2 - 20.0f) << go->name();
        // The head is one unit high and positioned by its centre, so the floor's top must be half
        // a unit lower: for a line at y 0 it is -0.5.
        EXPECT_NEAR(top(go), line->transform()->position().y - 0.5f, 1e-4f) << "the line stands on " << go->name();
    }
    // Turns cut the path into one more straight stretch than there are turns, so 3 turns need at
    // least 4 pieces. This also keeps the loop above from passing with no floor found.
    EXPECT_GT(floors, static_cast<int>(summary["taps"].size()));
    ASSERT_NE(engine::GameObject::Find("rootTail"), nullptr);
    EXPECT_FALSE(engine::GameObject::FindGameObjectsWithTag("Guide").empty());
}

TEST_F(MinuetContentTest, ThePulsingDecorKeepsTheChartsTempo) {
    ASSERT_NE(Load(), nullptr);
    int pulses = 0;
    std::set<std::string> holders;
    for (GameObject* go : All()) {
        const auto* pulse = go->GetComponent<game::BeatPulse>();
        if (!pulse) continue;
        ++pulses;
        holders.insert(go->name());
        // The music starts with the run clock: beats count from 0 at 156 a minute.
        EXPECT_EQ(pulse->TempoTimes, std::vector<float>{0.0f}) << go->name();
        // At 156 beats a minute one beat lasts 60 / 156, about 0.385 s.
        EXPECT_EQ(pulse->TempoBpm, std::vector<float>{156.0f}) << go->name();
    }
    // Without a minimum the loop would pass in a level that has no pulsing object at all.
    EXPECT_GT(pulses, 10);
    for (const char* name : {"Gem", "Visual", "Band", "Light", "Leaves"}) EXPECT_TRUE(holders.count(name)) << name;
}

TEST_F(MinuetContentTest, EveryTriggerKindPropAndLensIsInTheLevel) {
    ASSERT_NE(Load(), nullptr);
    const std::vector<GameObject*> all = All();
    std::set<std::string> triggerNames;
    // A set keeps each name once, so the later count of turn volumes is a count of distinct names.
    for (game::TriggerScript* t : componentsOf<game::TriggerScript>(all)) triggerNames.insert(t->name());

    // A family of trigger names: the label printed on failure and the test a name must pass to
    // belong to it.
    struct Kind {
        const char* what;
        std::function<bool(const std::string&)> matches;
    };
    // The name parts overlap, so each row excludes the more specific ones. A name such as
    // "part_zero2" satisfies only the first row; without the exclusions it would also stand in for
    // a missing "_zero" or "part" trigger.
    const Kind kinds[] = {
        {"_zero2", [](const std::string& n) { return contains(n, "_zero2"); }},
        {"_zero", [](const std::string& n) { return contains(n, "_zero") && !contains(n, "_zero2"); }},
        {"part", [](const std::string& n) { return contains(n, "part") && !contains(n, "_zero"); }},
        {"taper (turns)", [](const std::string& n) { return contains(n, "taper") && !contains(n, "Auto"); }},
    };
    for (const Kind& k : kinds) EXPECT_TRUE(std::any_of(triggerNames.begin(), triggerNames.end(), k.matches)) << k.what;
    for (const char* exact :
         {"cubeGroup", "cubeGroup2", "flowerGroup", "scaleGroup", "DropGroup", "pillarTrigger", "whau", "FloorRotate",
          "DropTrigger", "decline", "scaleNode", "bridge", "hillside", "taper_Auto1", "taper_Auto2"})
        EXPECT_TRUE(triggerNames.count(exact)) << exact;

    // A bridge long enough for its late pieces; an animator kind whose states include its own
    // name and "Idle"; flowers whose animators play their own names.
    ASSERT_FALSE(Named("bridge").empty());
    EXPECT_GE(Named("bridge")[0]->transform()->childCount(), 16);
    // Records that at least one trigger had an animator, since the state checks are skipped for
    // those without one.
    bool animatorKind = false;
    for (game::TriggerScript* t : componentsOf<game::TriggerScript>(all)) {
        auto* animator = t->GetComponent<engine::Animator>();
        if (!animator) continue;
        animatorKind = true;
        EXPECT_TRUE(animator->HasState(0, t->name()));
        EXPECT_TRUE(animator->HasState(0, "Idle"));
    }
    EXPECT_TRUE(animatorKind);
    for (GameObject* flower : Named("bloom"))
        EXPECT_TRUE(flower->GetComponent<engine::Animator>()->HasState(0, "bloom"));

    // The auto-turn volumes: one per turn of the chart, and the scripted line's own.
    int tapers = 0;
    // Each match adds 1. The "Auto" names are a separate kind and the "L2" ones belong to the
    // scripted line. Since the names come from a set, two turn volumes sharing a name would count
    // once and break the total.
    for (const std::string& n : triggerNames)
        tapers += contains(n, "taper") && !contains(n, "Auto") && !contains(n, "L2");
    EXPECT_EQ(tapers, static_cast<int>(summary["taps"].size()));

    EXPECT_FALSE(componentsOf<game::JumpTrigger>(all).empty());
    EXPECT_FALSE(componentsOf<game::ChangColor>(all).empty());
    EXPECT_FALSE(componentsOf<game::TailColor>(all).empty());
    EXPECT_FALSE(componentsOf<game::Bounce>(all).empty());
    EXPECT_FALSE(componentsOf<game::CloudProps>(all).empty());
    EXPECT_FALSE(componentsOf<game::TileCube>(all).empty());
    const auto flights = componentsOf<game::FlightProps>(all);
    EXPECT_TRUE(std::any_of(flights.begin(), flights.end(), [](game::FlightProps* f) { return f->IsLoop; }));
    // The collider has to sit on the same object as the flight; a one-shot flight without one does
    // not satisfy this check.
    EXPECT_TRUE(std::any_of(flights.begin(), flights.end(), [](game::FlightProps* f) {
        return !f->IsLoop && f->GetComponent<engine::BoxCollider>() != nullptr;
    })) << "a one-shot flight set off by the line";
    const auto line2 = componentsOf<game::LineAnimation>(all);
    ASSERT_EQ(line2.size(), 1u);
    EXPECT_EQ(line2[0]->name(), "Line2");
    EXPECT_TRUE(line2[0]->Tail && line2[0]->LineTails && line2[0]->LineReviePoint);
    const auto lineTriggers = componentsOf<game::LineAnimationTrigger>(all);
    // Both kinds are needed: volumes the scripted line passes while staying visible, and one that
    // hides it at the end of its course.
    EXPECT_TRUE(std::any_of(lineTriggers.begin(), lineTriggers.end(), [](auto* t) { return t->HideLine; }));
    EXPECT_TRUE(std::any_of(lineTriggers.begin(), lineTriggers.end(), [](auto* t) { return !t->HideLine; }));

    // Each flag must be set on some lens, but the three checks may be met by different lenses or
    // by the same one.
    const auto lenses = componentsOf<game::BaseLens>(all);
    EXPECT_TRUE(std::any_of(lenses.begin(), lenses.end(), [](game::BaseLens* l) { return l->IsSurround; }));
    EXPECT_TRUE(std::any_of(lenses.begin(), lenses.end(), [](game::BaseLens* l) { return l->IsDoPosition; }));
    EXPECT_TRUE(std::any_of(lenses.begin(), lenses.end(), [](game::BaseLens* l) { return l->StopFollow; }));
    EXPECT_FALSE(componentsOf<game::ExposureLens>(all).empty());
    EXPECT_FALSE(componentsOf<game::FogLens>(all).empty());
    EXPECT_FALSE(componentsOf<game::ShakeLens>(all).empty());
    EXPECT_FALSE(componentsOf<game::SurroundLens>(all).empty());
    EXPECT_FALSE(componentsOf<game::FogConfig>(all).empty());

    game::CameraController* rig = game::CameraController::Current();
    ASSERT_NE(rig, nullptr) << "the rig registers itself with the game manager";
    EXPECT_TRUE(rig->MainCamera && rig->Around);
    EXPECT_EQ(rig->Player.get(), line);
}

TEST_F(MinuetContentTest, TheLinePlaysTheLevelsMusicAtTheChartsSpeed) {
    ASSERT_NE(Load(), nullptr);
    EXPECT_FLOAT_EQ(line->mainObjects.Speed, summary["speed"].get<float>());
    ASSERT_TRUE(line->mainObjects.audioClip);
    // The summary's length may differ from the decoded clip by 0.2 s. The music source is held to
    // a millisecond below, because it should carry the very clip the line names.
    EXPECT_NEAR(line->mainObjects.audioClip->length(), summary["musicLength"].get<float>(), 0.2f);
    const engine::AudioSource* music = game::AudioManager::Instance()->BGM.get();
    ASSERT_TRUE(music && music->clip());
    EXPECT_NEAR(music->clip()->length(), line->mainObjects.audioClip->length(), 1e-3f);
    // TurnForward1 is the heading after an odd number of turns, the one Respawn1 stands for, and
    // TurnForward2 is the heading after an even number. Swapping them would send a revived line
    // off at a right angle to the path.
    EXPECT_EQ(line->mainObjects.TurnForward1, (Vector3{0, 90, 0}));
    EXPECT_EQ(line->mainObjects.TurnForward2, (Vector3{0, 0, 0}));
}

// Switches through the skins on one loaded level and reduces each to a text describing its parts,
// so that two skins that look alike show up as a repeated entry in a set.
TEST_F(MinuetContentTest, EverySkinHasItsOwnLookAndTheTexturedSkinsDressTheTail) {
    ASSERT_NE(Load(), nullptr);
    const GameObject* tail = line->mainObjects.Tail.get();
    const GameObject* tail2 = line->mainObjects.Tail2.get();
    ASSERT_TRUE(tail && tail2 && line->mainObjects.LandEffect);
    ASSERT_EQ(line->mainObjects.TailTexture.size(), 4u);

    std::set<std::string> looks;
    // Holds the pixel data rather than pointers, so two separate texture objects with the same
    // picture still count as a repeat.
    std::set<std::vector<uint8_t>> textures;
    // Starts at 1 because skin 0 is the bare cube with no template; it is checked after the loop.
    for (int s = 1; s < static_cast<int>(game::GameConfig::Skins.size()); ++s) {
        SCOPED_TRACE(game::GameConfig::Skins[s]);
        game::PlayerLocalData::ModifUseSkin(s);  // the line refreshes its skin on the event
        const GameObject* skin = line->mainObjects.CurSkin.get();
        ASSERT_NE(skin, nullptr) << "no template at " << game::GameConfig::SkinTemplatePath(s);
        EXPECT_EQ(skin->transform()->parent(), line->transform());
        // The line's own cube must be switched off while a template stands in for it, or both
        // would be drawn.
        EXPECT_FALSE(line->GetComponent<engine::MeshRenderer>()->enabled());
        std::string look;
        skin->VisitHierarchy([&](GameObject* go) {
            if (auto* filter = go->GetComponent<engine::MeshFilter>()) look += filter->primitiveName();
            if (auto* r = go->GetComponent<engine::MeshRenderer>()) {
                const engine::Color c = r->color();
                const Vector3 p = go->transform()->localPosition(), k = go->transform()->localScale();
                // Two decimals set the tolerance: 0.501 and 0.504 both print as 0.50 and count as
                // equal. Rotation and alpha are left out, so skins that differ only in those are
                // reported as alike.
                look += fmt::format("({:.2f},{:.2f},{:.2f} at {:.2f},{:.2f},{:.2f} x {:.2f},{:.2f},{:.2f})", c.r, c.g,
                                    c.b, p.x, p.y, p.z, k.x, k.y, k.z);
            }
            return true;
        });
        EXPECT_TRUE(looks.insert(look).second) << "a skin looks like another";

        const auto texture = tail->GetComponent<engine::MeshRenderer>()->sharedMaterial()->mainTexture();
        // Only these four skins must dress the tail, matching the four entries of TailTexture; for
        // the others the texture is not checked.
        if (s == 3 || s == 8 || s == 9 || s == 11) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->width(), 16);
            EXPECT_TRUE(textures.insert(texture->pixels()).second) << "each trail skin has its own texture";
        }
    }
    // Also catches a skin table too short to reach index 11, where the loop would end without
    // testing all four.
    EXPECT_EQ(textures.size(), 4u);

    // Going back to skin 0 must undo the template and give the head and the tail piece the first
    // cube colour again.
    game::PlayerLocalData::ModifUseSkin(0);
    EXPECT_FALSE(line->mainObjects.CurSkin);
    const engine::Color cube = *engine::Color::ParseHtmlString(game::GameConfig::CubeColors[0]);
    EXPECT_EQ(line->GetComponent<engine::MeshRenderer>()->color(), cube);
    EXPECT_EQ(tail2->GetComponent<engine::MeshRenderer>()->color(), cube);
}

// Runs one second straight ahead from the start, with no turn, and checks both ends of the single
// tail segment that grows behind the head.
TEST_F(MinuetContentTest, ATailSegmentKeepsItsRearWhereItBeganAndLandingPlaysABurst) {
    ASSERT_NE(Load(), nullptr);
    const GameObject* landing = line->mainObjects.LandEffect.get();
    ASSERT_GE(landing->transform()->childCount(), 1);
    EXPECT_NE(landing->transform()->GetChild(0)->gameObject()->GetComponent<engine::ParticleSystem>(), nullptr);
    EXPECT_EQ(line->mainObjects.Tail2->transform()->localScale(), (Vector3{1, 1, 1}))
        << "a segment starts as the head's square, so a turn's outer corner is covered";

    // Copied before the run starts, because the rear end is later compared with where the line
    // stood.
    const Vector3 start = line->transform()->position();
    game::GameManager::Instance()->gameStart();
    Frames(60);
    engine::Transform* tails = engine::GameObject::Find("rootTail")->transform();
    // A new segment belongs to a new heading, and no turn has been made yet, so there must be
    // exactly one.
    ASSERT_EQ(tails->childCount(), 1);
    const engine::Transform* segment = tails->GetChild(0);
    const float length = segment->localScale().z;
    // 60 frames cover 10 units and the head adds 1, giving 11. The tolerance of 0.05 is less than
    // one frame of travel, about 0.17, so a single frame too many or too few fails.
    EXPECT_NEAR(length, 11.0f, 0.05f) << "the head's width and one second at 10 units per second";
    // A segment is positioned by its middle and the first heading runs along Z. From a start at z
    // 0 the middle is at 5 and the rear at 5 - 5.5 = -0.5.
    EXPECT_NEAR(segment->position().z - length / 2, start.z - 0.5f, 1e-3f)
        << "the rear end stays half a width behind the start";
    // In the same example the front is at 5 + 5.5 = 10.5, half a unit ahead of the head's centre
    // at 10.
    EXPECT_NEAR(segment->position().z + length / 2, line->transform()->position().z + 0.5f, 1e-3f)
        << "the front end keeps to the head's front face";
}

}  // namespace
}  // namespace level_test
