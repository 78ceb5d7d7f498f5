#pragma once
// The body both scene-file fuzz targets share: the bytes are loaded as a scene and as a template of
// a scratch resources folder, and each must be built or refused with one error naming the file,
// leaving no object behind. Headless.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneLoader.h"

namespace scene_fuzz {

/// A fresh engine with the scene loader, the console quiet.
inline void Initialize() {
    engine::Debug::SetConsoleEnabled(false);
    engine::Engine::Instance().Reset();
    engine::SceneLoader::Install();
}

/// Loads `bytes` as the scene "Fuzz.scene.<extension>" and as the template "Fuzz/T" (file
/// "T.template.<extension>" in a scratch folder, so it may refer to itself); traps on a broken promise.
inline void LoadSceneAndTemplate(const std::string& bytes, const std::string& extension) {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "cadenzo-fuzz-scene-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::filesystem::create_directories(pattern + "/Fuzz");
        return pattern;
    }();

    const std::string sceneFile = "Fuzz.scene." + extension;
    engine::Scene* scene = engine::SceneManager::CreateScene("Fuzz");
    const engine::SceneFileResult r = engine::SceneFile::LoadScene(bytes, sceneFile, scene);
    if (!r.success && (scene->rootCount() != 0 || r.error.rfind(sceneFile + ": ", 0) != 0)) __builtin_trap();
    engine::SceneManager::UnloadScene(scene);

    engine::Resources::SetRoot(folder);
    std::ofstream(folder + "/Fuzz/T.template." + extension, std::ios::binary | std::ios::trunc) << bytes;
    std::string error;
    if (!engine::Resources::Load<engine::GameObject>("Fuzz/T", &error) && error.empty()) __builtin_trap();
    Initialize();
}

}  // namespace scene_fuzz
