// Asset bundles: packed from a folder, loaded from bytes, their scenes loadable while loaded,
// unloading with and without what was loaded from them, and bad data refused cleanly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../scene/SceneTestSupport.h"
#include "engine/core/Debug.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetBundleWriter.h"

namespace scene_test {
namespace {

using namespace engine;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AssetBundleTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Debug::SetConsoleEnabled(false);
        // In the resources folder: a template the bundle's scene refers to.
        Write("Prefabs/Tail.template.json", R"({"objects": [{"name": "Tail"}]})");
        // The bundle's folder, outside the resources folder.
        WriteSource("scenes/Minuet.scene.json", R"({"objects": [{"name": "Line", "components": [{"type": "Probe", "fields": {
            "text": {"asset": "Texts/Lyrics"}, "prefab": {"template": "Prefabs/Tail"}, "other": {"template": "Prefabs/Block"}}}]}]})");
        WriteSource("Texts/Lyrics.txt", "la la");
        WriteSource("Prefabs/Block.template.json", R"({"objects": [{"name": "Block", "components": [{"type": "Marker"}]}]})");
        AssetBundleWriteResult w = AssetBundleWriter::Write("minuet", source_.str(), out_.file("minuet"));
        ASSERT_TRUE(w.success) << w.error;
        EXPECT_EQ(w.files, 3);
        bytes_ = readAll(out_.file("minuet"));
    }
    void TearDown() override {
        SceneFixture::TearDown();
        Debug::SetConsoleEnabled(true);
    }

    void WriteSource(const std::string& relative, const std::string& text) const {
        std::filesystem::path p = source_.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    testing_support::TempDir source_;
    testing_support::TempDir out_;
    std::string bytes_;
};

TEST_F(AssetBundleTest, AScenePackedFromAFolderLoadsFromBytesWhileTheBundleIsLoaded) {
    EXPECT_FALSE(SceneManager::CanLoadScene("Minuet"));
    AssetBundle* bundle = AssetBundle::LoadFromMemory(bytes_);
    ASSERT_NE(bundle, nullptr);
    Ref<AssetBundle> ref(bundle);
    EXPECT_EQ(bundle->name(), "minuet");
    EXPECT_EQ(bundle->GetAllScenePaths(), (std::vector<std::string>{"scenes/Minuet.scene.json"}));
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Prefabs/Block.template.json", "Texts/Lyrics.txt"}));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{bundle});
    EXPECT_TRUE(SceneManager::CanLoadScene("Minuet"));

    Scene* scene = SceneManager::LoadScene("Minuet");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->path(), "bundle:minuet/scenes/Minuet.scene.json");
    EXPECT_EQ(scene->buildIndex(), -1);
    auto* line = GameObject::Find("Line")->GetComponent<Probe>();
    // Assets and templates the bundle holds come from it; the rest from the resources folder.
    EXPECT_EQ(line->text.get(), bundle->LoadAsset<TextAsset>("Texts/Lyrics").get());
    EXPECT_EQ(line->text->text(), "la la");
    EXPECT_EQ(line->other.get(), bundle->LoadAsset<GameObject>("Prefabs/Block"));
    EXPECT_EQ(bundle->LoadAsset<Marker>("Prefabs/Block.template.json"), line->other->GetComponent<Marker>());
    EXPECT_EQ(line->prefab.get(), Resources::Load<GameObject>("Prefabs/Tail"));
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/Lyrics.txt").get(), line->text.get());
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/None"), nullptr);

    bundle->Unload(false);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(SceneManager::CanLoadScene("Minuet"));
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    // Kept: what was loaded stays usable, and the built scene is untouched.
    ASSERT_TRUE(line->text);
    EXPECT_EQ(line->text->text(), "la la");
    EXPECT_TRUE(line->other);
    EXPECT_EQ(Resources::GetPath(line->text.get()), "");  // no longer loadable by path
    Engine::Instance().Step(1.0f / 60);
    EXPECT_NE(GameObject::Find("Line"), nullptr);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 0);  // the scene still refers to it
}

TEST_F(AssetBundleTest, UnloadingEverythingEmptiesTheReferencesToItsAssets) {
    AssetBundle* bundle = AssetBundle::LoadFromMemory(bytes_);
    ASSERT_NE(bundle, nullptr);
    Ref<TextAsset> lyrics(bundle->LoadAsset<TextAsset>("Texts/Lyrics"));
    Ref<GameObject> block(bundle->LoadAsset<GameObject>("Prefabs/Block"));
    ASSERT_TRUE(lyrics);
    ASSERT_TRUE(block);
    bundle->Unload(true);
    EXPECT_FALSE(lyrics);
    EXPECT_FALSE(block);
    Engine::Instance().Step(1.0f / 60);
    EXPECT_EQ(LiveCount::alive, 0);
    // The name is free again.
    AssetBundle* again = AssetBundle::LoadFromMemory(bytes_);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->LoadAsset<TextAsset>("Texts/Lyrics")->text(), "la la");
}

TEST_F(AssetBundleTest, TwoBundlesOfOneNameCannotBeLoadedTogether) {
    AssetBundle* first = AssetBundle::LoadFromMemory(bytes_);
    ASSERT_NE(first, nullptr);
    std::string error;
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes_, &error), nullptr);
    EXPECT_NE(error.find("The AssetBundle 'minuet' can't be loaded because another AssetBundle with the same name is "
                         "already loaded."),
              std::string::npos)
        << error;
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    EXPECT_EQ(AssetBundle::LoadFromFile(out_.file("minuet"), &error), nullptr);
    first->Unload(false);
    EXPECT_NE(AssetBundle::LoadFromFile(out_.file("minuet"), &error), nullptr) << error;
}

TEST_F(AssetBundleTest, DataThatIsNotABundleIsRefusedCleanly) {
    // A zip without a manifest, and one whose manifest names nothing.
    testing_support::TempDir plain;
    std::ofstream(plain.file("a.txt")) << "a";
    ASSERT_TRUE(AssetBundleWriter::Write("x", plain.str(), out_.file("x")).success);
    std::string valid = readAll(out_.file("x"));
    std::string noManifest = valid;
    for (size_t at = noManifest.find(AssetBundle::kManifestName); at != std::string::npos;
         at = noManifest.find(AssetBundle::kManifestName, at + 1))
        noManifest[at] = 'B';  // renames the entry in both directories
    std::string flipped = bytes_;
    flipped[flipped.size() / 2] ^= 0x5A;  // damages compressed data or a header

    struct Case {
        const char* label;
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", "", "the data is not a bundle"},
        {"text", "definitely not a zip archive", "the data is not a bundle"},
        {"truncated", bytes_.substr(0, bytes_.size() / 2), "the data is not a bundle"},
        {"no manifest", noManifest, "no AssetBundleManifest.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // Damage in the middle is found at once or when the damaged entry is read; never a crash.
    std::string error;
    if (AssetBundle* b = AssetBundle::LoadFromMemory(flipped, &error)) {
        for (const auto& name : b->GetAllAssetNames()) b->LoadAsset<TextAsset>(name);
        if (SceneManager::CanLoadScene("Minuet")) SceneManager::LoadScene("Minuet");
        b->Unload(true);
    }
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(AssetBundle::LoadFromFile(out_.file("absent"), &error), nullptr);
    EXPECT_NE(error.find("the file cannot be read"), std::string::npos) << error;
}

TEST_F(AssetBundleTest, APathInABundleCannotReachOutsideIt) {
    WriteSource("scenes/Sneaky.scene.json", R"({"objects": [{"components": [{"type": "Probe", "fields": {
        "text": {"asset": "../../etc/hostname"}}}]}]})");
    ASSERT_TRUE(AssetBundleWriter::Write("sneaky", source_.str(), out_.file("sneaky")).success);
    ASSERT_NE(AssetBundle::LoadFromFile(out_.file("sneaky")), nullptr);
    EXPECT_EQ(SceneManager::LoadScene("Sneaky"), nullptr);
}

TEST_F(AssetBundleTest, TheBundlerToolPacksAFolder) {
    const std::string tool = std::string(CADENZO_BUILD_DIR) + "/tools/bundler";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not built";
    const std::string out = out_.file("bundled");
    const std::string cmd = tool + " --name minuet --in " + source_.str() + " --out " + out + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(readAll(out), bytes_);  // the same folder always packs to the same bytes
    EXPECT_NE(std::system((tool + " --name x --in " + out_.file("nowhere") + " --out " + out + " 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace scene_test
