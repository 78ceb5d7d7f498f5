#pragma once
// A fresh engine, preferences store and player record per test, and a small level built in code:
// floor boxes with their tops at y = 0, pick-up volumes (first child visible, second child holding
// a particle system), checkpoint volumes, walls, the finish, "rootTail" and the line with its
// templates and a silent one-minute music clip.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/math/Vector.h"
#include "engine/render/Material.h"
#include "game/gameplay/LineController.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace gameplay_test {

using game::LineController;

/// Seconds of the level's music in the fixture.
inline constexpr float kMusicSeconds = 60.0f;
/// The line's speed with the default Speed of 2: 5 x 2 units per second.
inline constexpr float kLineSpeed = 10.0f;

class GameplayTest : public testing_support::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A solid box (or trigger volume) at `position`.
    static engine::GameObject* Box(const std::string& name, engine::Vector3 position,
                                   engine::Vector3 size = engine::Vector3::one(), bool trigger = false);
    /// A floor slab with its top at y = 0 covering z in [z0, z1] and x in [-width/2, width/2].
    static engine::GameObject* Floor(float z0, float z1, float width = 4.0f);
    /// A wall tagged "Wall" across the track at `z` (its near face at z - 0.5).
    static engine::GameObject* Wall(float z);
    /// The finish, tagged "Destination", across the track at `z`.
    static engine::GameObject* Destination(float z);
    /// A pick-up volume named `name` standing on the floor at `z`: child 0 "Visible" (with a
    /// renderer), child 1 "Effect" (inactive, with a particle system).
    static engine::GameObject* Pickup(const std::string& name, engine::Vector3 position);

    /// A template object (active, below an inactive holder, as the resources keep templates).
    engine::GameObject* Template(const std::string& name);
    /// Builds "rootTail", the templates and the line at `position` (its Awake runs here, after
    /// `configure` has set its fields).
    LineController* MakeLine(engine::Vector3 position = {0, 0.5f, 0},
                             const std::function<void(LineController&)>& configure = {});
    /// Runs frames until `done` or `maxFrames`; returns whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600);

    /// The copies of the tail templates below "rootTail".
    std::vector<engine::GameObject*> Segments() const;

    testing_support::TempDir dir;
    std::shared_ptr<engine::AudioClip> music;
    std::shared_ptr<engine::Material> lineMaterial, tailMaterial, tail2Material;
    engine::Ref<engine::GameObject> templates;
    engine::GameObject* tailTemplate = nullptr;
    engine::GameObject* tail2Template = nullptr;
    engine::GameObject* rootTail = nullptr;
    LineController* line = nullptr;
};

}  // namespace gameplay_test
