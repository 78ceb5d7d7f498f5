// The game manager: the instance, the fired-piece lists and how runs start and reset, the respawn
// with the camera's resting pose, and level scenes from downloaded bundles (unloaded when another
// level is selected, kept for the same one).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/core/Debug.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetBundleWriter.h"
#include "game/config/GameConfig.h"
#include "game/events/EventManager.h"
#include "game/gameplay/CameraRig.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelPiece.h"

namespace gameplay_test {
namespace {

using engine::GameObject;
using game::GameManager;

// Checks the state GameManager keeps for a run and for a level: the two lists of fired pieces, the
// counts, the respawn flags and the current asset bundle. RecordingPiece writes its name to a
// shared log when it is reset, which turns the order of resets into a vector that can be compared.
// The lists and counts are filled by hand, so no level has to be played to reach them. The bundle
// tests write real bundle files into the temporary data folder, load them through
// PreloadLoadingScene and run frames until the operation is done.
class RecordingPiece : public game::LevelPiece {
public:
    std::vector<std::string>* log = nullptr;
    void reset() override { log->push_back(name()); }
};

class Rig : public game::CameraRig {};

class GameManagerTest : public GameplayTest {
protected:
    GameManager* gm() { return GameManager::Instance(); }
    RecordingPiece* Piece(const std::string& name) {
        auto* p = GameObject::Create(name)->AddComponent<RecordingPiece>();
        // Must be set before the piece can be reset, because reset uses the pointer unchecked. All
        // pieces write to the same vector, so it shows their order across both lists.
        p->log = &resets;
        return p;
    }
    std::vector<std::string> resets;
};

TEST_F(GameManagerTest, InstanceIsOnePersistentManagerAndLevelZeroIsAlwaysOpen) {
    GameManager* m = gm();
    EXPECT_EQ(m, gm());
    EXPECT_EQ(m->gameObject()->name(), "GameManager");
    EXPECT_EQ(m->gameObject()->scene(), engine::SceneManager::PersistentScene());
    EXPECT_EQ(m->UnlockLevels, (std::vector<int32_t>{0}));
    EXPECT_TRUE(m->TriggerScriptList.empty());
    EXPECT_TRUE(m->ChangColorList.empty());
    EXPECT_EQ(m->gamePercent, 1.0f);
    EXPECT_TRUE(m->OpenGuide);
    EXPECT_EQ(m->resVersion, "1.0.2");
}

TEST_F(GameManagerTest, FiredPiecesAreResetInOrderAndForgottenAsTheRunsGo) {
    Floor(-2, 50);
    MakeLine();
    auto fill = [&] {
        gm()->TriggerScriptList = {Piece("t1"), Piece("t2"), Piece("t1b")};
        gm()->ChangColorList = {Piece("c1")};
    };

    fill();
    gm()->gameStop();
    // TriggerScriptList goes first, in list order, and ChangColorList after it.
    EXPECT_EQ(resets, (std::vector<std::string>{"t1", "t2", "t1b", "c1"}));
    EXPECT_EQ(gm()->TriggerScriptList.size(), 3u) << "gameStop keeps the lists";

    resets.clear();
    // Two different cases: t2 is only inactive and must still be reset, while t1b is destroyed and
    // must be passed over.
    gm()->TriggerScriptList[1]->gameObject()->SetActive(false);
    engine::Object::Destroy(gm()->TriggerScriptList[2].get());
    // The three calls differ: gameStop resets the pieces and keeps the lists, ResetAnim resets and
    // empties them, and gameStart empties them without a reset.
    gm()->ResetAnim();
    EXPECT_EQ(resets, (std::vector<std::string>{"t1", "t2", "c1"})) << "a destroyed piece is skipped";
    EXPECT_TRUE(gm()->TriggerScriptList.empty());
    EXPECT_TRUE(gm()->ChangColorList.empty());

    resets.clear();
    fill();
    gm()->gameStart();
    EXPECT_TRUE(resets.empty()) << "a new run forgets the pieces without resetting them";
    EXPECT_TRUE(gm()->TriggerScriptList.empty());
    EXPECT_TRUE(gm()->ChangColorList.empty());
    EXPECT_EQ(line->lineStatus, game::LineController::Move);
    // MakeLine builds the body kinematic, so the start of a run is what hands it over to physics.
    EXPECT_FALSE(line->rigidbody->isKinematic());
}

TEST_F(GameManagerTest, ResetGameClearsTheCountsAndTheLinesClockWhenThereIsALine) {
    auto dirty = [&] {
        gm()->crownCount = 2;
        gm()->diaCount = 5;
        gm()->tempDiaCount = 1;
        gm()->RevivedCount = 1;
    };
    dirty();
    // Runs before MakeLine, so ResetGame has to manage without a line. The second pass below
    // repeats it with one, whose clock and respawn values must be cleared as well.
    gm()->ResetGame();  // no level loaded
    EXPECT_EQ(gm()->crownCount + gm()->diaCount + gm()->tempDiaCount, 0);
    EXPECT_EQ(gm()->RevivedCount, 1) << "revive counts are not the run's counts";

    Floor(-2, 50);
    MakeLine();
    line->timeCount = 30;
    line->respawnTime = 20.75f;
    line->respawnCount = 1;
    dirty();
    gm()->ResetGame();
    EXPECT_EQ(gm()->crownCount + gm()->diaCount + gm()->tempDiaCount, 0);
    EXPECT_EQ(line->timeCount, 0.0f);
    EXPECT_EQ(line->respawnTime, 0.0f);
    EXPECT_EQ(line->respawnCount, 0);
}

TEST_F(GameManagerTest, RespawnGameBringsTheLineBackAndTheCameraHome) {
    Floor(-2, 50);
    MakeLine();
    GameObject* rigObject = GameObject::Create("Rig");
    auto* rig = rigObject->AddComponent<Rig>();
    // The camera is a child of the rig, so the local pose checked below is relative to the rig.
    GameObject* cameraObject = GameObject::Create("Camera", rigObject->transform());
    rig->MainCamera = cameraObject->AddComponent<engine::Camera>();
    // The resting place is the negated distance along z: -12 gives (0, 0, 12).
    rig->DistanceFromObject = -12;
    // Puts the camera off its resting pose, so that the respawn has something to undo.
    cameraObject->transform()->set_localPosition({3, 4, 5});
    cameraObject->transform()->set_localEulerAngles({10, 20, 30});
    gm()->cameraController = rig;

    std::vector<std::pair<engine::Component*, bool>> resumed;
    // Serves only as a live owner for the callback. It is in neither piece list, so its log can
    // stay null.
    auto* listener = GameObject::Create("Listener")->AddComponent<RecordingPiece>();
    game::EventManager<game::GameSceneEvent, bool>::AddListener(game::GameSceneEvent::GameResume, listener,
                                                                [&](engine::Component* sender, bool arg) {
                                                                    resumed.push_back({sender, arg});
                                                                });

    // The line's clock must become exactly this value, 34.5, with nothing taken off, because
    // IsRestart is set and IsRevive is not.
    line->respawnTime = 34.5f;
    gm()->IsRevive = false;
    gm()->IsRestart = true;
    gm()->IsAuto = true;
    gm()->tempDiaCount = 3;
    gm()->RespawnGame();

    EXPECT_EQ(gm()->tempDiaCount, 0);
    EXPECT_FLOAT_EQ(line->timeCount, 34.5f) << "a restart resumes at the checkpoint time itself";
    EXPECT_FALSE(gm()->IsRestart);
    EXPECT_FALSE(gm()->IsAuto);
    EXPECT_EQ(cameraObject->transform()->localPosition(), (engine::Vector3{0, 0, 12}));
    EXPECT_EQ(cameraObject->transform()->localEulerAngles(), engine::Vector3::zero());
    ASSERT_EQ(resumed.size(), 1u);
    // The manager itself is the sender, and the resume is posted once with false.
    EXPECT_EQ(resumed[0].first, gm());
    EXPECT_FALSE(resumed[0].second);
}

// Adds downloaded level bundles to the fixture. WriteBundle puts a one-object scene into a bundle
// file, and Load brings it in through the manager and checks that the scene is active and its root
// object exists.
class LevelBundleTest : public GameManagerTest {
protected:
    /// Writes the downloaded bundle of the level `scene` where the main panel stores it.
    void WriteBundle(const std::string& scene) {
        std::string lower = scene;
        // Only letters change, so "Test Level A" becomes "test level a", spaces kept, for both the
        // bundle and its file. The cast is needed because tolower is undefined for negative char
        // values.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string folder = dir.file("src-" + lower);
        std::filesystem::create_directories(folder + "/scenes");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle writer reads the folder.
        std::ofstream(folder + "/scenes/" + scene + ".scene.json")
            << R"({"objects": [{"name": "Root of )" << scene << R"("}]})";
        std::filesystem::create_directories(game::GameConfig::saveDataURL());
        ASSERT_TRUE(engine::AssetBundleWriter::Write(lower, folder, game::GameConfig::saveDataURL() + lower));
    }
    // Lists every loaded bundle, so one that was not unloaded shows up as an extra name.
    static std::vector<std::string> LoadedBundles() {
        std::vector<std::string> names;
        for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles()) names.push_back(b->name());
        return names;
    }
    // The ASSERT lines return from this helper only, not from the test that called it.
    void Load(const std::string& scene) {
        std::shared_ptr<engine::AsyncOperation> op = gm()->PreloadLoadingScene(scene);
        ASSERT_NE(op, nullptr);
        // Loading moves on with the frames, so the test steps them, 30 at most, instead of
        // waiting.
        ASSERT_TRUE(RunUntil([&] { return op->isDone(); }, 30));
        ASSERT_TRUE(op->error().empty()) << op->error();
        EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), scene);
        EXPECT_NE(GameObject::Find("Root of " + scene), nullptr);
    }
};

TEST_F(LevelBundleTest, AnotherLevelUnloadsTheBundleAndTheSameLevelKeepsIt) {
    WriteBundle("Test Level A");
    WriteBundle("Test Level B");

    Load("Test Level A");
    // A Ref turns false once its object is destroyed, so it can be tested after the unload, where
    // a raw pointer would dangle.
    engine::Ref<engine::AssetBundle> first = gm()->curAssetBundle;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "test level a");

    Load("Test Level A");
    EXPECT_EQ(gm()->curAssetBundle.get(), first.get()) << "the loaded bundle serves the same level again";
    // A single name shows that the second load did not bring in the bundle again.
    EXPECT_EQ(LoadedBundles(), (std::vector<std::string>{"test level a"}));

    Load("Test Level B");
    EXPECT_FALSE(first) << "unloaded before the next bundle is read";
    EXPECT_EQ(LoadedBundles(), (std::vector<std::string>{"test level b"}));
    EXPECT_EQ(gm()->curAssetBundle->name(), "test level b");
}

TEST_F(LevelBundleTest, AMissingBundleFileGivesNoOperationAndAnErrorLine) {
    std::vector<std::string> errors;
    int id = engine::Debug::AddListener([&](bool isError, std::string_view text) {
        // The text is copied, as a view need not outlive the call.
        if (isError) errors.emplace_back(text);
    });
    EXPECT_EQ(gm()->PreloadLoadingScene("Not Downloaded"), nullptr);
    // The listener refers to the local vector above, so it must go before the test ends.
    engine::Debug::RemoveListener(id);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        // The search is case-sensitive, so one and the same line must hold both the scene name and
        // the lower-case file name.
        return e.find("Not Downloaded") != std::string::npos && e.find("not downloaded") != std::string::npos;
    })) << "names the level and its bundle file";
    EXPECT_FALSE(gm()->curAssetBundle);
}

}  // namespace
}  // namespace gameplay_test
