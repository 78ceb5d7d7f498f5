#pragma once
// The one game-state object of the process: what the level scene, the line and the panels share
// about the current level and the current run (the line and camera rig of the loaded level, the
// level's position in the list, the run's counters and flags, the pieces fired since the run
// began), and the loading of level scenes from the build or from a downloaded bundle.
// Survives scene loads; main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/resources/AssetBundle.h"
#include "engine/scene/AsyncOperation.h"
#include "engine/tween/Tweens.h"
#include "game/gameplay/CameraRig.h"
#include "game/gameplay/LevelPiece.h"

namespace engine {
class Animator;
}

namespace game {

class LineController;

class GameManager : public engine::MonoBehaviour {
public:
    /// The manager; made on first use on a new object "GameManager" that survives scene loads.
    static GameManager* Instance();

    /// The line of the loaded level; the line sets it when it is created.
    engine::Ref<LineController> lineController;
    /// The camera rig of the loaded level; the rig sets it when it is created.
    engine::Ref<CameraRig> cameraController;
    /// Position of the current level in PlayerLocalData::songDatas (the play order).
    int32_t curLevelID = 0;
    /// Level triggers fired since the run began, in firing order (a trigger fired twice is listed twice).
    std::vector<engine::Ref<LevelPiece>> TriggerScriptList;
    /// Colour props fired since the run began.
    std::vector<engine::Ref<LevelPiece>> ChangColorList;
    /// Auto-play: the level's auto-turn triggers turn the line themselves.
    bool IsAuto = false;
    /// Progress of the last run, 0 to 1.
    float gamePercent = 1.0f;
    /// Crowns collected in this run.
    int32_t crownCount = 0;
    /// Diamonds banked in this run (at checkpoints and the win).
    int32_t diaCount = 0;
    /// Diamonds picked up since the last checkpoint, lost on a death.
    int32_t tempDiaCount = 0;
    /// A revive was granted; the run resumes at the last checkpoint.
    bool IsRevive = false;
    /// The level is to be replayed from its start.
    bool IsRestart = false;
    /// Revives used in this run, of any kind.
    int32_t RevivedCount = 0;
    /// Revives paid with diamonds in this run.
    int32_t DiamondRevivedCount = 0;
    /// Level positions open until the process ends without being unlocked in the save record.
    std::vector<int32_t> UnlockLevels;
    /// Show the tutorial hints (objects tagged "Guide").
    bool OpenGuide = true;
    /// The main panel's unlock dialog is open.
    bool IsUnlockLeveling = false;
    /// The lucky wheel is spinning.
    bool IsDialing = false;
    /// Byte size of each level bundle by lower-case level name (the version file's "bundleLength").
    nlohmann::json bundleLength;
    /// Folder of the current bundle version on the content server.
    std::string resVersion = "1.0.2";
    /// Kept for the record's shape; nothing reads it.
    std::map<std::string, std::shared_ptr<engine::AsyncOperation>> Scenedictionary;
    /// The level bundle last loaded from a file, or null.
    engine::Ref<engine::AssetBundle> curAssetBundle;

    void Awake() override;

    /// Begins or resumes a run: forgets the fired pieces (without resetting them) and starts the line.
    void gameStart();
    /// Puts every fired trigger and colour prop back, keeping the lists.
    void gameStop();
    /// Puts every fired trigger and colour prop back and empties both lists.
    void ResetAnim();
    /// Clears the run's counts and, when a line exists, its clock and checkpoints.
    void ResetGame();
    /// Brings the line back to its last checkpoint and returns the camera to its resting pose.
    void RespawnGame();
    /// Gives the camera rig a lens's framing at once. `Lens` has AddPosition, Rotate (Euler
    /// degrees), FollowSpeed and NewDistance, as the level's camera lenses do.
    template <class Lens> void resetCamera(const Lens& lens);
    /// Loads a level scene by its song name, replacing the current scene; from the build, from a
    /// loaded bundle, or from the downloaded bundle file (saveDataURL + lower-case name). Null
    /// (with an error line) when the bundle file is missing or unreadable.
    std::shared_ptr<engine::AsyncOperation> PreloadLoadingScene(const std::string& scenesName);
    /// A routine that calls `action` once `ani`'s current state on layer 0 is `aniName` and has
    /// played through (checked once a frame).
    engine::Routine YieldAniFinish(engine::Ref<engine::Animator> ani, std::string aniName,
                                   std::function<void()> action);
};

template <class Lens> void GameManager::resetCamera(const Lens& lens) {
    CameraRig* rig = cameraController.get();
    if (!rig) return;
    engine::Tweens::Kill(rig);
    rig->transform()->set_position(lens.AddPosition);
    rig->transform()->set_rotation(engine::Quaternion::Euler(lens.Rotate));
    rig->AddPosition = lens.AddPosition;
    rig->Rotate = lens.Rotate;
    rig->FollowSpeed = lens.FollowSpeed;
    rig->DistanceFromObject = lens.NewDistance;
}

}  // namespace game
