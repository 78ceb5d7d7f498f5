// The scripted player's steps for a run, on a level built in code (served by a scene source of the
// test) and started as the start hand starts it: scripted taps steer it to the finish with a progress
// line each second, no taps let it fall off the first corner, and the run's clock stops the steps
// where they ask.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../ui/FixturePanels.h"
#include "GameplayFixture.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/ScriptPlayer.h"

namespace gameplay_test {
namespace {

using engine::Vector3;

/// A corner level: 20 units north, a turn east, 15 units to the finish; a diamond, a checkpoint
/// and a crown on the way, and a wall far below that ends a fall.
class CornerLevel : public engine::SceneSource {
public:
    explicit CornerLevel(std::function<void()> build) : build_(std::move(build)) {}
    bool CanLoad(const std::string& name) const override { return name == "Corner" || name == "Windstorm"; }
    bool Build(const std::string&, engine::Scene*, std::string*) override {
        build_();
        return true;
    }

private:
    std::function<void()> build_;
};

class RunStepsTest : public GameplayTest {
protected:
    void SetUp() override {
        GameplayTest::SetUp();
        ui_fixture::AddFixturePanels({game::UIManager::REVIVEPANEL, game::UIManager::SUCCEDPANEL});
        engine::SceneManager::SetSceneSource(std::make_shared<CornerLevel>([this] { BuildCorner(); }));
    }
    void BuildCorner() {
        Box("Floor", {0, -0.5f, 9.5f}, {2, 1, 23});
        Box("Floor", {19.5f, -0.5f, 20}, {41, 1, 2});
        Pickup("Diamond", {0, 0.5f, 8});
        Box("Respawn0", {0, 0.5f, 14}, Vector3::one(), true);
        Pickup("Crown", {10, 0.5f, 20});
        GameObject* below = Box("Wall", {0, -15, 0}, {400, 1, 400});
        below->set_tag("Wall");
        GameObject* finish = Box("Destination", {35, 1.5f, 20}, {1, 3, 2});
        finish->set_tag("Destination");
        MakeLine();
    }
    /// Loads the corner level, starts the run as the start hand does and plays `steps`.
    int Play(const std::string& steps) {
        game::GameManager* manager = game::GameManager::Instance();
        std::shared_ptr<engine::AsyncOperation> load = manager->PreloadLoadingScene("Corner");
        EXPECT_NE(load, nullptr);
        if (!load) return -1;
        for (int i = 0; i < 60 && !load->isDone(); ++i) Frame();
        EXPECT_NE(manager->lineController.get(), nullptr);
        manager->IsRevive = false;
        manager->gameStart();
        game::Script script;
        std::string error;
        EXPECT_TRUE(game::ParseScript(steps, "run.txt", &script, &error)) << error;
        out.str("");
        return game::RunScript(script, out);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);)
            if (l.rfind("> ", 0) != 0) lines.push_back(l);
        return lines;
    }
    int ProgressLines() const {
        int n = 0;
        for (const std::string& l : Lines()) n += l.rfind("t=", 0) == 0;
        return n;
    }
    using GameObject = engine::GameObject;
    std::ostringstream out;
};

constexpr const char* kToTheEnd =
    "report on\nwait-until ended within 60\nwait-until active REVIVEPANEL|SUCCEDPANEL within 3\nresult\n";

TEST_F(RunStepsTest, ATapAtTheCornerWinsTheRunWithAProgressLineEachSecond) {
    ASSERT_EQ(Play(std::string("taps 2\n") + kToTheEnd + "expect active SUCCEDPANEL\n"), game::kScriptPassed)
        << out.str();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines.back(), "result: win percent=100 diamonds=1 crowns=1 checkpoints=1") << out.str();
    // About 5.4 s of running (20 units north, 34 east at 10 per second): one line per second.
    EXPECT_EQ(ProgressLines(), 5) << out.str();
    EXPECT_EQ(lines.front().rfind("t=1.00 percent=1 diamonds=0+1 crowns=0 checkpoints=0", 0), 0u) << lines.front();
}

TEST_F(RunStepsTest, WithoutTapsTheLineFallsAtTheCornerAndTheReviveIsOffered) {
    game::PlayerLocalData::ModifIsProtocol(true);  // a player who has ended a run before
    ASSERT_EQ(Play(std::string(kToTheEnd) + "expect active REVIVEPANEL\nexpect inactive SUCCEDPANEL\n"),
              game::kScriptPassed)
        << out.str();
    // Died on the wall below after about 2.1 s on the floor and 1.7 s of falling: 3.8 s of 60.
    EXPECT_EQ(Lines().back(), "result: dead percent=6 diamonds=1 crowns=0 checkpoints=1") << out.str();
}

TEST_F(RunStepsTest, TheRunsClockEndsAWaitAndTheResultShowsTheRunStillGoing) {
    struct Case {
        const char* steps;
        const char* result;
    } cases[] = {
        {"auto on\nwait-until clock 1 within 5\nresult\n",
         "result: running percent=1 diamonds=0 crowns=0 checkpoints=0"},
        {"wait-until clock 0 within 5\nresult\n", "result: running percent=0 diamonds=0 crowns=0 checkpoints=0"},
        // A clock the run never reaches: the end of the run ends the wait.
        {"wait-until clock 500 within 60\nresult\n", "result: dead percent=6 diamonds=1 crowns=0 checkpoints=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ASSERT_EQ(Play(c.steps), game::kScriptPassed) << out.str();
        EXPECT_EQ(Lines().back(), c.result) << out.str();
        game::GameManager::Instance()->ResetGame();
    }
}

}  // namespace
}  // namespace gameplay_test
