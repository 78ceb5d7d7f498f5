// The headless demo on a level built in code (served by a scene source of the test): scripted
// taps steer it to the finish, no taps let it fall off the first corner, and bad options or a
// level that cannot be run are refused with a message.

#include <gtest/gtest.h>

#include <optional>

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
#include "game/gameplay/HeadlessDemo.h"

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

class HeadlessDemoTest : public GameplayTest {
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
    int Run(const game::DemoOptions& o) {
        out.str("");
        return game::RunHeadlessDemo(o, out);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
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

TEST_F(HeadlessDemoTest, ATapAtTheCornerWinsTheRun) {
    game::DemoOptions o;
    o.scene = "Corner";
    o.taps = {2.0f};
    ASSERT_EQ(Run(o), 0) << out.str();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines.back(), "result: win percent=100 diamonds=1 crowns=1 checkpoints=1") << out.str();
    EXPECT_EQ(lines[lines.size() - 2], "panel: SuccedPanel");
    // About 5.4 s of running (20 units north, 34 east at 10 per second): one line per second.
    EXPECT_EQ(ProgressLines(), 5) << out.str();
    EXPECT_EQ(lines.front().rfind("t=1.00 percent=1 diamonds=0+1 crowns=0 checkpoints=0", 0), 0u) << lines.front();
}

TEST_F(HeadlessDemoTest, WithoutTapsTheLineFallsAtTheCornerAndDies) {
    game::PlayerLocalData::ModifIsProtocol(true);  // a player who has ended a run before
    game::DemoOptions o;
    o.scene = "Corner";
    ASSERT_EQ(Run(o), 0) << out.str();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    // Died on the wall below after about 2.1 s on the floor and 1.7 s of falling: 3.8 s of 60.
    EXPECT_EQ(lines.back(), "result: dead percent=6 diamonds=1 crowns=0 checkpoints=1") << out.str();
    EXPECT_EQ(lines[lines.size() - 2], "panel: RevivePanel") << "a checkpoint was passed";
}

TEST_F(HeadlessDemoTest, ATimeLimitStopsTheRunAndAutoPlayIsSetAfterTheLineClearedIt) {
    game::DemoOptions o;
    o.scene = "Corner";
    o.autoPlay = true;
    o.maxSeconds = 1.0f;
    ASSERT_EQ(Run(o), 0) << out.str();
    EXPECT_EQ(Lines().back(), "result: stopped percent=1 diamonds=0 crowns=0 checkpoints=0") << out.str();
    EXPECT_TRUE(game::GameManager::Instance()->IsAuto);

    // A limit of 0 stops at the first frame (no limit at all runs to the run's end).
    o.maxSeconds = 0.0f;
    out.str("");
    ASSERT_EQ(Run(o), 0) << out.str();
    EXPECT_EQ(Lines().back(), "result: stopped percent=0 diamonds=0 crowns=0 checkpoints=0") << out.str();
    EXPECT_EQ(Lines().size(), 1u) << out.str();
}

TEST_F(HeadlessDemoTest, ALevelOfTheCatalogueIsPlayedAtItsPlaceInThePlayOrderWithItsLineColour) {
    game::GameManager* manager = game::GameManager::Instance();
    struct Case {
        const char* scene;
        int order;                                  // curLevelID after the run
    } cases[] = {{"Windstorm", 7}, {"Corner", 7}};  // a scene outside the catalogue leaves it as it was
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        game::DemoOptions o;
        o.scene = c.scene;
        o.maxSeconds = 0.5f;
        ASSERT_EQ(Run(o), 0) << out.str();
        EXPECT_EQ(manager->curLevelID, c.order);
        ASSERT_NE(manager->lineController.get(), nullptr);
        EXPECT_EQ(manager->lineController->mainObjects.TailColor,
                  *engine::Color::ParseHtmlString(game::GameConfig::CubeColors[7]));
    }
}

TEST_F(HeadlessDemoTest, BadOptionsAndUnrunnableLevelsAreRefused) {
    struct Case {
        const char* what;
        game::DemoOptions options;
        int rc;
        const char* message;
    };
    auto opts = [](std::string scene, std::vector<float> taps, bool autoPlay, std::optional<float> maxSeconds) {
        game::DemoOptions o;
        o.scene = std::move(scene);
        o.taps = std::move(taps);
        o.autoPlay = autoPlay;
        o.maxSeconds = maxSeconds;
        return o;
    };
    const Case cases[] = {
        {"no scene", opts("", {}, false, std::nullopt), 2, "no level scene"},
        {"a negative tap", opts("Corner", {1.0f, -0.5f}, false, std::nullopt), 2, "tap times"},
        {"a negative limit", opts("Corner", {}, false, -1), 2, "time limit"},
        {"auto-play and taps", opts("Corner", {1.0f}, true, std::nullopt), 2, "either auto-play or taps"},
        {"an unknown level", opts("Nowhere", {}, false, std::nullopt), 3, "cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.options), c.rc);
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("result:"), std::string::npos);
    }
}

}  // namespace
}  // namespace gameplay_test
