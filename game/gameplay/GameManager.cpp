/*
 * Keeps the state of the current run in one object that outlives scene loads, and loads level
 * scenes. A run starts with gameStart, which hands over to the line; the pieces that fire are held
 * in two lists until gameStop or ResetAnim puts them back. After a death RespawnGame restores the
 * line first, then the camera, and last tells listeners that the game resumes. The line and the
 * camera rig are held through refs and tested before use, so these calls also work when no level
 * is loaded. PreloadLoadingScene reads a bundle file only if the scene cannot be loaded already.
 */
#include "game/gameplay/GameManager.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/scene/SceneLoader.h"
#include "game/config/GameConfig.h"
#include "game/events/EventManager.h"
#include "game/gameplay/LineController.h"

namespace game {
namespace {

// Held as a Ref, so a destroyed manager reads as null and Instance() makes a new one instead of
// returning a dangling pointer.
engine::Ref<GameManager> s_instance;

void resetAll(const std::vector<engine::Ref<LevelPiece>>& pieces) {
    // By position: a reset may append to or clear the list it is walked from.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (LevelPiece* piece = pieces[i].get()) piece->reset();
}

}  // namespace

GameManager* GameManager::Instance() {
    if (GameManager* existing = s_instance.get()) return existing;
    engine::GameObject* go = engine::GameObject::Create("GameManager");
    return go->AddComponent<GameManager>();
}

void GameManager::Awake() {
    s_instance = this;
    engine::Object::DontDestroyOnLoad(gameObject());
    TriggerScriptList.clear();
    ChangColorList.clear();
    // Position 0, the first level of the play order, is open from the start.
    UnlockLevels.push_back(0);
}

void GameManager::gameStart() {
    TriggerScriptList.clear();
    ChangColorList.clear();
    if (LineController* line = lineController.get()) {
        line->LineMove();
    } else {
        engine::Debug::LogError("GameManager: no line in the loaded level; the run cannot start");
    }
}

void GameManager::gameStop() {
    resetAll(TriggerScriptList);
    resetAll(ChangColorList);
}

void GameManager::ResetAnim() {
    gameStop();
    TriggerScriptList.clear();
    ChangColorList.clear();
}

void GameManager::ResetGame() {
    crownCount = 0;
    diaCount = 0;
    tempDiaCount = 0;
    if (LineController* line = lineController.get()) line->LineReset();
}

// The caller must leave IsRevive as it is until this runs: LineRespawn reads the flag to choose
// the clock time and then clears it.
void GameManager::RespawnGame() {
    tempDiaCount = 0;
    if (LineController* line = lineController.get()) line->LineRespawn();
    if (CameraRig* rig = cameraController.get()) {
        if (engine::Camera* camera = rig->MainCamera.get()) {
            // The sign is flipped, so the default distance of -25 puts the camera at local z = 25.
            // Resetting the local rotation leaves the rig alone to decide the view.
            camera->transform()->set_localPosition({0, 0, -rig->DistanceFromObject});
            camera->transform()->set_localRotation(engine::Quaternion::identity());
        }
    }
    // Posted last, so listeners find the line's clock and the camera already restored.
    EventManager<GameSceneEvent, bool>::PostNotification(GameSceneEvent::GameResume, this, false);
}

std::shared_ptr<engine::AsyncOperation> GameManager::PreloadLoadingScene(const std::string& scenesName) {
    const std::string bundleName = GameConfig::BundleName(scenesName);
    // A bundle left from another level is unloaded first; one with the wanted name stays, so
    // replaying a level needs no second read.
    if (engine::AssetBundle* loaded = curAssetBundle.get(); loaded && loaded->name() != bundleName) {
        loaded->Unload(true);
        curAssetBundle.reset();
    }
    // A scene source installed elsewhere (tests, tools) is kept; otherwise scenes come from files.
    if (!engine::SceneManager::sceneSource()) engine::SceneLoader::Install();

    if (!engine::SceneManager::CanLoadScene(scenesName)) {
        const std::string path = GameConfig::saveDataURL() + bundleName;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            engine::Debug::LogError("GameManager: the level " + scenesName + " is not built in and its bundle " + path +
                                    " cannot be read");
            return nullptr;
        }
        // Binary mode and stream iterators bring the whole file into memory unchanged, since
        // LoadFromMemory works on bytes and not on a path.
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(std::string_view(bytes), &error);
        if (!bundle) {
            engine::Debug::LogError("GameManager: the bundle " + path + " cannot be loaded: " + error);
            return nullptr;
        }
        curAssetBundle = bundle;
    }
    return engine::SceneLoader::LoadSceneAsync(scenesName, engine::LoadSceneMode::Single);
}

// Each call looks once, a frame later, and starts a fresh copy of itself if the state has not
// finished. The routine therefore ends before the animation does, and only `action` marks the
// finish. While another state is current the polling goes on; if the animator is destroyed,
// `action` is not called.
engine::Routine GameManager::YieldAniFinish(engine::Ref<engine::Animator> ani, std::string aniName,
                                            std::function<void()> action) {
    co_await engine::NextFrame{};
    engine::Animator* animator = ani.get();
    if (!animator) co_return;  // a destroyed animator never finishes
    engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    // Past 1.0 means one full pass: at 0.98 or exactly 1.0 the check is repeated next frame, at
    // 1.02 `action` runs.
    if (info.IsName(aniName) && info.normalizedTime > 1.0f) {
        if (action) action();
        co_return;
    }
    StartCoroutine(YieldAniFinish(ani, std::move(aniName), std::move(action)));
}

CADENZO_COMPONENT(GameManager, "GameManager") {
    field("curLevelID", &GameManager::curLevelID);
    field("IsAuto", &GameManager::IsAuto);
    field("OpenGuide", &GameManager::OpenGuide);
    field("resVersion", &GameManager::resVersion);
}

}  // namespace game
