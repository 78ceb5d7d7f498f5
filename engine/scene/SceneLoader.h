#pragma once
// Scenes from files: the built-in scenes listed in the resources folder's "SceneList.json" and
// the scenes of loaded asset bundles, built by the scene manager through the source this installs,
// and loaded asynchronously over a few frames.
//
// SceneList.json: {"scenes": [{"name": "Main", "path": "scenes/Main"}, ...]} in build order; a path
// is a resource path without extension (the file is "scenes/Main.scene.json").
//
// An asynchronous load reads and parses the file (JSON or cooked) on a worker thread from the call
// on; only the objects are built on the main thread, inactive and outside every scene: progress 0.9.
// By default that happens at the second frame's pump after the call, waiting for the worker if it
// is not done, so headless runs and tests take the same frames every time (progress 0.5 after the
// first frame). With SetOverlapFrames(true) (windowed runs) frames go on while the worker works,
// progress follows it (0.1 reading, 0.4 parsing, 0.8 parsed), and the objects are built at the
// first frame's pump after the call that finds the worker done. With `allowSceneActivation` the scene then replaces the
// current one (Single) or joins it (Additive) in the same pump: Awake and OnEnable run, sceneLoaded is emitted,
// progress is 1 and the completed callbacks run. Loads activate in the order they were started.

#include <functional>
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

    /// Whether frames go on while a load's worker reads and parses (true), or a load always takes
    /// the same frames, waiting for its worker at the second (false, the default).
    static void SetOverlapFrames(bool overlap);
    static bool overlapFrames();

    /// Built-in scene names in build order (the scene list, read again when it changes).
    static std::vector<std::string> GetBuiltInScenes();

    /// Starts loading the named scene (built in, or in a loaded bundle). Returns nullptr and logs
    /// when no such scene can be loaded. Installs the file source if no source is installed.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
};

namespace detail {
/// Points in a load's worker, for tests that hold the worker at one of them.
enum class WorkerStep { BeforeRead, BeforeParse };
/// Called on the worker at each step of the loads started from now on (empty: none). Tests only.
void SetSceneLoadWorkerGate(std::function<void(WorkerStep)> gate);
}  // namespace detail

}  // namespace engine
