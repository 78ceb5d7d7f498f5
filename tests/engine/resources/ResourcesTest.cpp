// The resources folder: templates and assets by path, the template store, asset kinds added by
// other modules, the built-in scene list.

#include <gtest/gtest.h>

#include "../scene/SceneTestSupport.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"
#include "engine/resources/AssetKinds.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneFile.h"

namespace scene_test {
namespace {

using namespace engine;

/// An asset kind from "another module".
class Blob final : public Object {
public:
    // The size kept is the byte count the loader below passes in, so a test can tell that the
    // file's own bytes reached it: "12345" gives 5.
    explicit Blob(std::string n, size_t size) : Object(std::move(n)), size(size) {}
    size_t size;
};

// Has one plain reference and one list of references, so a scene file can exercise both ways a
// field may name an asset of a kind registered from outside.
class Holder : public MonoBehaviour {
public:
    Ref<Blob> blob;
    std::vector<Ref<Blob>> blobs;
};

CADENZO_COMPONENT(Holder, "Holder") {
    field("blob", &Holder::blob);
    field("blobs", &Holder::blobs);
}

// A plain function, because AddRegistrations takes its address. Until it has run, a scene that
// names "Holder" has no such component type to build.
void RegisterHolder(ComponentRegistry& registry) { CADENZO_REGISTER_COMPONENT(registry, Holder); }

class ResourcesTest : public SceneFixture {
protected:
    // The base fixture is set up first. The asset loader captures nothing, so it holds no pointer
    // to this fixture, unlike the error listener, which captures `this` and has to be removed
    // again in TearDown.
    void SetUp() override {
        SceneFixture::SetUp();
        ComponentRegistry::AddRegistrations(&RegisterHolder);
        AssetKinds::Register<Blob>("Blob", {".blob"},
                                   [](const AssetData& d, std::string* error) -> std::unique_ptr<Blob> {
                                       // The content "bad" is the agreed failure. The text set
                                       // here comes back to the caller with the file's path in
                                       // front: "Data/Bad.blob: not a blob".
                                       if (d.bytes == "bad") {
                                           *error = "not a blob";
                                           return nullptr;
                                       }
                                       return std::make_unique<Blob>(d.path, d.bytes.size());
                                   });
        errorListener_ = Debug::AddListener([this](bool isError, std::string_view m) {
            // The message arrives as a string_view, which does not own its text, so it is copied
            // into a string before the call returns. Messages that are not errors are dropped.
            if (isError) errors_.emplace_back(m);
        });
    }
    void TearDown() override {
        // Removed before the base teardown and before errors_ is destroyed, since the listener
        // writes to errors_ through `this`.
        Debug::RemoveListener(errorListener_);
        SceneFixture::TearDown();
    }
    int errorListener_ = 0;
    std::vector<std::string> errors_;
};

TEST_F(ResourcesTest, AssetsLoadOnceByPathWithoutExtension) {
    Write("Texts/Intro.txt", "Once upon a time");
    Write("Data/Level.json", "{\"n\": 1}");
    auto intro = Resources::Load<TextAsset>("Texts/Intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text(), "Once upon a time");
    EXPECT_EQ(intro->name(), "Intro");
    // Comparing two shared_ptrs compares addresses, so this shows that the second load returns the
    // same object and not an equal copy.
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Intro"), intro);
    EXPECT_EQ(Resources::Load<TextAsset>("Data/Level")->text(), "{\"n\": 1}");
    EXPECT_EQ(Resources::GetPath(intro.get()), "Texts/Intro");

    std::string error;
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Outro", &error), nullptr);
    EXPECT_NE(error.find("there is no TextAsset 'Texts/Outro'"), std::string::npos) << error;
    // In turn: a step to the parent, an absolute path, an empty segment, a "." segment and an
    // empty path. They are refused for their form, with another message than a well-formed path
    // that names nothing.
    for (const char* bad : {"../Texts/Intro", "/etc/passwd", "Texts//Intro", "Texts/./Intro", ""}) {
        EXPECT_EQ(Resources::Load<TextAsset>(bad, &error), nullptr) << bad;
        EXPECT_NE(error.find("is not a valid resource path"), std::string::npos) << error;
    }
    EXPECT_TRUE(errors_.empty());  // a missing resource is an answer, not a logged fault
}

TEST_F(ResourcesTest, TemplatesStayOutOfEveryScene) {
    Write("UIPanel/TipsPanel.template.json", R"({"objects": [{"name": "TipsPanel", "tag": "Tips",
        "components": [{"type": "Probe"}], "children": [{"name": "Text", "components": [{"type": "Probe"}]}]}]})");
    // A template comes back as a raw pointer, where a text asset comes back as a shared_ptr. The
    // test therefore holds no share in it and does not destroy it.
    GameObject* tmpl = Resources::Load<GameObject>("UIPanel/TipsPanel");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(Resources::Load<GameObject>("UIPanel/TipsPanel"), tmpl);
    // Asking for a component type loads the same template and returns that component from its root
    // object.
    EXPECT_EQ(Resources::Load<Probe>("UIPanel/TipsPanel"), tmpl->GetComponent<Probe>());
    // The template's own active flag stays on although it is inactive in the hierarchy. That is
    // why the copy made below becomes active with no further call.
    EXPECT_TRUE(tmpl->activeSelf());
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_EQ(GameObject::Find("TipsPanel"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Tips"), nullptr);
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        for (GameObject* root : SceneManager::GetSceneAt(i)->GetRootGameObjects()) EXPECT_NE(root, tmpl);
    Engine::Instance().RunFrames(3);
    EXPECT_EQ(Probe::awakes, 0);
    EXPECT_EQ(Probe::updates, 0);

    Scene* scene = SceneManager::CreateScene("Main");
    // Made active before Instantiate, because the copy lands in the active scene.
    SceneManager::SetActiveScene(scene);
    GameObject* copy = Instantiate(tmpl);
    EXPECT_EQ(copy->scene(), scene);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->tag(), "Tips");
    // Two, because the template has one Probe on its root and one on the child "Text". Both wake
    // inside Instantiate, before a frame has run; their first update needs the Step that follows.
    EXPECT_EQ(Probe::awakes, 2);
    Engine::Instance().Step(1.0f / 60);
    EXPECT_EQ(Probe::updates, 2);  // the copy's two, never the template's
    EXPECT_EQ(GameObject::FindWithTag("Tips"), copy);
}

TEST_F(ResourcesTest, ChangingTheRootUnloadsWhatCameFromTheOldOne) {
    Write("Texts/A.txt", "a");
    Ref<TextAsset> a(Resources::Load<TextAsset>("Texts/A"));
    // Stops here if the Ref is empty from the start, since the check for an emptied Ref after
    // SetRoot would then prove nothing.
    ASSERT_TRUE(a);
    testing_support::TempDir other;
    Resources::SetRoot(other.str());
    EXPECT_EQ(Resources::root(), other.str());
    EXPECT_FALSE(a);
    // The new folder has no such file, so a null result also shows that the asset loaded from the
    // old folder is not handed out again.
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/A"), nullptr);
}

TEST_F(ResourcesTest, AKindRegisteredByAnotherModuleLoadsByPathAndByReference) {
    Write("Data/Shape.blob", "12345");
    Write("Data/Bad.blob", "bad");
    auto blob = Resources::Load<Blob>("Data/Shape");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->size, 5u);

    std::string error;
    EXPECT_EQ(Resources::Load<Blob>("Data/Bad", &error), nullptr);
    EXPECT_EQ(error, "Data/Bad.blob: not a blob");
    ASSERT_EQ(errors_.size(), 1u);  // a file that exists but fails is logged

    Scene* scene = SceneManager::CreateScene("S");
    // Both fields name the path loaded above. They must resolve to that same Blob, so the checks
    // compare pointers and not sizes. The null in the list is an accepted entry.
    SceneFileResult r = SceneFile::LoadScene(R"({"objects": [{"name": "H", "components": [{"type": "Holder",
        "fields": {"blob": {"asset": "Data/Shape"}, "blobs": [{"asset": "Data/Shape"}, null]}}]}]})",
                                             "S.scene.json", scene);
    ASSERT_TRUE(r.success) << r.error;
    auto* h = scene->GetRootGameObjects()[0]->GetComponent<Holder>();
    EXPECT_EQ(h->blob.get(), blob.get());
    EXPECT_EQ(h->blobs[0].get(), blob.get());

    // A failed reference fails the scene load. The message chains the scene file, the JSON pointer
    // to the value, the asset's kind and path, and then the loader's own error.
    r = SceneFile::LoadScene(
        R"({"objects": [{"components": [{"type": "Holder", "fields": {"blob": {"asset": "Data/Bad"}}}]}]})",
        "T.scene.json", scene);
    EXPECT_NE(r.error.find("T.scene.json: /objects/0/components/0/fields/blob/asset: Blob 'Data/Bad' cannot be loaded: "
                           "Data/Bad.blob: not a blob"),
              std::string::npos)
        << r.error;
}

TEST_F(ResourcesTest, UnusedAssetsAreFreedAndUsedOnesKept) {
    Write("Texts/Kept.txt", "k");
    Write("Texts/Loose.txt", "l");
    Ref<TextAsset> kept(Resources::Load<TextAsset>("Texts/Kept"));
    // The temporary shared_ptr ends with this statement, which leaves a bare pointer that keeps
    // nothing in use. It may be compared with null but must not be followed after the unload.
    TextAsset* loose = Resources::Load<TextAsset>("Texts/Loose").get();  // not a holder
    ASSERT_NE(loose, nullptr);
    // The return value counts the assets freed: Loose is one, while Kept survives because a Ref
    // points at it. The second call finds nothing more to free and returns 0.
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Resources::GetPath(kept.get()), "Texts/Kept");
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 0);
    // Loaded again on demand.
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Loose")->text(), "l");
}

TEST_F(ResourcesTest, ASharedAssetIsInUseAndOutlivesTheFolderItCameFrom) {
    Write("Texts/Held.txt", "h");
    std::shared_ptr<TextAsset> held = Resources::Load<TextAsset>("Texts/Held");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/Held"), held) << "one asset, shared";
    Ref<TextAsset> ref(held);
    EXPECT_EQ(SharedFrom(ref), held) << "a Ref gives a share in the same asset";
    ref.reset();
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 0) << "no Ref points at it, but it is held";
    EXPECT_EQ(Resources::GetPath(held.get()), "Texts/Held");

    // A new root unloads the old one's assets: Refs read empty, the holder keeps the object.
    ref = held;
    // A weak_ptr adds no share, so it can report when the memory really goes without delaying that
    // moment.
    std::weak_ptr<TextAsset> watch = held;
    testing_support::TempDir other;
    Resources::SetRoot(other.str());
    EXPECT_FALSE(ref);
    // Unloading marks the object destroyed, which is what empties the Refs, but its memory and
    // text stay readable as long as `held` has a share.
    EXPECT_TRUE(held->IsDestroyed());
    EXPECT_EQ(held->text(), "h");
    held.reset();
    // Expires only if the resource system has given up its own share as well; a share left behind
    // in the old root's store would keep it alive.
    EXPECT_TRUE(watch.expired());
}

TEST_F(ResourcesTest, BuiltInScenesComeFromTheSceneList) {
    Write("SceneList.json",
          R"({"scenes": [{"name": "Main", "path": "scenes/Main"}, {"name": "Minuet", "path": "levels/Minuet"}]})");
    Write("scenes/Main.scene.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Probe"}]}]})");
    Write("levels/Minuet.scene.json", R"({"objects": [{"name": "Line"}]})");
    // The order of the list matters: it sets each scene's build index, so Main has 0 and Minuet
    // has 1.
    EXPECT_EQ(SceneLoader::GetBuiltInScenes(), (std::vector<std::string>{"Main", "Minuet"}));
    EXPECT_TRUE(SceneManager::CanLoadScene("Main"));
    EXPECT_TRUE(SceneManager::CanLoadScene("levels/Minuet"));
    EXPECT_FALSE(SceneManager::CanLoadScene("Sky"));

    Scene* main = SceneManager::LoadScene("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene(), main);
    EXPECT_EQ(main->buildIndex(), 0);
    EXPECT_EQ(main->path(), "scenes/Main");
    EXPECT_EQ(Probe::awakes, 1);
    // The default mode replaces the loaded scene, so the count stays at 1 and Main's Probe is
    // destroyed. `main` must not be used from here on.
    Scene* minuet = SceneManager::LoadScene("Minuet");
    ASSERT_NE(minuet, nullptr);
    EXPECT_EQ(minuet->buildIndex(), 1);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_NE(GameObject::Find("Line"), nullptr);
    EXPECT_EQ(Probe::destroys, 1);

    // A broken scene fails the load and leaves the current scene as it was.
    Write("scenes/Main.scene.json", R"({"objects": [{"components": [{"type": "Nope"}]}]})");
    // Additive, so a successful load would have kept Minuet too. The file is overwritten after its
    // first load, so the failure also shows that its text is read again.
    EXPECT_EQ(SceneManager::LoadScene("Main", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene(), minuet);
    ASSERT_FALSE(errors_.empty());
    EXPECT_NE(
        errors_.back().find("scenes/Main.scene.json: /objects/0/components/0/type: unknown component type 'Nope'"),
        std::string::npos)
        << errors_.back();

    // The list is read again when it changes.
    Write("SceneList.json", R"({"scenes": [{"name": "Minuet", "path": "levels/Minuet"}]})");
    // The time is pushed five seconds ahead so that the change shows even where two quick writes
    // get the same timestamp.
    std::filesystem::last_write_time(Path("SceneList.json"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_FALSE(SceneManager::CanLoadScene("Main"));
}

TEST(ComponentRegistryTest, ARegistrationIsIdempotentAndANameBelongsToOneType) {
    ComponentRegistry& registry = ComponentRegistry::Instance();
    ComponentRegistry::AddRegistrations(&RegisterTestComponents);
    const ComponentType* probe = registry.Find("Probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(registry.Find(std::type_index(typeid(Probe))), probe);
    // Taken after the first registration and compared with itself, not with a fixed number,
    // because the registry is one shared instance and other tests add types to it.
    size_t count = registry.types().size();
    ComponentRegistry::AddRegistrations(&RegisterTestComponents);
    RegisterTestComponents(registry);  // the same types again: nothing changes
    EXPECT_EQ(registry.types().size(), count);
    // This number has to follow the fields registered for Probe: adding or removing one there
    // means changing it here.
    EXPECT_EQ(probe->fields.size(), 26u);
    ASSERT_NE(probe->FindField("route"), nullptr);
    EXPECT_EQ(probe->FindField("route")->type->name, "List<Ref<Transform>>");

    std::vector<std::string> errors;
    int id = Debug::AddListener([&](bool isError, std::string_view m) {
        if (isError) errors.emplace_back(m);
    });
    // The refusal has to be complete. The name stays with Probe, and Unlisted is not reachable by
    // its type either, so no half-made entry remains.
    registry.Add<Unlisted>("Probe", nullptr);  // a name taken by another type
    // The listener refers to the local `errors`, so it has to go before that vector does.
    Debug::RemoveListener(id);
    EXPECT_EQ(registry.Find("Probe"), probe);
    EXPECT_EQ(registry.Find(std::type_index(typeid(Unlisted))), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Probe' is empty or already taken"), std::string::npos);
}

}  // namespace
}  // namespace scene_test
