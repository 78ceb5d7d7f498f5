/*
 * Builds the small worlds of the gameplay tests: a temporary store and data folder, box-shaped
 * floors, walls and pickups, and a complete line with its tail templates. SetUp puts the static
 * state in order first and then creates the music and materials that MakeLine hands to the line. A
 * test lays out its pieces, calls MakeLine, and then steps frames, with RunUntil to wait for a
 * condition and Segments to read the tail.
 */
#include "GameplayFixture.h"

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerLocalData.h"
#include "game/events/EventManager.h"

namespace gameplay_test {

using engine::GameObject;
using engine::Vector3;

void GameplayTest::SetUp() {
    EngineTest::SetUp();
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.str()).ok);
    // Has to come before Configure, which works out its paths from this folder.
    engine::Application::SetPersistentDataPath(dir.str());
    game::GameConfig::Configure(game::GameConfig::settings());  // paths below the new data folder
    // Drops the record held from an earlier test, so that PullData reads from the store just
    // opened.
    game::PlayerLocalData::ResetForTests();
    game::PlayerLocalData::PullData();
    game::EventManager<game::DataEvent>::SetListeners({});
    game::EventManager<game::GameSceneEvent, bool>::SetListeners({});
    // The count is per channel: kMusicSeconds times 44100 samples at 44100 Hz lasts kMusicSeconds.
    music = engine::AudioClip::Create("Music", static_cast<uint64_t>(kMusicSeconds * 44100), 2, 44100);
    lineMaterial = std::make_shared<engine::Material>("Standard", "Line");
    tailMaterial = std::make_shared<engine::Material>("Standard", "Tail");
    tail2Material = std::make_shared<engine::Material>("Standard", "Tail2");
}

void GameplayTest::TearDown() {
    // Objects go first, while the store is still open and the record still loaded, in case a
    // component uses them as it is destroyed.
    EngineTest::TearDown();
    game::EventManager<game::DataEvent>::SetListeners({});
    game::EventManager<game::GameSceneEvent, bool>::SetListeners({});
    game::PlayerLocalData::ResetForTests();
    engine::PlayerPrefs::Close();
}

GameObject* GameplayTest::Box(const std::string& name, Vector3 position, Vector3 size, bool trigger) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_position(position);
    auto* box = go->AddComponent<engine::BoxCollider>();
    // The size goes into the collider and the transform's scale is left alone, so children are not
    // stretched.
    box->set_size(size);
    box->set_isTrigger(trigger);
    return go;
}

GameObject* GameplayTest::Floor(float z0, float z1, float width) {
    // The box is 1 high with its centre at -0.5, so the top lies at y = 0. From z0 = -2 to z1 = 50
    // the centre is 24 and the length 52.
    return Box("Floor", {0, -0.5f, (z0 + z1) / 2}, {width, 1, z1 - z0});
}

GameObject* GameplayTest::Wall(float z) {
    // Stands on the floor from y = 0 to 3. It is 1 thick, so the near face is at z - 0.5.
    GameObject* wall = Box("Wall", {0, 1.5f, z}, {4, 3, 1});
    wall->set_tag("Wall");
    return wall;
}

GameObject* GameplayTest::Destination(float z) {
    GameObject* finish = Box("Destination", {0, 1.5f, z}, {4, 3, 1});
    finish->set_tag("Destination");
    return finish;
}

GameObject* GameplayTest::Pickup(const std::string& name, Vector3 position) {
    GameObject* item = Box(name, position, Vector3::one(), true);
    GameObject* visible = GameObject::Create("Visible", item->transform());
    visible->AddComponent<engine::MeshRenderer>();
    GameObject* effect = GameObject::Create("Effect", item->transform());
    // Switched off before the particle system is added, so the effect does not start until
    // something activates the object.
    effect->SetActive(false);
    effect->AddComponent<engine::ParticleSystem>();
    return item;
}

GameObject* GameplayTest::Template(const std::string& name) {
    if (!templates) {
        GameObject* holder = GameObject::Create("Templates");
        // Under an inactive parent a template is inactive in the scene while its own flag stays
        // on, so a copy placed elsewhere is active at once.
        holder->SetActive(false);
        templates = holder;
    }
    return GameObject::Create(name, templates->transform());
}

LineController* GameplayTest::MakeLine(Vector3 position, const std::function<void(LineController&)>& configure) {
    rootTail = GameObject::Create("rootTail");
    auto makeTemplate = [this](const char* name, const std::shared_ptr<engine::Material>& material) {
        GameObject* t = Template(name);
        t->transform()->set_localScale({1, 1, 0});
        t->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(material);
        return t;
    };
    tailTemplate = makeTemplate("TailTemplate", tailMaterial);
    tail2Template = makeTemplate("Tail2Template", tail2Material);

    GameObject* go = GameObject::Create("Line");
    // Stays inactive while it is put together, so the controller wakes only at the SetActive(true)
    // below, with its components and settings in place.
    go->SetActive(false);
    go->transform()->set_position(position);
    auto* box = go->AddComponent<engine::BoxCollider>();
    engine::PhysicMaterial slippery;
    slippery.dynamicFriction = slippery.staticFriction = 0.0f;
    // Minimum takes the lower of the two frictions, so contact with a floor of 0.6 gives 0, where
    // an average would give 0.3.
    slippery.frictionCombine = engine::PhysicMaterialCombine::Minimum;
    box->set_material(slippery);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->set_isKinematic(true);
    body->set_freezeRotation(true);
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(lineMaterial);
    line = go->AddComponent<LineController>();
    line->mainObjects.Tail = tailTemplate;
    line->mainObjects.Tail2 = tail2Template;
    line->mainObjects.audioClip = music.get();
    // Runs after the defaults, so it can replace them, and before the controller wakes.
    if (configure) configure(*line);
    go->SetActive(true);
    return line;
}

bool GameplayTest::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // Tested before each frame, so a condition that already holds costs no frame. The check
        // after the loop covers the last frame.
        if (done()) return true;
        Frame();
    }
    return done();
}

std::vector<GameObject*> GameplayTest::Segments() const {
    std::vector<GameObject*> out;
    if (!rootTail) return out;
    for (int i = 0; i < rootTail->transform()->childCount(); ++i) {
        GameObject* child = rootTail->transform()->GetChild(i)->gameObject();
        // A destroyed child can stay attached until the frame ends, so it is left out here.
        if (!child->IsDestroyed()) out.push_back(child);
    }
    return out;
}

}  // namespace gameplay_test
