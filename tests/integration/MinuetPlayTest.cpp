// The first level played to its end headless: auto-play and the chart's own taps win it, a
// missed turn ends it in a fall, the music keeps to the run clock, the auto-play turns fall on the
// chart's corners, and a revive after a death resumes at the last checkpoint with the level put back.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../game/ui/FixturePanels.h"
#include "LevelFixture.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/gameplay/AudioManager.h"
#include "game/gameplay/GameManager.h"
#include "game/ui/UIManager.h"
#include "support/Subprocess.h"

namespace level_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using game::LineController;

using testing_support::LastLine;

class MinuetPlayTest : public LevelTest {
protected:
    /// Seconds of game time a whole run may take (the music is 74.6 s).
    static constexpr float kRunLimit = 90.0f;

    bool Dead() const { return line->lineStatus == LineController::Idle && line->gameObject()->activeSelf(); }
    bool Won() const { return !line->gameObject()->activeSelf(); }
};

TEST_F(MinuetPlayTest, AutoPlayAndTheChartsTapsWinAndAMissedTurnEndsInAFall) {
    struct Case {
        const char* what;
        bool autoPlay;
        std::vector<float> taps;
        std::string result;
    };
    const int missed = TurnAfter(35.0f);
    const Case cases[] = {
        {"auto-play", true, {}, "result: win percent=100 diamonds=5 crowns=3 checkpoints=3"},
        {"the chart's taps", false, Taps(), "result: win percent=100 diamonds=5 crowns=3 checkpoints=3"},
        // Past the second checkpoint, with the last diamond and crown still ahead.
        {"a missed turn", false, Taps(0, missed), "result: dead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::GameManager::Instance()->ResetGame();
        const std::string out = PlayThrough("Minuet", c.autoPlay, c.taps);
        EXPECT_EQ(LastLine(out).rfind(c.result, 0), 0u) << out;
        if (!c.autoPlay && c.taps.size() < summary["taps"].size()) {
            EXPECT_NE(LastLine(out).find("checkpoints=2"), std::string::npos) << out;
            EXPECT_EQ(LastLine(out).find("percent=100"), std::string::npos);
        }
    }
}

TEST_F(MinuetPlayTest, AutoPlayTurnsAtTheCornersPassesTheCheckpointsOnTimeAndKeepsTheMusicInStep) {
    ASSERT_NE(Load(), nullptr);
    game::GameManager* manager = game::GameManager::Instance();
    game::AudioManager* audio = game::AudioManager::Instance();
    std::vector<Vector3> turnAt;
    std::vector<float> turnClock;
    line->gameEvents.OnChangeDirection.Connect([&] {
        turnAt.push_back(line->transform()->position());
        turnClock.push_back(line->timeCount);
    });
    std::vector<float> checkpointClock;
    float worstDrift = 0, worstDriftAt = 0;
    bool musicStopped = false;
    float flewAt = -1, landedAt = -1;
    manager->gameStart();
    manager->IsAuto = true;
    size_t next = 0;
    ASSERT_TRUE(Play(
        {}, next, [&] { return line->lineStatus == LineController::Idle; }, kRunLimit,
        [&] {
            if (line->lineStatus == LineController::Idle) return;  // the frame of the win stops the music
            if (line->respawnCount > static_cast<int>(checkpointClock.size()))
                checkpointClock.push_back(line->timeCount);
            const float drift = std::fabs(audio->GetMusicTime() - line->timeCount);
            if (drift > worstDrift) worstDrift = drift, worstDriftAt = line->timeCount;
            if (!audio->BGM->isPlaying()) musicStopped = true;
            if (line->lineStatus == LineController::Fly && flewAt < 0) flewAt = line->timeCount;
            if (flewAt >= 0 && landedAt < 0 && line->lineStatus == LineController::Move &&
                line->timeCount > flewAt + 0.5f)
                landedAt = line->timeCount;
        }));
    ASSERT_TRUE(Won()) << "died at " << line->timeCount << " s";
    EXPECT_LT(worstDrift, 0.1f) << "at " << worstDriftAt << " s";
    EXPECT_FALSE(musicStopped) << "the music must outlast the run";
    EXPECT_LT(line->timeCount, audio->BGM->clip()->length());

    // Every chart turn, then the final heading from the end volume.
    const nlohmann::json& turns = summary["turns"];
    ASSERT_EQ(turnAt.size(), turns.size() + 1);
    float worstCorner = 0;
    for (size_t i = 0; i < turns.size(); ++i) {
        const Vector3 corner = Vec(turns[i]["position"]);
        const float off = std::hypot(turnAt[i].x - corner.x, turnAt[i].z - corner.z);
        worstCorner = std::max(worstCorner, off);
        EXPECT_LT(off, 0.35f) << "turn " << i << " at " << turnClock[i] << " s, chart " << turns[i]["time"];
    }
    RecordProperty("worst_corner_offset", std::to_string(worstCorner));

    // The jump pad's arc clears the gap and lands before the next turn.
    ASSERT_EQ(summary["jumps"].size(), 1u);
    EXPECT_NEAR(flewAt, summary["jumps"][0]["time"].get<float>(), 0.1f);
    EXPECT_NEAR(landedAt, summary["jumps"][0]["landing"].get<float>(), 0.15f);
    EXPECT_LT(landedAt, summary["taps"][TurnAfter(flewAt)].get<float>());

    // The scripted line ran its course beside the line, turning on its own volumes, to the
    // volume that hides it.
    const std::vector<GameObject*> line2 = Named("Line2");
    ASSERT_EQ(line2.size(), 1u);
    EXPECT_FALSE(line2[0]->activeSelf());

    ASSERT_EQ(checkpointClock.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(checkpointClock[i], game::GameConfig::Respawns[i] / 1000.0f, 0.1f) << "checkpoint " << i;
}

TEST_F(MinuetPlayTest, ARevivedRunResumesAtTheLastCheckpointWithTheLevelPutBackAndStillWins) {
    game::PlayerLocalData::ModifIsProtocol(true);  // not the player's first run: a revive is offered
    ASSERT_NE(Load(), nullptr);
    game::GameManager* manager = game::GameManager::Instance();
    const nlohmann::json& last = summary["checkpoints"][2];
    const float checkpointTime = last["time"].get<float>();

    // The pillar rises after the last checkpoint; the turn after it is the one missed.
    const std::vector<GameObject*> pillars = Named("pillarTrigger");
    ASSERT_EQ(pillars.size(), 1u);
    GameObject* pillar = pillars[0];
    const Vector3 pillarHome = pillar->transform()->position();
    GameObject* diamond = nullptr;
    for (GameObject* d : Named("Diamond"))
        if (!diamond || d->transform()->position().x + d->transform()->position().z >
                            diamond->transform()->position().x + diamond->transform()->position().z)
            diamond = d;
    ASSERT_NE(diamond, nullptr);
    const int missed = TurnAfter(checkpointTime + 1.5f);
    ASSERT_GT(missed, 0);

    manager->gameStart();
    const std::vector<float> taps = Taps(0, missed);
    size_t next = 0;
    float pillarRise = 0;
    ASSERT_TRUE(Play(
        taps, next, [&] { return line->lineStatus == LineController::Idle; }, kRunLimit,
        [&] { pillarRise = std::max(pillarRise, pillar->transform()->position().y - pillarHome.y); }));
    ASSERT_TRUE(Dead());
    EXPECT_GT(line->timeCount, summary["taps"][missed].get<float>());
    EXPECT_EQ(line->respawnCount, 3);
    EXPECT_GT(pillarRise, 3.0f) << "the pillar had risen before the fall";
    EXPECT_FALSE(diamond->activeSelf()) << "the diamond after the checkpoint was picked up";
    EXPECT_EQ(manager->diaCount, 4) << "banked at the checkpoints; the fifth is lost with the death";

    // One second later the level is put back and the revive offered.
    game::UIManager* ui = game::UIManager::Instance();
    if (!engine::Resources::Load<engine::GameObject>("UIPanel/RevivePanel/RevivePanel"))
        ui_fixture::AddFixturePanel(game::UIManager::REVIVEPANEL);  // the resources have no revive panel yet
    ASSERT_TRUE(Play(
        {}, next, [&] { return ui->IsActive(game::UIManager::REVIVEPANEL); }, 3.0f));
    EXPECT_EQ(pillar->transform()->position(), pillarHome);
    EXPECT_EQ(engine::GameObject::Find("rootTail")->transform()->childCount(), 0);
    EXPECT_EQ(line->transform()->position(), Vec(last["position"]));

    // The revive: the clock resumes 0.15 s after the checkpoint's music time, the diamond is back.
    manager->IsRevive = true;
    manager->RevivedCount += 1;
    manager->RespawnGame();
    EXPECT_NEAR(line->timeCount, checkpointTime + 0.15f, 1e-4f);
    EXPECT_NEAR(game::AudioManager::Instance()->GetMusicTime(), line->timeCount, 1e-3f);
    EXPECT_TRUE(diamond->activeSelf());
    EXPECT_EQ(line->mainObjects.Forward,
              last["name"] == "Respawn1" ? line->mainObjects.TurnForward1 : line->mainObjects.TurnForward2);

    // The line stands where it stood at the checkpoint's time, so the rest of the chart, 0.15 s
    // later on the clock, still finishes the level.
    manager->gameStart();
    const std::vector<float> rest = Taps(0.15f);
    next = static_cast<size_t>(TurnAfter(checkpointTime));
    ASSERT_TRUE(Play(
        rest, next, [&] { return line->lineStatus == LineController::Idle; }, kRunLimit));
    EXPECT_TRUE(Won()) << "died at " << line->timeCount << " s";
    EXPECT_EQ(manager->diaCount, 5);
    EXPECT_EQ(manager->crownCount, 3);
}

}  // namespace
}  // namespace level_test
