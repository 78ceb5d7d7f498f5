#pragma once
// Components with a field of every kind the scene files know, counters that show which hooks ran
// and how many instances live, and a fixture with a fresh engine and a temporary resources folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/reflect/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/TextAsset.h"
#include "engine/scene/SceneLoader.h"
#include "support/TempDir.h"

namespace scene_test {

/// Counts live instances of whatever holds it (copies included).
struct LiveCount {
    static inline int alive = 0;
    LiveCount() { ++alive; }
    LiveCount(const LiveCount&) { ++alive; }
    LiveCount& operator=(const LiveCount&) = default;
    ~LiveCount() { --alive; }
};

enum class Mode { Idle = 0, Walk = 1, Run = 5 };
enum class Raw : uint8_t { A, B, C };

class Probe : public engine::MonoBehaviour {
public:
    bool flag = false;
    int count = 0;
    int64_t big = 0;
    uint8_t small = 0;
    float speed = 0;
    double precise = 0;
    std::string label;
    engine::Vector2 size;
    engine::Vector3 offset;
    engine::Quaternion turn;
    engine::Color tint = engine::Color::white();
    Mode mode = Mode::Idle;
    Raw raw = Raw::A;
    std::vector<int> ints;
    std::vector<std::string> words;
    std::vector<engine::Vector3> points;
    std::vector<bool> switches;
    std::vector<Mode> modes;
    engine::Ref<engine::GameObject> other;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Probe> peer;
    engine::Ref<engine::MonoBehaviour> behaviour;
    std::vector<engine::Ref<engine::Transform>> route;
    engine::Ref<engine::GameObject> prefab;
    engine::Ref<engine::TextAsset> text;

    float volume() const { return volume_; }
    void set_volume(float v) {
        volume_ = v;
        ++volumeSets;
    }
    int volumeSets = 0;

    static inline int awakes = 0;
    static inline int enables = 0;
    static inline int updates = 0;
    static inline int destroys = 0;
    /// Names of the objects whose Probe woke, in order.
    static inline std::vector<std::string> awakeOrder;
    /// What `peer` pointed at when Awake ran (nullptr if empty): references are set before hooks.
    bool peerSetAtAwake = false;

    /// The scene each Probe was in when it woke, in order.
    static inline std::vector<std::string> awakeScenes;

    void Awake() override {
        ++awakes;
        awakeOrder.push_back(name());
        awakeScenes.push_back(gameObject()->scene() ? gameObject()->scene()->name() : "");
        peerSetAtAwake = static_cast<bool>(peer);
    }
    void OnEnable() override { ++enables; }
    void Update() override { ++updates; }
    void OnDestroy() override { ++destroys; }

private:
    float volume_ = 1.0f;
    LiveCount live_;
};

/// A second behaviour, for references that pick a component by type name.
class Marker : public engine::MonoBehaviour {
public:
    int id = 0;
    LiveCount live_;
};

/// A component that is not registered (writing it must fail).
class Unlisted : public engine::MonoBehaviour {};

void RegisterTestComponents(engine::ComponentRegistry& registry);

inline void ResetCounters() {
    Probe::awakes = Probe::enables = Probe::updates = Probe::destroys = 0;
    Probe::awakeOrder.clear();
    Probe::awakeScenes.clear();
}

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Resources::SetRoot(dir_.str());
        engine::SceneLoader::Install();
        engine::ComponentRegistry::AddRegistrations(&RegisterTestComponents);
        ResetCounters();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }

    /// Writes `text` to `relative` below the resources folder, making folders as needed.
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::path p = dir_.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string Path(const std::string& relative) const { return dir_.file(relative); }

    testing_support::TempDir dir_;
};

}  // namespace scene_test
