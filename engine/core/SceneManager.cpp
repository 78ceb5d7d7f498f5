/*
 * Keeps the process-wide record of loaded, persistent and just-unloaded scenes and runs the steps
 * that change it. Loading asks the scene source whether it knows the name, lets it prepare,
 * unloads the old scenes in Single mode, then creates a scene and has the source build into it.
 * Unloading destroys the root objects, takes the scene off the list and tells listeners, but the
 * scene object must outlive its game objects. During a frame it is therefore parked until
 * ReleaseUnloaded.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/detail/CodeWarmth.h"

namespace engine {
namespace {

// The unique_ptrs own the scenes; `active` only points at one of them and is null when none has
// been chosen.
struct SceneState {
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene> persistent;
    std::vector<std::unique_ptr<Scene>> unloaded;  // freed after their objects at the end of the frame
    Scene* active = nullptr;
    int nextHandle = 1;
    std::shared_ptr<SceneSource> source;
    Signal<Scene*, LoadSceneMode> loaded;
    Signal<Scene*> unloadedSignal;
    Signal<Scene*, Scene*> activeChanged;
};

// Built on first call, so code running during static initialisation can already use it.
SceneState& state() {
    static SceneState s;
    return s;
}

}  // namespace

Scene::Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}

Scene::~Scene() {
    // Children before parents is handled by each GameObject; roots go in reverse creation order.
    while (!roots_.empty()) roots_.pop_back();
}

// Returns a separate list, so UnloadScene can destroy roots while walking it. Roots destroyed but
// not yet freed are left out, though rootCount() still counts them.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        if (!r->IsDestroyed()) out.push_back(r.get());
    return out;
}

Scene* SceneManager::CreateScene(const std::string& name) {
    auto& s = state();
    // Handles count up from 1 and are not reused after an unload; the persistent scene has -1.
    s.scenes.push_back(std::make_unique<Scene>(name, s.nextHandle++));
    Scene* scene = s.scenes.back().get();
    if (!s.active) s.active = scene;
    return scene;
}

Scene* SceneManager::GetActiveScene() {
    auto& s = state();
    if (!s.active) {
        if (!s.scenes.empty()) {
            s.active = s.scenes.front().get();
        } else {
            // No assignment is needed here: CreateScene activates the new scene because `active`
            // is null.
            CreateScene("Untitled");
        }
    }
    return s.active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    auto& s = state();
    if (!scene || !scene->isLoaded() || scene == s.persistent.get()) return false;
    // Choosing the scene that is already active succeeds without a signal.
    if (scene == s.active) return true;
    Scene* old = s.active;
    s.active = scene;
    s.activeChanged.Emit(old, scene);
    return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& sc : state().scenes)
        if (sc->name() == name) return sc.get();
    return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(state().scenes.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& v = state().scenes;
    return index >= 0 && index < static_cast<int>(v.size()) ? v[index].get() : nullptr;
}

Scene* SceneManager::PersistentScene() {
    auto& s = state();
    if (!s.persistent) s.persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    return s.persistent.get();
}

bool SceneManager::MoveGameObjectToScene(GameObject* go, Scene* scene) {
    if (!go || go->IsDestroyed() || !scene || go->transform()->parent()) return false;
    if (go->scene_ == scene) return true;
    std::unique_ptr<GameObject> owned = go->transform()->DetachFromOwner();
    if (!owned) return false;
    // Every object stores its own scene pointer, so the whole tree is updated, not just the root.
    go->VisitHierarchy([scene](GameObject* g) {
        g->scene_ = scene;
        return true;
    });
    scene->roots_.push_back(std::move(owned));
    return true;
}

bool SceneManager::UnloadScene(Scene* scene) {
    auto& s = state();
    // Only listed scenes match, so null, the persistent scene and a scene already unloaded all
    // give false.
    auto it = std::find_if(s.scenes.begin(), s.scenes.end(), [scene](auto& p) { return p.get() == scene; });
    if (it == s.scenes.end()) return false;
    for (GameObject* root : scene->GetRootGameObjects()) Object::Destroy(root);
    scene->isLoaded_ = false;
    // Ownership is taken before the erase so that `scene` stays valid for the listeners below.
    std::unique_ptr<Scene> owned = std::move(*it);
    s.scenes.erase(it);
    if (s.active == scene) {
        s.active = s.scenes.empty() ? nullptr : s.scenes.front().get();
        // Unloading the last scene leaves `active` null and emits no change.
        if (s.active) s.activeChanged.Emit(scene, s.active);
    }
    s.unloadedSignal.Emit(scene);
    // The objects are freed with the frame's destruction step; the scene object only after them.
    if (!Engine::Instance().inFrame()) {
        Engine::Instance().FlushDestroyed();
        owned.reset();
    } else {
        s.unloaded.push_back(std::move(owned));
    }
    return true;
}

void SceneManager::SetSceneSource(std::shared_ptr<SceneSource> source) { state().source = std::move(source); }
SceneSource* SceneManager::sceneSource() { return state().source.get(); }

bool SceneManager::CanLoadScene(const std::string& name) { return state().source && state().source->CanLoad(name); }

Scene* SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto& s = state();
    if (!CanLoadScene(name)) {
        Debug::LogError("Scene '" + name +
                        "' couldn't be loaded because it has not been added to the build or no "
                        "loaded bundle holds it");
        return nullptr;
    }
    std::string error;
    // Runs before anything is unloaded, so a failure here leaves the current scenes untouched.
    if (!s.source->Prepare(name, &error)) {
        Debug::LogError("Scene '" + name + "' failed to load: " + error);
        return nullptr;
    }
    Scene* previous = s.active;
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        // UnloadScene erases from `scenes`, so the loop below needs its own list.
        for (auto& sc : s.scenes) old.push_back(sc.get());
        for (Scene* sc : old) UnloadScene(sc);
    }
    Scene* scene = CreateScene(name);
    s.active = scene;  // objects built now land in the new scene
    const auto buildStart = std::chrono::steady_clock::now();
    if (!s.source->Build(name, scene, &error)) {
        Debug::LogError("Scene '" + name + "' failed to load: " + error);
        // Set before UnloadScene, which then doesn't see the failed scene as active and emits no
        // active-scene change.
        s.active = mode == LoadSceneMode::Additive && previous ? previous : nullptr;
        UnloadScene(scene);
        return nullptr;
    }
    // An additive load only borrows the active role while building; with no previous scene, the
    // new one keeps it.
    if (mode == LoadSceneMode::Additive && previous && previous != scene) s.active = previous;
    if (mode == LoadSceneMode::Single) s.activeChanged.Emit(previous, scene);
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count() >=
        detail::kLargeLoadSeconds)
        detail::ReadProgramCode();
    // Emitted last, so listeners find the scene built and the active scene settled.
    s.loaded.Emit(scene, mode);
    return scene;
}

Signal<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() { return state().loaded; }
Signal<Scene*>& SceneManager::sceneUnloaded() { return state().unloadedSignal; }
Signal<Scene*, Scene*>& SceneManager::activeSceneChanged() { return state().activeChanged; }

void SceneManager::ReleaseUnloaded() { state().unloaded.clear(); }

// `nextHandle` is not reset, so handles given out earlier don't come back.
void SceneManager::ResetForTests() {
    auto& s = state();
    s.scenes.clear();
    s.persistent.reset();
    s.unloaded.clear();
    s.active = nullptr;
    s.source.reset();
    // Listeners stay: buses and systems that subscribed once per process keep working.
}

}  // namespace engine
