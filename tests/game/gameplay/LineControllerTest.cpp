// The line on a small level built in code: turning once per press, presses in the air, the trail
// per skin, diamonds banked at checkpoints, crowns entered in the air, the end steps choosing the
// revive offer or the level-complete panel, the revive offset and the music kept to the run clock.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../ui/FixturePanels.h"
#include "GameplayFixture.h"
#include "engine/core/Transform.h"
#include "engine/input/InputInjector.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelPiece.h"
#include "game/ui/UIManager.h"

namespace gameplay_test {
namespace {

using engine::GameObject;
using engine::InputInjector;
using engine::KeyCode;
using engine::Vector3;
using game::AudioManager;
using game::GameManager;
using game::PlayerLocalData;
using game::UIManager;

// Euler angles in degrees for the two directions the line switches between: 0 runs along +z and 90
// leads off to the side. A turn goes from one to the other, so two turns in a row give the first
// heading again.
const Vector3 kHeading0{0, 0, 0};
const Vector3 kHeading90{0, 90, 0};

// A level piece that does nothing but count its resets. Tests put it in the manager's
// TriggerScriptList to see whether, and how often, the level was put back.
class CountingPiece : public game::LevelPiece {
public:
    int resets = 0;
    void reset() override { ++resets; }
};

// The index must exist, as the result of GetChild is used unchecked. The tests rely on the child
// order of a pickup: child 0 is the visible body and child 1 the burst that plays once it is
// taken.
GameObject* child(GameObject* go, int i) { return go->transform()->GetChild(i)->gameObject(); }
engine::Collider* colliderOf(GameObject* go) { return go->GetComponent<engine::Collider>(); }

class LineControllerTest : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        // These are the two panels a run can end with. The tests ask UIManager which of them is
        // active, so both are added before any test body runs.
        ui_fixture::AddFixturePanels({UIManager::REVIVEPANEL, UIManager::SUCCEDPANEL});
    }
    // Asked for afresh at each use, so the fixture keeps no pointer across the engine resets some
    // tests make between cases.
    GameManager* gm() { return GameManager::Instance(); }
    UIManager* ui() { return UIManager::Instance(); }
    // In seconds, like the line's timeCount, so the two can be subtracted to get the drift.
    float musicTime() { return AudioManager::Instance()->GetMusicTime(); }
};

TEST_F(LineControllerTest, CreationRegistersTheLineAndClearsAutoPlay) {
    Floor(-2, 50);
    // Set before the line exists, so the false checked below has to come from creating the line
    // and not from a default.
    gm()->IsAuto = true;
    MakeLine();

    EXPECT_EQ(gm()->lineController.get(), line);
    EXPECT_EQ(line->LineTails.get(), rootTail->transform());
    EXPECT_EQ(line->rigidbody.get(), line->GetComponent<engine::Rigidbody>());
    EXPECT_FALSE(gm()->IsAuto);
    EXPECT_EQ(line->lineStatus, LineController::Idle);
    ASSERT_TRUE(AudioManager::Instance()->BGM);
    EXPECT_EQ(AudioManager::Instance()->BGM->clip()->length(), kMusicSeconds);
    EXPECT_TRUE(AudioManager::Instance()->BGM->loop());
    // Idle until the run starts: the clock stands still.
    Frames(30);
    EXPECT_EQ(line->timeCount, 0.0f);
    EXPECT_TRUE(Segments().empty());
}

TEST_F(LineControllerTest, EachPressTurnsOnceAndHoldingDoesNotTurnAgain) {
    Floor(-200, 200, 400);
    MakeLine();
    // The count is checked beside the heading because the heading alone can hide extra turns:
    // three turns from 0 end at 90 just as one does.
    int turns = 0;
    line->gameEvents.OnChangeDirection.Connect([&] { ++turns; });
    gm()->gameStart();
    Frames(3);

    // The steps share one run, so each starts from the state the last one left. The turns field is
    // the total since the start, not the number made in that step.
    struct Step {
        const char* what;
        std::function<void()> input;
        int frames;
        Vector3 heading;
        int turns;
    };
    const Step steps[] = {
        {"a finger held down turns once",
         [] {
             // Nothing releases the pointer within this step, so it is down for all 20 frames, a
             // third of a second. A turn on each held frame would show up at once in the count.
             InputInjector::PressPointer({100, 100});
         },
         20, kHeading90, 1},
        {"releasing does not turn", [] { InputInjector::ReleasePointer(); }, 3, kHeading90, 1},
        {"a new press turns back",
         [] {
             InputInjector::PressPointer({100, 100});
         },
         10, kHeading0, 2},
        {"released again", [] { InputInjector::ReleasePointer(); }, 3, kHeading0, 2},
        {"each Space press turns once", [] { InputInjector::TapKey(KeyCode::Space); }, 4, kHeading90, 3},
        {"and the next one again", [] { InputInjector::TapKey(KeyCode::Space); }, 4, kHeading0, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.input();
        Frames(s.frames);
        EXPECT_EQ(line->mainObjects.Forward, s.heading);
        EXPECT_EQ(line->transform()->eulerAngles(), s.heading);
        EXPECT_EQ(turns, s.turns);
    }
    EXPECT_FALSE(line->keydown);
    EXPECT_EQ(line->lineStatus, LineController::Move);
}

// Turns and clicks are counted side by side, so a press that both clicks and turns, or does
// neither, fails. The canvas and button are built by hand and pressed through the injected
// pointer, not by emitting the click.
TEST_F(LineControllerTest, APressOnAButtonClicksItAndNeverTurnsTheLine) {
    Floor(-200, 200, 400);
    MakeLine();
    int turns = 0, clicks = 0;
    line->gameEvents.OnChangeDirection.Connect([&] { ++turns; });
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    GameObject* pause = GameObject::Create("PauseBtn", canvas->transform());
    pause->AddComponent<engine::RectTransform>()->set_sizeDelta({120, 120});
    pause->AddComponent<engine::Image>();
    auto* button = pause->AddComponent<engine::Button>();
    button->onClick.Connect(button, [&] { ++clicks; });
    gm()->gameStart();
    Frames(3);

    // The second point lies 260 to the side of the first and 540 away in height, well beyond the
    // 60 that a 120 by 120 button reaches from its middle.
    const engine::Vector2 onButton{360, 640}, offButton{100, 100};
    // Both numbers are running totals: the press beside the button moves turns from 0 to 1 while
    // clicks stays at 1, and the last press moves clicks to 2 while turns stays at 1.
    struct Step {
        const char* what;
        engine::Vector2 at;
        int turns, clicks;
    };
    const Step steps[] = {
        {"a press on the button", onButton, 0, 1},
        {"a press beside it turns", offButton, 1, 1},
        {"on the button again", onButton, 1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        InputInjector::PressPointer(s.at);
        Frames(10);
        // The totals are compared after the release and three more frames, so a turn caused by the
        // press, the hold or the release would be caught.
        InputInjector::ReleasePointer();
        Frames(3);
        EXPECT_EQ(turns, s.turns);
        EXPECT_EQ(clicks, s.clicks);
    }
}

TEST_F(LineControllerTest, AStartButtonHeldAsTheRunBeginsDoesNotTurnTheLine) {
    Floor(-200, 200, 400);
    MakeLine();
    int turns = 0;
    line->gameEvents.OnChangeDirection.Connect([&] { ++turns; });
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    GameObject* start = GameObject::Create("StartBtn", canvas->transform());
    start->AddComponent<engine::RectTransform>();
    start->AddComponent<engine::Image>();
    auto* button = start->AddComponent<engine::Button>();
    button->onClick.Connect(button, [&] { gm()->gameStart(); });
    // The press comes before the run starts and is held across the start. To the running line it
    // must look like an old press, not a new one.
    InputInjector::PressPointer({360, 640});
    Frames(2);
    // The run starts on the click; the finger is still down until then and a while after.
    button->onClick.Emit();
    // Ten frames of running with the finger still down, then the release. Neither may count as a
    // turn.
    Frames(10);
    InputInjector::ReleasePointer();
    Frames(3);
    EXPECT_EQ(turns, 0);
    // Without this check, a line that never started would pass too, since it also makes no turns.
    EXPECT_NE(line->lineStatus, LineController::Idle);
}

TEST_F(LineControllerTest, PressesInTheAirAreIgnoredAndLandingStartsANewSegment) {
    // Nothing below the start; a floor 20 units down to land on.
    Box("Floor", {0, -20.5f, 0}, {400, 1, 400});
    GameObject* effect = Template("LandEffect");
    GameObject* burst = GameObject::Create("Burst", effect->transform());
    // Kept from playing by itself, so a playing burst on the copy shows that landing started it.
    burst->AddComponent<engine::ParticleSystem>()->main.playOnAwake = false;
    MakeLine({0, 0.5f, 0}, [&](LineController& l) { l.mainObjects.LandEffect = effect; });
    gm()->gameStart();
    // The first segment is there as soon as the run starts, before a frame has passed.
    ASSERT_EQ(Segments().size(), 1u);

    // The second argument of RunUntil is a limit in frames. With no floor under it the line must
    // be flying within 10.
    ASSERT_TRUE(RunUntil([&] { return line->lineStatus == LineController::Fly; }, 10));
    InputInjector::PressPointer({100, 100});
    Frames(30);
    EXPECT_EQ(line->mainObjects.Forward, kHeading0);
    // The press is dropped, not saved up: keydown stays false during the press, and after the
    // landing the heading is still 0.
    EXPECT_FALSE(line->keydown);
    EXPECT_FALSE(line->LineBody) << "the segment stops growing in the air";
    InputInjector::ReleasePointer();

    ASSERT_TRUE(RunUntil([&] { return line->lineStatus == LineController::Move; }, 300));
    EXPECT_EQ(line->mainObjects.Forward, kHeading0);
    EXPECT_EQ(Segments().size(), 2u) << "landing begins a new segment";
    GameObject* copy = GameObject::Find("LandEffect");
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->transform()->position().y, line->transform()->position().y, 1e-5f);
    EXPECT_TRUE(child(copy, 0)->GetComponent<engine::ParticleSystem>()->isPlaying());
    Frames(30);
    // The lower floor is centred at -20.5 and is 1 high, so its top is at -20. The middle of the
    // line rests half a unit above that, at -19.5.
    EXPECT_NEAR(line->transform()->position().y, -19.5f, 0.05f) << "running on the lower floor";
    EXPECT_EQ(line->lineStatus, LineController::Move);
}

TEST_F(LineControllerTest, TrailPerSkinAndSegmentsFollowTheLine) {
    // One segment comes from the start and one from each turn, so a skin with a trail has 3 after
    // two turns and a skin without one has 0. In this table skins 0, 3, 8 and 11 leave segments,
    // and of these skin 0 alone uses tail2Material.
    struct Case {
        int skin;
        size_t segments;  // after the start and two turns
        bool plainTemplate;
    };
    const Case cases[] = {{0, 3, true},  {3, 3, false}, {8, 3, false}, {1, 0, false},  {2, 0, false},  {4, 0, false},
                          {5, 0, false}, {6, 0, false}, {7, 0, false}, {10, 0, false}, {11, 3, false}, {12, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("skin " + std::to_string(c.skin));
        engine::Engine::Instance().Reset();
        // Written straight into the data, which posts no refresh as ModifUseSkin does, so it has
        // to be in place before MakeLine builds the line. The floor and line are built again for
        // each case because the reset comes first.
        PlayerLocalData::playerdata.UseSkin = c.skin;
        Floor(-200, 200, 400);
        MakeLine();
        gm()->gameStart();
        Frames(6);
        // Called directly, so this test depends on neither input nor the rules for presses. The
        // six frames around each turn give every segment some length.
        line->ChangeDirection();
        Frames(6);
        line->ChangeDirection();
        Frames(6);
        std::vector<GameObject*> segments = Segments();
        ASSERT_EQ(segments.size(), c.segments);
        for (GameObject* s : segments) {
            EXPECT_EQ(s->name(), "Tail");
            EXPECT_EQ(s->GetComponent<engine::MeshRenderer>()->sharedMaterial(),
                      c.plainTemplate ? tail2Material : tailMaterial);
        }
    }

    // A segment grows from where it began while its front end keeps up with the line.
    engine::Engine::Instance().Reset();
    PlayerLocalData::playerdata.UseSkin = 0;
    Floor(-200, 200, 400);
    MakeLine();
    gm()->gameStart();
    GameObject* first = line->LineBody.get();
    ASSERT_NE(first, nullptr);
    // Read before the first frame, while the line is still where the segment begins.
    const float startZ = line->transform()->position().z;
    Frames(30);
    const engine::Transform* t = first->transform();
    // 30 frames are half a second. At a speed of 10 the segment is then 5 long with its middle 2.5
    // ahead of the start, so half the length back from the middle is the start and half the length
    // forward is the line.
    EXPECT_NEAR(t->localScale().z, kLineSpeed * 0.5f, 1e-3f);
    EXPECT_NEAR(t->position().z - t->localScale().z / 2, startZ, 1e-3f);
    EXPECT_NEAR(t->position().z + t->localScale().z / 2, line->transform()->position().z, 1e-3f);

    // Before a new segment begins, the previous one is brought to the line's height.
    first->transform()->set_position(first->transform()->position() + Vector3{0, 0.7f, 0});
    // The segment was lifted by 0.7 just above to make the correction visible, since on a flat
    // floor the heights already agree.
    line->CreateLineTail();
    EXPECT_NEAR(first->transform()->position().y, line->transform()->position().y, 1e-5f);
    EXPECT_NE(line->LineBody.get(), first);
}

TEST_F(LineControllerTest, SkinsDressTheLineAndThePlainLookTakesTheLevelColour) {
    // A resources folder with the Cat skin's template.
    const std::string oldRoot = engine::Resources::root();
    std::filesystem::create_directories(dir.file("res/Skin/prefab"));
    // The stream is a temporary that closes at the end of this statement, so the template is fully
    // written before the resources root points at it.
    std::ofstream(dir.file("res/Skin/prefab/skin_Cat.template.json"))
        << R"({"objects": [{"name": "skin_Cat", "transform": {"position": [0, 0.25, 0]}}]})";
    // The root is shared state outside the fixture's objects, so the old value is kept above and
    // set again at the end of the test.
    engine::Resources::SetRoot(dir.file("res"));

    // Chosen before MakeLine because the line takes its level's colour while it is being created,
    // as the checks that follow without any frame show.
    gm()->curLevelID = 4;  // "Sky", cube colour "#5589C3"
    Floor(-2, 50);
    auto catTexture = engine::Texture2D::FromPixels(1, 1, {10, 20, 30, 255}, "cat");
    MakeLine({0, 0.5f, 0}, [&](LineController& l) { l.mainObjects.TailTexture = {catTexture.get()}; });
    const engine::Color sky = *engine::Color::ParseHtmlString(game::GameConfig::CubeColors[4]);
    EXPECT_EQ(lineMaterial->color(), sky);
    EXPECT_EQ(tail2Material->color(), sky);
    EXPECT_EQ(lineMaterial->mainTexture(), nullptr);
    EXPECT_FALSE(line->mainObjects.CurSkin);

    PlayerLocalData::ModifUseSkin(3);  // posts RefreshSkin
    // No frame is run after the skin changes, so the refresh has to dress the line within the call
    // itself.
    GameObject* skin = line->mainObjects.CurSkin.get();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->transform()->parent(), line->transform());
    // The template's position is kept relative to the line, not to the world: with the line at
    // height 0.5 the skin stands at 0.75.
    EXPECT_EQ(skin->transform()->localPosition(), (Vector3{0, 0.25f, 0}));
    EXPECT_FALSE(line->GetComponent<engine::MeshRenderer>()->enabled());
    ASSERT_NE(tailMaterial->mainTexture(), nullptr);
    EXPECT_EQ(tailMaterial->mainTexture(), catTexture) << "the material shares the texture asset, no copy";
    EXPECT_EQ(tailMaterial->mainTexture()->GetPixel(0, 0), catTexture->GetPixel(0, 0));

    PlayerLocalData::ModifUseSkin(0);
    EXPECT_TRUE(skin->IsDestroyed());
    EXPECT_FALSE(line->mainObjects.CurSkin);
    EXPECT_TRUE(line->GetComponent<engine::MeshRenderer>()->enabled());
    engine::Resources::SetRoot(oldRoot);
}

// The order along z drives the test: a diamond at 5, the checkpoint at 10, a second diamond at 15
// and the wall at 25. The first diamond is banked and the second is lost.
TEST_F(LineControllerTest, DiamondsAreBankedAtCheckpointsAndLostOnDeathThenARevivePutsThemBack) {
    // The end step offers no revive while this flag is false, so the panel checks below depend on
    // it.
    PlayerLocalData::ModifIsProtocol(true);  // not the player's first run
    AudioManager::Instance()->turnSound = true;
    auto* piece = GameObject::Create("Trigger")->AddComponent<CountingPiece>();
    Floor(-2, 60);
    GameObject* diamond1 = Pickup("Diamond", {0, 0.5f, 5});
    Box("Respawn0", {0, 0.5f, 10}, Vector3::one(), true);
    GameObject* diamond2 = Pickup("Diamond (1)", {0, 0.5f, 15});
    Wall(25);
    MakeLine();
    gm()->gameStart();
    gm()->TriggerScriptList.push_back(piece);

    ASSERT_TRUE(RunUntil([&] { return gm()->tempDiaCount == 1; }));
    EXPECT_FALSE(child(diamond1, 0)->activeSelf());
    EXPECT_TRUE(child(diamond1, 1)->activeSelf());
    EXPECT_TRUE(child(diamond1, 1)->GetComponent<engine::ParticleSystem>()->isPlaying());
    EXPECT_TRUE(AudioManager::Instance()->audioDict.count("star"));

    ASSERT_TRUE(RunUntil([&] { return line->respawnCount == 1; }));
    EXPECT_EQ(gm()->diaCount, 1);
    EXPECT_EQ(gm()->tempDiaCount, 0);
    EXPECT_FLOAT_EQ(line->respawnTime, 20.75f);  // Minuet's first checkpoint
    // The stored position is the middle of the checkpoint box, not the spot near 9 where the front
    // of the line first touches it.
    EXPECT_NEAR(line->respawnPos.z, 10.0f, 1e-4f);
    EXPECT_EQ(line->respawnDis, 0);
    EXPECT_FALSE(GameObject::Find("Respawn0"));

    // The checkpoint took the count back to 0, so reaching 1 again means the second diamond. The
    // wait for Idle after it ends at the wall.
    ASSERT_TRUE(RunUntil([&] { return gm()->tempDiaCount == 1; }));
    ASSERT_TRUE(RunUntil([&] { return line->lineStatus == LineController::Idle; }));
    EXPECT_EQ(gm()->tempDiaCount, 0) << "the diamond after the checkpoint is lost";
    EXPECT_EQ(gm()->diaCount, 1);
    // A fraction from 0 to 1 of the music's length, despite the name: about 2.4 s of running in 60
    // s of music gives 0.04.
    EXPECT_NEAR(gm()->gamePercent, line->timeCount / kMusicSeconds, 1e-6f);
    EXPECT_FALSE(AudioManager::Instance()->BGM->isPlaying());
    EXPECT_TRUE(AudioManager::Instance()->audioDict.count("dead"));

    // One second later: a revive is on offer, the level is put back and the line waits at the checkpoint.
    Frames(30);
    EXPECT_FALSE(ui()->IsActive(UIManager::REVIVEPANEL));
    // Together with the 30 frames before it, this places the panel between 30 and 70 frames after
    // the death, around the 60 of one second.
    ASSERT_TRUE(RunUntil([&] { return ui()->IsActive(UIManager::REVIVEPANEL); }, 40));
    EXPECT_FALSE(ui()->IsActive(UIManager::SUCCEDPANEL));
    EXPECT_EQ(piece->resets, 1);
    // The list is emptied once its pieces are reset, so a piece has to be added again before a
    // later death can reset it.
    EXPECT_TRUE(gm()->TriggerScriptList.empty());
    Frame();
    EXPECT_TRUE(Segments().empty());
    EXPECT_NEAR(line->transform()->position().z, 10.0f, 0.05f);
    EXPECT_EQ(line->mainObjects.Forward, line->mainObjects.TurnForward2);

    // Both diamonds were hidden 2 s after their pick-up.
    Frames(60);
    EXPECT_FALSE(diamond1->activeSelf());
    EXPECT_FALSE(diamond2->activeSelf());

    // The granted revive: the clock and music resume 0.15 s after the checkpoint's music time.
    gm()->IsRevive = true;
    gm()->RevivedCount = 1;
    // IsRevive must be set before this call, which takes it as the grant and clears it, so one
    // grant serves one respawn.
    gm()->RespawnGame();
    EXPECT_FLOAT_EQ(line->timeCount, 20.75f + 0.15f);
    EXPECT_NEAR(musicTime(), 20.9f, 1e-3f);
    EXPECT_FALSE(gm()->IsRevive);
    // The banked diamond comes back as well as the lost one. By now both whole objects are
    // inactive, so the object and its body must be switched on again and its burst switched off.
    for (GameObject* d : {diamond1, diamond2}) {
        EXPECT_TRUE(d->activeSelf());
        EXPECT_TRUE(child(d, 0)->activeSelf());
        EXPECT_FALSE(child(d, 1)->activeSelf());
    }
    gm()->gameStart();
    Frames(2);
    EXPECT_EQ(line->lineStatus, LineController::Move);
    EXPECT_LT(std::fabs(musicTime() - line->timeCount), 0.1f);
    // Starting again after a revive carries the clock on from 20.9 and does not set it to 0.
    EXPECT_GT(line->timeCount, 20.9f);
}

TEST_F(LineControllerTest, DeathStepChoosesReviveOrLevelComplete) {
    Floor(-2, 50);
    MakeLine();
    auto* piece = GameObject::Create("Trigger")->AddComponent<CountingPiece>();
    // A revive needs a checkpoint reached, at most 2 revives used, no level-complete panel showing
    // and an earlier finished run. With 1 checkpoint and 2 revives it is offered and the count
    // stays 2; with 3 revives it is refused and the count goes to 0.
    struct Case {
        const char* what;
        int respawnCount;
        int revivedCount;
        bool protocol;
        bool succedShown;
        UIManager::UIType panel;
        int revivedAfter;
    };
    const Case cases[] = {
        {"death before the first checkpoint", 0, 0, true, false, UIManager::SUCCEDPANEL, 0},
        {"a fourth death in one run", 2, 3, true, false, UIManager::SUCCEDPANEL, 0},
        {"third revive still offered", 1, 2, true, false, UIManager::REVIVEPANEL, 2},
        {"the player's very first run", 1, 1, false, false, UIManager::SUCCEDPANEL, 1},
        {"first run, before a checkpoint", 0, 1, false, false, UIManager::SUCCEDPANEL, 0},
        {"level-complete already on screen", 1, 0, true, true, UIManager::SUCCEDPANEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Panels, counts and the piece list carry over from case to case, so each is set again
        // here. The list needs it because the end step empties it.
        ui()->HidePanel(UIManager::REVIVEPANEL, true);
        ui()->HidePanel(UIManager::SUCCEDPANEL, true);
        if (c.succedShown) ui()->ShowPanel(UIManager::SUCCEDPANEL, true);
        PlayerLocalData::playerdata.IsProtocol = c.protocol;
        line->respawnCount = c.respawnCount;
        gm()->RevivedCount = c.revivedCount;
        gm()->DiamondRevivedCount = 1;
        gm()->TriggerScriptList = {piece};
        piece->resets = 0;

        // Called directly, which skips the death and the one-second wait before it.
        line->endShowPanel();

        const bool revive = c.panel == UIManager::REVIVEPANEL;
        EXPECT_EQ(ui()->IsActive(UIManager::REVIVEPANEL), revive);
        EXPECT_EQ(ui()->IsActive(UIManager::SUCCEDPANEL), !revive);
        // The call returns the flag, and true is expected even in the cases that began with false.
        EXPECT_TRUE(PlayerLocalData::ModifIsProtocol(false)) << "any ended run marks the first run done";
        EXPECT_EQ(gm()->RevivedCount, c.revivedAfter);
        // The first-run flag is left out on purpose: a first run past a checkpoint has its level
        // put back and keeps its revive count, yet is shown the level-complete panel.
        const bool offeredRevive = c.respawnCount > 0 && c.revivedCount <= 2 && !c.succedShown;
        EXPECT_EQ(piece->resets, offeredRevive ? 1 : 0) << "the level is put back only when a revive is possible";
    }
}

TEST_F(LineControllerTest, WinBanksTheDiamondsAndShowsLevelCompleteASecondLater) {
    Floor(-2, 40);
    Pickup("Diamond", {0, 0.5f, 5});
    Destination(15);
    MakeLine();
    // Set to a value other than 0, so the 0 checked at the end proves that winning clears it.
    gm()->RevivedCount = 2;
    gm()->gameStart();

    ASSERT_TRUE(RunUntil([&] { return line->lineStatus == LineController::Idle; }));
    EXPECT_FALSE(line->gameObject()->activeSelf());
    // There is no checkpoint on this level, so the diamond can only have been banked by the
    // finish.
    EXPECT_EQ(gm()->diaCount, 1);
    EXPECT_EQ(gm()->tempDiaCount, 0);
    // A win sets the full 1 whatever the clock says; the music has played for just a second or two
    // here.
    EXPECT_EQ(gm()->gamePercent, 1.0f);
    EXPECT_FALSE(AudioManager::Instance()->BGM->isPlaying());
    // 50 frames are about 0.83 s, too early for the panel. The 20 allowed after them reach past
    // the full second.
    Frames(50);
    EXPECT_FALSE(ui()->IsActive(UIManager::SUCCEDPANEL));
    ASSERT_TRUE(RunUntil([&] { return ui()->IsActive(UIManager::SUCCEDPANEL); }, 20));
    EXPECT_EQ(gm()->RevivedCount, 0);
    EXPECT_TRUE(PlayerLocalData::ModifIsProtocol(false));
}

// The trigger handlers are called directly with the status set by hand, as a real run could not
// easily be in the air on entering and on the floor on leaving. A crown entered in the air is
// decided on leaving: it counts if the line is running by then, but it is not saved and makes no
// sound.
TEST_F(LineControllerTest, CrownsCountOnlyWhenTakenOrLeftWhileRunning) {
    struct Case {
        const char* what;
        LineController::LineStatus enter, exit;
        int counted;
        bool saved;
        bool stillThere;  // the crown object stays active (hidden only)
    };
    const Case cases[] = {
        {"entered and left in the air", LineController::Fly, LineController::Fly, 0, false, true},
        {"entered in the air, left running", LineController::Fly, LineController::Move, 1, false, false},
        {"taken while running", LineController::Move, LineController::Move, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine::Instance().Reset();
        // Player data is static and outlives the engine reset, so it is cleared by itself. The
        // stored preferences go before PullData, which would otherwise load what an earlier case
        // saved.
        PlayerLocalData::ResetForTests();
        engine::PlayerPrefs::DeleteAll();
        PlayerLocalData::PullData();
        AudioManager::Instance()->turnSound = true;
        gm()->curLevelID = 2;
        gm()->crownCount = 1;
        Floor(-2, 50);
        MakeLine();
        GameObject* group = GameObject::Create("Crowns");
        GameObject* crown = Pickup("Crown", {0, 0.5f, 5});
        crown->transform()->SetParent(group->transform());

        line->lineStatus = c.enter;
        line->OnTriggerEnter(colliderOf(crown));
        line->lineStatus = c.exit;
        line->OnTriggerExit(colliderOf(crown));

        EXPECT_EQ(gm()->crownCount, 1 + c.counted);
        const auto& slots = PlayerLocalData::ModifCloudSkinCollectCrown(0, 0);
        // With level 2 and 1 crown already held, the slot is 2 * 3 + 1 = 7, counted before the new
        // crown is added. The size is checked first because the list may be shorter than that.
        EXPECT_EQ(slots.size() > 7 && slots[7] == 1, c.saved) << "slot curLevelID * 3 + crownCount";
        EXPECT_EQ(AudioManager::Instance()->audioDict.count("getCrown") == 1, c.saved);
        EXPECT_EQ(crown->activeSelf(), c.stillThere);
        // The parent's static flag serves as the mark that this crown has been counted.
        EXPECT_EQ(group->isStatic(), c.counted == 1);
        if (c.counted == 0) {
            EXPECT_FALSE(child(crown, 0)->GetComponent<engine::MeshRenderer>()->enabled()) << "hidden";
            EXPECT_TRUE(child(crown, 0)->activeSelf());
        }
    }
}

TEST_F(LineControllerTest, MusicFollowsTheRunClockWithinATenthOfASecond) {
    Floor(-2, 400);
    MakeLine();
    ASSERT_TRUE(AudioManager::Instance()->BGM);
    EXPECT_EQ(AudioManager::Instance()->BGM->clip(), music) << "the level's clip asset itself, no copy";
    gm()->gameStart();
    // The largest gap over 120 frames, two seconds, is kept, so a drift that is put right before
    // the end still counts.
    float worst = 0;
    for (int i = 0; i < 120; ++i) {
        Frame();
        worst = std::max(worst, std::fabs(musicTime() - line->timeCount));
    }
    EXPECT_LT(worst, 0.1f);

    // A small drift is left alone; a large one moves the music to the clock, never the clock.
    AudioManager* audio = AudioManager::Instance();
    audio->SetMusicTime(line->timeCount + 0.05f);
    float clock = line->timeCount;
    Frame();
    // A gap of 0.05 is below the tenth of a second that calls for a correction, so it is still
    // there a frame later.
    EXPECT_NEAR(musicTime() - line->timeCount, 0.05f, 0.01f);
    EXPECT_NEAR(line->timeCount, clock + 1.0f / 60, 1e-5f);
    audio->SetMusicTime(line->timeCount + 0.5f);
    clock = line->timeCount;
    Frame();
    EXPECT_NEAR(line->timeCount, clock + 1.0f / 60, 1e-5f);
    // A gap of 0.5 is over the limit, so one frame brings the music back to the clock, while the
    // clock itself has moved by its usual 1/60 s.
    EXPECT_NEAR(musicTime(), line->timeCount, 0.02f);
}

TEST_F(LineControllerTest, FallingBelowMinus80ClearsTheClockAndStopsTheLine) {
    MakeLine();
    gm()->gameStart();
    // Planted by hand, as no checkpoint is passed in this test, so that the zeros below show the
    // fall cleared them.
    line->respawnCount = 2;
    line->respawnTime = 20.75f;
    ASSERT_TRUE(RunUntil([&] { return line->transform()->position().y <= -80.0f; }, 400));
    // One more frame lets the line act on a height that may have been reached at the very end of
    // the last one.
    Frame();
    const float z = line->transform()->position().z;
    Frames(10);
    EXPECT_EQ(line->timeCount, 0.0f);
    EXPECT_EQ(line->respawnTime, 0.0f);
    EXPECT_EQ(line->respawnCount, 0);
    EXPECT_EQ(line->transform()->position().z, z);
    // The status stays Fly, so waiting for Idle, as other tests do to see a run end, would not
    // notice this fall.
    EXPECT_EQ(line->lineStatus, LineController::Fly);
}

}  // namespace
}  // namespace gameplay_test
