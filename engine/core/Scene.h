#pragma once
// A loaded scene: a name and the root game objects it owns.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    Scene(std::string name, int handle);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return isLoaded_; }
    /// Index in the build's scene list, -1 for scenes made at run time or loaded from bundles.
    int buildIndex() const { return buildIndex_; }
    void set_buildIndex(int index) { buildIndex_ = index; }
    /// Where the scene came from (a resource path or "bundle:name/scene"); empty for made ones.
    const std::string& path() const { return path_; }
    void set_path(std::string path) { path_ = std::move(path); }

    int rootCount() const { return static_cast<int>(roots_.size()); }
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    std::string name_;
    int handle_;
    bool isLoaded_ = true;
    int buildIndex_ = -1;
    std::string path_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend class Engine;
    friend class Instantiator;
    friend class Object;
};

}  // namespace engine
