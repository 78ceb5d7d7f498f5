#pragma once
// Scenes from files: the built-in scenes listed in the resources folder's "SceneList.json" and
// the scenes of loaded asset bundles, built by the scene manager through the source this installs,
// and loaded asynchronously over a few frames.
//
// SceneList.json: {"scenes": [{"name": "Main", "path": "scenes/Main"}, ...]} in build order; a path
// is a resource path without extension (the file is "scenes/Main.scene.json").
//
// An asynchronous load reads and parses the file on a worker thread from the call on, and at the
// second frame's pump after the call (waiting for the worker if it is not done, so headless runs
// take the same frames every time) builds the objects, inactive and outside every scene: progress
// 0.9. With `allowSceneActivation` the scene then replaces the current one (Single) or joins it
// (Additive) in the same pump: Awake and OnEnable run, sceneLoaded is emitted, progress is 1 and
// the completed callbacks run. Loads activate in the order they were started.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/scene/AsyncOperation.h"

namespace engine {

class SceneLoader {
public:
    /// Makes the scene manager build scenes from files. Call at start-up, and again after
    /// Engine::Reset (which drops the scene manager's source).
    static void Install();
    /// True when the scene manager's source is this one.
    static bool IsInstalled();

    /// Built-in scene names in build order (the scene list, read again when it changes).
    static std::vector<std::string> GetBuiltInScenes();

    /// Starts loading the named scene (built in, or in a loaded bundle). Returns nullptr and logs
    /// when no such scene can be loaded. Installs the file source if no source is installed.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
};

}  // namespace engine
