// A level file as the level generator writes it: the line's component and its "mainObjects.*"
// fields, read by the registry, with references to objects of the same file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameplayFixture.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/GameplayComponents.h"

namespace gameplay_test {
namespace {

// Writes a scene list and a level to a temporary resources folder, loads the level through the
// game manager's preload and checks that the line's fields, references and trail root arrived,
// then runs ten frames to show that the loaded speed and templates are really used.
class LevelFileTest : public GameplayTest {};

TEST_F(LevelFileTest, TheLineAndItsTemplatesComeFromTheLevelFile) {
    // The level names its component by the type string "LineController", so the gameplay types
    // have to be registered before the scene is built.
    engine::ComponentRegistry::AddRegistrations(&game::RegisterGameplayComponents);
    const std::string root = dir.file("res");
    std::filesystem::create_directories(root + "/scenes");
    std::ofstream(root + "/SceneList.json") << R"({"scenes": [{"name": "Level", "path": "scenes/Level"}]})";
    std::ofstream(root + "/scenes/Level.scene.json") << R"({"objects": [
        {"name": "Templates", "active": false, "children": [{"name": "Tail"}, {"name": "Tail2"}]},
        {"name": "rootTail"},
        {"name": "Line", "transform": {"position": [0, 0.5, 0]}, "components": [
            {"type": "LineController", "fields": {
                "mainObjects.Tail": {"ref": "Templates/Tail"},
                "mainObjects.Tail2": {"ref": "Templates/Tail2"},
                "mainObjects.Speed": 1.5,
                "mainObjects.TurnForward1": [0, -90, 0],
                "mainObjects.TurnForward2": [0, 0, 0],
                "mainObjects.TailColor": "#FFB031"}}]}
    ]})";
    // The resources root is shared state, so the old value is kept and put back once the load is
    // done.
    const std::string oldRoot = engine::Resources::root();
    engine::Resources::SetRoot(root);
    engine::SceneLoader::Install();

    game::GameManager* gm = game::GameManager::Instance();
    std::shared_ptr<engine::AsyncOperation> op = gm->PreloadLoadingScene("Level");
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(RunUntil([&] { return op->isDone(); }, 30));
    engine::Resources::SetRoot(oldRoot);
    ASSERT_TRUE(op->error().empty()) << op->error();

    LineController* loaded = gm->lineController.get();
    ASSERT_NE(loaded, nullptr) << "the line registers itself when the scene activates";
    EXPECT_EQ(loaded->mainObjects.Tail->name(), "Tail");
    EXPECT_EQ(loaded->mainObjects.Tail2->name(), "Tail2");
    EXPECT_FLOAT_EQ(loaded->mainObjects.Speed, 1.5f);
    EXPECT_EQ(loaded->mainObjects.TurnForward1, (engine::Vector3{0, -90, 0}));
    ASSERT_TRUE(loaded->LineTails);
    EXPECT_EQ(loaded->LineTails->name(), "rootTail");

    gm->gameStart();
    Frames(10);
    EXPECT_NEAR(loaded->transform()->position().z, 7.5f * 10 / 60, 1e-3f) << "5 x Speed units per second";
    ASSERT_EQ(loaded->LineTails->childCount(), 1) << "the run's first segment, from the Tail2 template";
    // Segments are named "Tail" whichever template they were copied from, so this name does not
    // tell the two templates apart.
    EXPECT_EQ(loaded->LineTails->GetChild(0)->name(), "Tail");
}

}  // namespace
}  // namespace gameplay_test
