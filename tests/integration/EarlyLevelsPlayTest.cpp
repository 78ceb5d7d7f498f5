// The second to fourth levels played to their end headless: auto-play and each chart's own taps
// win with every diamond, crown and checkpoint, a turn missed after the last checkpoint ends the run
// and a revive there still finishes the level (in "Love Story" with the train put to its state), the
// checkpoints stand at the level's revive points, and through an auto-played run the camera keeps
// the line's head and the next two turns in a 9:16 frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../game/ui/FixturePanels.h"
#include "LevelFixture.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/GameManager.h"
#include "game/ui/UIManager.h"
#include "support/Subprocess.h"

namespace level_test {
namespace {

using game::LineController;

// One parameter of the suite. `name` is both the stem of the built files and the key looked up in
// GameConfig's name lists, so it must match them exactly, spaces included; `diamonds` is the count
// the win line must report.
struct Level {
    const char* name;
    int diamonds;
};
const Level kLevels[] = {{"Spring", 5}, {"Love Story", 5}, {"Christmas", 5}};

// Parses with exceptions off. A file that is not there leaves the text empty, which gives a
// discarded value instead of a throw, so a caller must check is_discarded() before it indexes the
// result.
nlohmann::json Summary(const std::string& level) {
    std::ifstream in(CADENZO_BUILD_DIR "/resources/Levels/" + level + ".level.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

using testing_support::LastLine;

class EarlyLevelsPlayTest : public LevelTest, public testing::WithParamInterface<Level> {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests below may take the
    // level's scene as built.
    void SetUp() override {
        LevelTest::SetUp();
        // A level the build packs as a downloadable bundle is not in the resources; the bundle's
        // own play tests run it.
        if (!std::filesystem::exists(std::string(CADENZO_BUILD_DIR "/resources/scenes/") + GetParam().name +
                                     ".scene.json"))
            GTEST_SKIP() << GetParam().name << " is not built into the resources";
    }
};

// gtest accepts only letters, digits and underscores in a parameter's name, so the spaces go:
// "Love Story" becomes "LoveStory".
std::string LevelName(const testing::TestParamInfo<Level>& info) {
    std::string name = info.param.name;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

TEST_P(EarlyLevelsPlayTest, AutoPlayAndTheChartsTapsWinAndATurnMissedAfterTheLastCheckpointEndsTheRun) {
    const Level& level = GetParam();
    const nlohmann::json s = Summary(level.name);
    ASSERT_FALSE(s.is_discarded()) << "the level's summary is built with the resources";
    std::vector<float> taps;
    for (const auto& t : s["taps"]) taps.push_back(t.get<float>());
    const float lastCheckpoint = s["checkpoints"][2]["time"].get<float>();
    // Drops just the first tap later than the last checkpoint. With taps at 10, 20 and 30 s and
    // the checkpoint at 15 s, 10 and 30 are left.
    std::vector<float> missing = taps;
    for (size_t i = 0; i < missing.size(); ++i)
        if (missing[i] > lastCheckpoint) {
            missing.erase(missing.begin() + static_cast<long>(i));
            break;
        }
    // Without a tap to drop, the lists would be equally long and the missed-turn case would replay
    // the winning run.
    ASSERT_EQ(missing.size() + 1, taps.size()) << "no turn after the last checkpoint";
    const std::string win =
        "result: win percent=100 diamonds=" + std::to_string(level.diamonds) + " crowns=3 checkpoints=3";
    struct Case {
        const char* what;
        bool autoPlay;
        std::vector<float> taps;
        std::string result;
    };
    const Case cases[] = {
        {"auto-play", true, {}, win},
        {"the chart's taps", false, taps, win},
        {"a missed turn", false, missing, "result: dead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The manager is a singleton shared by the three runs, so each starts from a reset one.
        game::GameManager::Instance()->ResetGame();
        const std::string out = PlayThrough(level.name, c.autoPlay, c.taps);
        const std::string result = LastLine(out);
        // rfind from position 0 compares only the start of the line, so a dead run's percent and
        // counts may be anything here.
        EXPECT_EQ(result.rfind(c.result, 0), 0u) << out;
        // Auto-play's empty list is shorter than the chart's too, hence the first condition. For
        // the missed turn, three checkpoints show that the run got past the last one before it
        // died.
        if (!c.autoPlay && c.taps.size() < taps.size()) {
            EXPECT_NE(result.find("checkpoints=3"), std::string::npos) << result;
        }
    }
}

TEST_P(EarlyLevelsPlayTest, TheCheckpointsStandAtTheLevelsRevivePointsAndTheMusicOutlastsTheRun) {
    const Level& level = GetParam();
    const nlohmann::json s = Summary(level.name);
    ASSERT_FALSE(s.is_discarded());
    // Respawns is read by the place in LevelNames, not in LevelNamesOrder. A name that is not
    // found gives the list's size, which the check on LevelCount is there to stop before it
    // becomes an index.
    const int id = static_cast<int>(
        std::find(game::GameConfig::LevelNames.begin(), game::GameConfig::LevelNames.end(), std::string(level.name)) -
        game::GameConfig::LevelNames.begin());
    ASSERT_LT(id, game::GameConfig::LevelCount);
    ASSERT_EQ(s["checkpoints"].size(), 3u);
    // Respawns is a flat list of milliseconds, three to a level: checkpoint 1 of the level with id
    // 2 is entry 2 * 3 + 1 = 7, and 41500 there would mean 41.5 s.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(s["checkpoints"][i]["time"].get<double>(), game::GameConfig::Respawns[id * 3 + i] / 1000.0, 0.001)
            << "checkpoint " << i;
    EXPECT_GE(s["finish"].get<double>(), s["checkpoints"][2]["time"].get<double>() + 12.0)
        << "the last stretch after the last checkpoint is short";
    // At least one second of music must be left at the finish: a run that ends at 80 s needs 81 s
    // of music.
    EXPECT_LE(s["finish"].get<double>() + 1.0, s["musicLength"].get<double>());
}

TEST_P(EarlyLevelsPlayTest, ARunRevivedAtTheLastCheckpointStillFinishes) {
    game::PlayerLocalData::ModifIsProtocol(true);  // not the player's first run: a revive is offered
    const Level& level = GetParam();
    // Takes the place of the Minuet summary that SetUp loaded, because Taps and TurnAfter read
    // this member.
    summary = Summary(level.name);
    ASSERT_FALSE(summary.is_discarded());
    game::GameManager* manager = game::GameManager::Instance();
    manager->ResetGame();
    // The revive point and the train are looked up by the current level's place in the play order.
    const auto order = std::find(game::GameConfig::LevelNamesOrder.begin(), game::GameConfig::LevelNamesOrder.end(),
                                 std::string(level.name));
    ASSERT_NE(order, game::GameConfig::LevelNamesOrder.end());
    manager->curLevelID = static_cast<int32_t>(order - game::GameConfig::LevelNamesOrder.begin());
    ASSERT_NE(Load(level.name), nullptr);
    if (!engine::Resources::Load<engine::GameObject>("UIPanel/RevivePanel/RevivePanel"))
        ui_fixture::AddFixturePanel(game::UIManager::REVIVEPANEL);  // the resources have no revive panel yet
    const float checkpointTime = summary["checkpoints"][2]["time"].get<float>();
    // The index is -1 when no turn follows the checkpoint. Taps would then leave nothing out, the
    // run would win, and the activeSelf check below would stop the test before the index is used
    // as a position.
    const int missed = TurnAfter(checkpointTime);
    manager->gameStart();
    size_t next = 0;
    const std::vector<float> taps = Taps(0, missed);
    // The line goes Idle both when it dies and when it finishes. What tells the two apart is its
    // object, which is still active after a death and inactive after a finish.
    ASSERT_TRUE(Play(
        taps, next, [&] { return line->lineStatus == LineController::Idle; }, 200.0f));
    ASSERT_TRUE(line->gameObject()->activeSelf()) << "the run was won without the missed turn";
    EXPECT_EQ(line->respawnCount, 3);
    // The panel comes up some time after the line has stopped, so frames go on without taps until
    // it shows.
    ASSERT_TRUE(Play(
        {}, next, [&] { return game::UIManager::Instance()->IsActive(game::UIManager::REVIVEPANEL); }, 3.0f));
    if (std::string(level.name) == "Love Story") {
        engine::GameObject* train = engine::GameObject::Find("train1");
        ASSERT_NE(train, nullptr);
        const auto* animator = train->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("train1"));
    }
    // The flag and the count are set by hand before RespawnGame, in place of a press on the panel.
    manager->IsRevive = true;
    manager->RevivedCount += 1;
    manager->RespawnGame();
    // The run resumes 0.15 s past the checkpoint's time, so a checkpoint at 40 s puts the clock at
    // 40.15 s.
    EXPECT_NEAR(line->timeCount, checkpointTime + 0.15f, 1e-4f);
    manager->gameStart();
    // The remaining taps move by the same 0.15 s to stay on their turns: one charted at 42 s is
    // now due at 42.15 s. Nothing is left out, so the turn missed before is back in the list.
    const std::vector<float> rest = Taps(0.15f);
    // As this list is complete, the missed turn has the same index in it as in the summary.
    // Starting from 0 would press every earlier tap in the first frame, since their times have
    // already passed.
    next = static_cast<size_t>(missed);
    ASSERT_TRUE(Play(
        rest, next, [&] { return line->lineStatus == LineController::Idle; }, 200.0f));
    EXPECT_FALSE(line->gameObject()->activeSelf()) << "died at " << line->timeCount << " s";
    EXPECT_EQ(manager->crownCount, 3);
}

/// Whether `world` lands inside the camera's frame, `margin` (a fraction of it) from each edge.
bool InFrame(const engine::Camera& camera, engine::Vector3 world, float margin) {
    const engine::Vector3 v = camera.WorldToViewportPoint(world);
    // The viewport runs from 0 to 1 on both axes, so a margin of 0.03 accepts 0.03 to 0.97. The
    // depth test is needed because a point behind the camera can still project to x and y within
    // that range.
    return v.z > camera.nearClipPlane() && v.x >= margin && v.x <= 1 - margin && v.y >= margin && v.y <= 1 - margin;
}

TEST_P(EarlyLevelsPlayTest, TheHeadAndTheNextTwoTurnsStayInTheFrameThroughARun) {
    // The turns a player reads ahead: the next two, as far as two seconds off.
    constexpr float kReadAhead = 2.0f;
    const Level& level = GetParam();
    const nlohmann::json s = Summary(level.name);
    ASSERT_FALSE(s.is_discarded());
    struct Turn {
        float time;
        engine::Vector3 at;
    };
    std::vector<Turn> turns;
    // The read-ahead loop below stops at the first turn that is too far off, so it relies on the
    // summary listing turns by rising time.
    for (const auto& t : s["turns"]) turns.push_back({t["time"].get<float>(), Vec(t["position"])});
    game::GameManager::Instance()->ResetGame();
    ASSERT_NE(Load(level.name), nullptr);
    game::GameManager* manager = game::GameManager::Instance();
    manager->gameStart();
    manager->IsAuto = true;
    size_t next = 0;
    int frame = 0, samples = 0, misses = 0;
    // Stops at the last turn, not at the finish, and also when the line goes Idle, so that a death
    // does not use up the 200 s.
    ASSERT_TRUE(Play(
        {}, next, [&] { return line->timeCount >= turns.back().time || line->lineStatus == LineController::Idle; },
        200.0f,
        [&] {
            // One frame in 15 is looked at, which is four samples per second of game time.
            if (++frame % 15 != 0) return;
            const engine::Camera* camera = engine::Camera::main();
            // A fatal failure here returns from the lambda only; the run itself goes on.
            ASSERT_NE(camera, nullptr);
            const float t = line->timeCount;
            ++samples;
            // The counter moves only when a point is out of the frame, and every miss counts, but
            // only the first five are reported one by one, heads and turns together.
            if (!InFrame(*camera, line->transform()->position(), 0.03f) && misses++ < 5)
                ADD_FAILURE() << "the head is out of the frame at " << t << " s";
            int ahead = 0;
            // At t = 10 with turns at 9, 10.5, 11.8 and 11.9 s, the first is behind, the next two
            // are checked, and the last ends the loop because two have been seen.
            for (const Turn& turn : turns) {
                if (turn.time <= t) continue;
                if (turn.time > t + kReadAhead || ahead == 2) break;
                ++ahead;
                if (!InFrame(*camera, turn.at, 0.0f) && misses++ < 5)
                    ADD_FAILURE() << "the turn due at " << turn.time << " s is out of the frame at " << t << " s";
            }
        }));
    EXPECT_NE(line->lineStatus, LineController::Idle) << "the line died at " << line->timeCount << " s";
    // More than 100 samples means over 25 s of play, so a run cut short cannot pass for want of
    // anything to check.
    EXPECT_GT(samples, 100);
    EXPECT_EQ(misses, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, EarlyLevelsPlayTest, testing::ValuesIn(kLevels), LevelName);

}  // namespace
}  // namespace level_test
