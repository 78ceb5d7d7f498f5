// The beat-pulse decoration: where its beats fall on the run clock (through tempo changes), how the
// pulse rises and dies away, and the pose it gives its object from the level's line clock.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/gameplay/props/BeatPulse.h"
#include "game/gameplay/triggers/LevelFixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

using BeatPulseTest = level_test::LevelFixture;

game::BeatPulse Pulse(std::vector<float> times, std::vector<float> bpm, int every = 1) {
    game::BeatPulse p;
    p.TempoTimes = std::move(times);
    p.TempoBpm = std::move(bpm);
    p.EveryBeats = every;
    p.Decay = 0.2f;
    return p;
}

TEST_F(BeatPulseTest, BeatsAndPulsesFollowTheTempoMap) {
    struct Case {
        const char* what;
        std::vector<float> times, bpm;
        int every;
        double t, beats;
        float pulse;  // expected; -1: strictly between 0 and 1
    };
    const Case cases[] = {
        {"on a beat", {0}, {120}, 1, 1.5, 3.0, 1.0f},
        {"a tenth of a second after", {0}, {120}, 1, 1.6, 3.2, -1},
        {"between beats", {0}, {120}, 1, 1.75, 3.5, 0.0f},
        {"before the map starts", {2}, {120}, 1, 1.0, 0.0, 0.0f},
        {"the first beat of a later map", {2}, {120}, 1, 2.0, 0.0, 1.0f},
        // 120 then 60 beats a minute from 2 s: four beats by 2 s, one a second after.
        {"a beat after the change", {0, 2}, {120, 60}, 1, 3.0, 5.0, 1.0f},
        {"where the old tempo had a beat", {0, 2}, {120, 60}, 1, 2.5, 4.5, 0.0f},
        {"faster after the change", {0, 2}, {60, 240}, 1, 2.25, 3.0, 1.0f},
        {"a bar's first beat in 3", {0}, {120}, 3, 3.0, 6.0, 1.0f},
        {"a bar's second beat in 3", {0}, {120}, 3, 3.5, 7.0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const game::BeatPulse p = Pulse(c.times, c.bpm, c.every);
        EXPECT_NEAR(p.BeatAt(c.t), c.beats, 1e-6);
        const float pulse = p.PulseAt(c.t);
        if (c.pulse < 0) {
            EXPECT_GT(pulse, 0.0f);
            EXPECT_LT(pulse, 1.0f);
        } else {
            EXPECT_NEAR(pulse, c.pulse, 1e-4f);
        }
    }
}

TEST_F(BeatPulseTest, TheObjectSwellsBrightensAndTurnsOnTheLinesClock) {
    auto shared = std::make_shared<engine::Material>();
    shared->set_color(Color(0.2f, 0.4f, 0.6f));
    GameObject* piece = GameObject::Create("Lantern");
    piece->transform()->set_localScale({2, 1, 2});
    piece->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(shared);
    auto* pulse = piece->AddComponent<game::BeatPulse>();
    pulse->TempoTimes = {0};
    pulse->TempoBpm = {120};
    pulse->Amount = 0.5f;
    pulse->Brighten = 0.5f;
    pulse->SpinPerBeat = 45.0f;
    // The line's clock stands where the test puts it.
    line->lineStatus = game::LineController::Idle;
    ASSERT_EQ(manager->lineController.get(), line);

    line->timeCount = 1.0f;  // beat 2
    Frame();
    ASSERT_TRUE(pulse->material);
    EXPECT_NE(pulse->material.get(), shared.get()) << "brightening one piece leaves the shared material alone";
    EXPECT_EQ(shared->color(), Color(0.2f, 0.4f, 0.6f));
    const Vector3 big = piece->transform()->localScale();
    EXPECT_NEAR(big.x, 3.0f, 1e-4f);
    EXPECT_NEAR(big.y, 1.5f, 1e-4f);
    const Color bright = pulse->material->color();
    EXPECT_NEAR(bright.r, 0.6f, 1e-4f);
    EXPECT_NEAR(bright.b, 0.8f, 1e-4f);
    EXPECT_NEAR(piece->transform()->localEulerAngles().y, 90.0f, 1e-2f);

    line->timeCount = 1.25f;  // half a beat on: at rest, turned a little further
    Frame();
    EXPECT_NEAR(piece->transform()->localScale().x, 2.0f, 1e-4f);
    EXPECT_NEAR(pulse->material->color().r, 0.2f, 1e-4f);
    EXPECT_NEAR(piece->transform()->localEulerAngles().y, 112.5f, 1e-2f);

    // A revive puts the clock back: the pose follows it, not the frames that went by.
    line->timeCount = 0.5f;
    Frame();
    EXPECT_NEAR(piece->transform()->localScale().x, 3.0f, 1e-4f);
    EXPECT_NEAR(piece->transform()->localEulerAngles().y, 45.0f, 1e-2f);
}

}  // namespace
