#pragma once
// The built level content, played headless: a fresh engine, preferences store and player record
// per test, the build's resources folder, every gameplay component registered, and the level's
// summary (the chart's taps, corners and checkpoints as the generator wrote them).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/math/Vector.h"
#include "game/gameplay/LineController.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace level_test {

/// Frames are 1/60 s, as in the headless demo.
inline constexpr float kFrame = 1.0f / 60.0f;

class LevelTest : public testing_support::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Loads the level scene as a run does; the line, or nullptr (with a test failure).
    game::LineController* Load(const std::string& level = "Minuet");
    /// Every object of the loaded scenes, parents first, inactive ones included.
    std::vector<engine::GameObject*> All() const;
    std::vector<engine::GameObject*> Named(const std::string& name) const;

    /// The chart's taps in run-clock seconds; `shift` is added to each, `skip` is left out (-1: none).
    std::vector<float> Taps(float shift = 0, int skip = -1) const;
    /// Index of the first chart turn after `t` seconds.
    int TurnAfter(float t) const;
    static engine::Vector3 Vec(const nlohmann::json& v) {
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    }

    /// Loads the level at its place in the play order, starts the run as the start hand does and
    /// plays it to its end by the scripted player (auto-play, or `taps` at run-clock seconds): its
    /// output, ending in "result: win|dead percent=.. diamonds=.. crowns=.. checkpoints=.." once the
    /// end step's panel shows; "" (with a test failure) when the level does not load or the steps fail.
    std::string PlayThrough(const std::string& level, bool autoPlay, const std::vector<float>& taps);

    /// Steps frames, pressing Space in the frame whose clock step reaches each of `taps` from
    /// `next` on (as the demo does), until `done` or `maxSeconds` of game time; `each` runs after
    /// every frame. Returns whether `done` became true.
    bool Play(const std::vector<float>& taps, size_t& next, const std::function<bool()>& done, float maxSeconds,
              const std::function<void()>& each = {});

    testing_support::TempDir dir;
    nlohmann::json summary;
    game::LineController* line = nullptr;

private:
    std::string oldRoot_;
};

}  // namespace level_test
