#pragma once
// The loaded scenes, the active one (where new objects go), the persistent scene for objects that
// survive scene changes, and scene loading by name through a scene source.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Signal.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

/// Where scenes come from by name: the build's scene list and loaded bundles (the scene file
/// system provides the real one).
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual bool CanLoad(const std::string& name) const = 0;
    /// Builds the scene's objects into `scene` (which is active while building). False with an
    /// error text when the scene cannot be built.
    virtual bool Build(const std::string& name, Scene* scene, std::string* error) = 0;
    /// The part of building that can fail (reading, parsing, making the objects inactive), done
    /// before the current scenes are unloaded, so a broken scene leaves them in place and the new
    /// scene's Awake never sees the old scene's objects. Build then only activates.
    virtual bool Prepare(const std::string& name, std::string* error) { return true; }
};

class SceneManager {
public:
    /// A new, empty, loaded scene (not active).
    static Scene* CreateScene(const std::string& name);
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    /// The scene that holds objects marked DontDestroyOnLoad (made on first use; not counted).
    static Scene* PersistentScene();
    /// Moves a root object and its children to `scene`, which may be one the manager does not list
    /// (the scene loader stages objects and keeps templates in such scenes). No hooks run. False
    /// when `go` is not a live root or `scene` is null.
    static bool MoveGameObjectToScene(GameObject* go, Scene* scene);

    /// Destroys the scene's objects now (OnDisable, OnDestroy), frees them at the end of the frame,
    /// and emits `sceneUnloaded`. The persistent scene cannot be unloaded.
    static bool UnloadScene(Scene* scene);

    static void SetSceneSource(std::shared_ptr<SceneSource> source);
    static SceneSource* sceneSource();
    /// True when a scene source can build `name`.
    static bool CanLoadScene(const std::string& name);
    /// Builds the named scene now. Single mode unloads every other scene first and makes it active.
    /// Returns nullptr (and logs) when it cannot be built.
    static Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);

    static Signal<Scene*, LoadSceneMode>& sceneLoaded();
    static Signal<Scene*>& sceneUnloaded();
    static Signal<Scene*, Scene*>& activeSceneChanged();

    /// Drops every scene (without hooks) and all listeners: a fresh engine for tests.
    static void ResetForTests();

private:
    /// Frees scenes unloaded during the frame, once their objects are gone.
    static void ReleaseUnloaded();
    friend class Engine;
};

}  // namespace engine
