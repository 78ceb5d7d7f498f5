#pragma once
// Turns a chart into a level scene: the floor along the chart's course, the kill volume beneath
// it, checkpoints, pick-ups, the turn volumes that steer in auto-play, the level's triggers, props,
// lenses and scenery, the end volume and the finish, the scripted second line, the line itself and
// the camera rig. Every placement is checked against the course before anything is written: the
// line must pass through what is meant for it and clear everything else.

#include <string>
#include <vector>

#include "tools/level_gen/Chart.h"
#include "tools/level_gen/SceneJson.h"

namespace level_gen {

/// Resource paths of the shared templates the level refers to (written by BuildTemplates).
struct TemplatePaths {
    static constexpr const char* kTail = "Line/Tail";
    static constexpr const char* kTail2 = "Line/Tail2";
    static constexpr const char* kLandEffect = "Line/LandEffect";
    static constexpr const char* kLine2Tail = "Line/Line2Tail";
};

struct LevelResult {
    bool success = false;
    std::string error;
    /// The scene document ("scenes/<level>.scene.json").
    Json scene;
    /// What the chart put where, for the demo and the level tests ("Levels/<level>.level.json"):
    /// taps, corners, checkpoints, end and finish times.
    Json summary;
};

/// Builds the level; `tailTextures` are the resource paths of the textures for skins 3, 8, 9, 11.
LevelResult BuildLevel(const Chart& chart, EngineSupport& engine, const std::vector<std::string>& tailTextures);

}  // namespace level_gen
