#pragma once
// The progress of an asynchronous scene load. `progress` rises to 0.9 while the scene is read,
// parsed and built (its objects exist but are not in any scene yet); it stays there while
// `allowSceneActivation` is false; activation replaces the scene (or adds it) and brings progress
// to 1 with `isDone`. Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Scene;

namespace detail {
struct SceneLoadJob;
}

class AsyncOperation {
public:
    /// 0 to 1; 0.9 once loaded and waiting for activation.
    float progress() const { return progress_; }
    /// True once the scene is active (or the load has failed: see `error`).
    bool isDone() const { return isDone_; }
    /// When false, a loaded scene waits at 0.9; setting it true activates it at the next frame.
    bool allowSceneActivation = true;

    /// The scene's name as requested.
    const std::string& sceneName() const { return sceneName_; }
    /// The loaded scene once done, or nullptr (a failed load, or the scene was unloaded since).
    Scene* scene() const;
    /// Why the load failed; empty while loading and on success.
    const std::string& error() const { return error_; }

    /// Calls `callback` once the operation is done (at once when it already is).
    void OnCompleted(std::function<void(AsyncOperation*)> callback);

private:
    friend struct detail::SceneLoadJob;
    friend class SceneLoader;
    void Finish(Scene* scene, std::string error);

    float progress_ = 0.0f;
    bool isDone_ = false;
    std::string sceneName_;
    std::string error_;
    int sceneHandle_ = 0;
    std::vector<std::function<void(AsyncOperation*)>> completed_;
};

}  // namespace engine
