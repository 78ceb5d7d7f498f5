// Asset bundles: packed from a folder, loaded from bytes, their scenes loadable while loaded,
// unloading with and without what was loaded from them, and bad data refused cleanly.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../scene/SceneTestSupport.h"
#include "engine/core/Debug.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetBundleWriter.h"
#include "engine/scene/detail/SceneDocument.h"
#include "support/ScopedResourceLimits.h"

namespace scene_test {
namespace {

using namespace engine;

// Opened in binary so that the bytes come back unchanged. A file that cannot be opened gives an
// empty string rather than an error, so callers notice a missing file only through what they check
// next.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `method` comes last and has a default, so a test can list just a name and data and get a
// deflated entry, or add a third value to pick the compression.
struct ZipEntry {
    std::string name;
    std::string data;
    int32_t method = ZIP_CM_DEFLATE;
};

/// A zip archive of `entries`, made in memory by libzip (so a test controls the manifest and the
/// compression of each entry).
std::string makeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    // A null pointer with length 0 starts an empty buffer that libzip grows as it writes, so no
    // temporary file is needed.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    // The archive takes over one reference to `out` and drops it on closing. This extra one keeps
    // the buffer alive so that the finished bytes can be read back below.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    EXPECT_NE(za, nullptr) << zip_error_strerror(&err);
    for (const ZipEntry& e : entries) {
        // The last argument, 0, leaves ownership with the caller and libzip makes no copy. The
        // data is read only when the archive is closed, so `entries` must stay alive and unchanged
        // until then.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        const zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(i, 0) << zip_strerror(za);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), e.method, 0);
    }
    // Closing is what compresses the entries and writes the archive into `out`; before this the
    // buffer holds nothing to read.
    EXPECT_EQ(zip_close(za), 0);
    std::string bytes;
    if (zip_source_open(out) == 0) {
        // Seeking to the end and asking for the position gives the archive's size, so the string
        // can be sized once and filled with a single read.
        zip_source_seek(out, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(zip_source_tell(out)));
        zip_source_seek(out, 0, SEEK_SET);
        zip_source_read(out, bytes.data(), bytes.size());
        zip_source_close(out);
    }
    // Gives back the reference kept above, which frees the buffer now that its bytes have been
    // copied.
    zip_source_free(out);
    zip_error_fini(&err);
    return bytes;
}

/// Rewrites the uncompressed size that both headers of entry `name` state (the data stays).
void setStatedSize(std::string& zip, const std::string& name, uint32_t size) {
    // Zip headers store numbers lowest byte first: 0xC0000000 is written as 00 00 00 C0. Four
    // bytes are replaced by four, so the offsets held elsewhere in the archive stay right.
    auto put32 = [&](size_t at) {
        for (int k = 0; k < 4; ++k) zip[at + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
    };
    // The casts to `uint8_t` matter where `char` is signed: without them a byte of 0x80 or more
    // would turn negative and spoil the combined value.
    auto get16 = [&](size_t at) { return static_cast<size_t>(uint8_t(zip[at]) | uint8_t(zip[at + 1]) << 8); };
    int patched = 0;
    // Local header: signature, size at 22, name length at 26, name at 30. Central: size at 24,
    // name length at 28, name at 46.
    for (size_t p = zip.find("PK\3\4"); p != std::string::npos; p = zip.find("PK\3\4", p + 1))
        if (zip.compare(p + 30, get16(p + 26), name) == 0 && get16(p + 26) == name.size()) put32(p + 22), ++patched;
    // A signature could also turn up inside entry data, so a hit counts only if the name and its
    // length both match. The length check stops an entry whose name merely has another length from
    // being taken for this one.
    for (size_t p = zip.find("PK\1\2"); p != std::string::npos; p = zip.find("PK\1\2", p + 1))
        if (zip.compare(p + 46, get16(p + 28), name) == 0 && get16(p + 28) == name.size()) put32(p + 24), ++patched;
    // One local and one central header must have been changed. A mistyped name gives 0 and fails
    // here, instead of leaving an untouched archive that tests the wrong thing.
    ASSERT_EQ(patched, 2) << name;
}

// The manifest for archives built by hand with `makeZip`. Its name, "b", is the one that appears
// in expected errors such as "bundle b: Prefabs/Deep.template.json: ...".
const ZipEntry kManifest{AssetBundle::kManifestName, R"({"name": "b", "version": 1})"};

// Gives each test a freshly packed bundle named "minuet" in `bytes_`, made by the real writer.
// Tests that need a damaged or unusual bundle alter a copy of those bytes, pack another folder, or
// build an archive with `makeZip`.
class AssetBundleTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // This is a process-wide switch, so `TearDown` turns it on again. GoogleTest runs
        // `TearDown` even when an assertion in `SetUp` fails, so the setting does not leak into
        // other tests.
        Debug::SetConsoleEnabled(false);
        // In the resources folder: a template the bundle's scene refers to.
        Write("Prefabs/Tail.template.json", R"({"objects": [{"name": "Tail"}]})");
        // The bundle's folder, outside the resources folder.
        WriteSource("scenes/Minuet.scene.json",
                    R"({"objects": [{"name": "Line", "components": [{"type": "Probe", "fields": {
            "text": {"asset": "Texts/Lyrics"}, "prefab": {"template": "Prefabs/Tail"}, "other": {"template": "Prefabs/Block"}}}]}]})");
        WriteSource("Texts/Lyrics.txt", "la la");
        WriteSource("Prefabs/Block.template.json",
                    R"({"objects": [{"name": "Block", "components": [{"type": "Marker"}]}]})");
        AssetBundleWriteResult w = AssetBundleWriter::Write("minuet", source_.str(), out_.file("minuet"));
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on an empty
        // `bytes_`.
        ASSERT_TRUE(w.success) << w.error;
        // The scene, the text and the Block template. The Tail template lies in the resources
        // folder and is not packed, and the manifest is not part of the count.
        EXPECT_EQ(w.files, 3);
        bytes_ = readAll(out_.file("minuet"));
    }
    void TearDown() override {
        SceneFixture::TearDown();
        Debug::SetConsoleEnabled(true);
    }

    // Parent folders are made first because a file stream does not create them. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before anything
    // packs the folder.
    void WriteSource(const std::string& relative, const std::string& text) const {
        std::filesystem::path p = source_.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    testing_support::TempDir source_;
    // Kept apart from `source_` so that a packed bundle never becomes input to a later packing of
    // the same folder.
    testing_support::TempDir out_;
    std::string bytes_;
};

TEST_F(AssetBundleTest, AScenePackedFromAFolderLoadsFromBytesWhileTheBundleIsLoaded) {
    // The baseline: the scene is unknown before loading, so the later success must come from the
    // bundle.
    EXPECT_FALSE(SceneManager::CanLoadScene("Minuet"));
    AssetBundle* bundle = AssetBundle::LoadFromMemory(bytes_);
    ASSERT_NE(bundle, nullptr);
    // Held to show that unloading empties references to the bundle object itself, not just to its
    // assets.
    Ref<AssetBundle> ref(bundle);
    EXPECT_EQ(bundle->name(), "minuet");
    // Scenes are listed apart from other assets, with their folder and full extension, although
    // `LoadScene` finds this one by the bare name "Minuet".
    EXPECT_EQ(bundle->GetAllScenePaths(), (std::vector<std::string>{"scenes/Minuet.scene.json"}));
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"Prefabs/Block.template.json", "Texts/Lyrics.txt"}));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles(), std::vector<AssetBundle*>{bundle});
    EXPECT_TRUE(SceneManager::CanLoadScene("Minuet"));

    Scene* scene = SceneManager::LoadScene("Minuet");
    ASSERT_NE(scene, nullptr);
    // The path is made of "bundle:", the bundle's name, a slash and the entry's path. A scene from
    // a bundle has no place in the build list, hence the index of -1.
    EXPECT_EQ(scene->path(), "bundle:minuet/scenes/Minuet.scene.json");
    EXPECT_EQ(scene->buildIndex(), -1);
    auto* line = GameObject::Find("Line")->GetComponent<Probe>();
    // Assets and templates the bundle holds come from it; the rest from the resources folder.
    EXPECT_EQ(line->text.get(), bundle->LoadAsset<TextAsset>("Texts/Lyrics").get());
    EXPECT_EQ(line->text->text(), "la la");
    EXPECT_EQ(line->other.get(), bundle->LoadAsset<GameObject>("Prefabs/Block"));
    // Asking for a component type on a template entry gives the component on that template's
    // object, the same one the scene's reference leads to.
    EXPECT_EQ(bundle->LoadAsset<Marker>("Prefabs/Block.template.json"), line->other->GetComponent<Marker>());
    EXPECT_EQ(line->prefab.get(), Resources::Load<GameObject>("Prefabs/Tail"));
    // The path works with or without its extension and yields the same object each time; the
    // comparison is by pointer, not by content.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/Lyrics.txt").get(), line->text.get());
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/None"), nullptr);

    // The bundle object goes away even when its assets are kept, as the emptied `ref` shows, so
    // `bundle` must not be used after this line.
    bundle->Unload(false);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(SceneManager::CanLoadScene("Minuet"));
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    // Kept: what was loaded stays usable, and the built scene is untouched.
    ASSERT_TRUE(line->text);
    EXPECT_EQ(line->text->text(), "la la");
    EXPECT_TRUE(line->other);
    EXPECT_EQ(Resources::GetPath(line->text.get()), "");  // no longer loadable by path
    // Runs a whole frame after the unload, to show that the scene still updates without its
    // bundle.
    Engine::Instance().Step(1.0f / 60);
    EXPECT_NE(GameObject::Find("Line"), nullptr);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 0);  // the scene still refers to it
}

// The counterpart of `Unload(false)`: passing true also destroys the assets and templates that
// were loaded, so references held outside the bundle become empty.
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
    // Checked after a frame has been stepped, and expects that no counted object outlives the
    // unload.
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
    // The bytes are identical, yet the second load is refused instead of returning the bundle
    // already loaded. Names identify bundles, so the rule holds for `LoadFromFile` below as well.
    EXPECT_EQ(AssetBundle::LoadFromMemory(bytes_, &error), nullptr);
    EXPECT_NE(error.find("The AssetBundle 'minuet' can't be loaded because another AssetBundle with the same name is "
                         "already loaded."),
              std::string::npos)
        << error;
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    EXPECT_EQ(AssetBundle::LoadFromFile(out_.file("minuet"), &error), nullptr);
    // Keeping the loaded assets does not keep the name taken: after `Unload(false)` the same file
    // loads.
    first->Unload(false);
    EXPECT_NE(AssetBundle::LoadFromFile(out_.file("minuet"), &error), nullptr) << error;
}

TEST_F(AssetBundleTest, DataThatIsNotABundleIsRefusedCleanly) {
    // A zip without a manifest, and one whose manifest names nothing.
    testing_support::TempDir plain;
    std::ofstream(plain.file("a.txt")) << "a";
    ASSERT_TRUE(AssetBundleWriter::Write("x", plain.str(), out_.file("x")).success);
    std::string valid = readAll(out_.file("x"));
    // Starts from a working bundle so that the missing manifest is its only defect. Replacing one
    // letter keeps the name's length, so the archive remains a readable zip and gets past the "not
    // a bundle" check.
    std::string noManifest = valid;
    for (size_t at = noManifest.find(AssetBundle::kManifestName); at != std::string::npos;
         at = noManifest.find(AssetBundle::kManifestName, at + 1))
        noManifest[at] = 'B';  // renames the entry in both directories
    std::string flipped = bytes_;
    // XOR with a nonzero value is certain to change the byte. What it hits depends on the layout
    // of the archive, which is why the code below accepts either outcome.
    flipped[flipped.size() / 2] ^= 0x5A;  // damages compressed data or a header

    struct Case {
        const char* label;
        std::string bytes;
        const char* expected;
    };
    // The truncated case fails as "not a bundle" because a zip keeps its central directory at the
    // end, and the first half has lost it.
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
    // The results of these loads are ignored on purpose: a null is as acceptable as an object.
    // What must hold is that the process survives and that no bundle stays registered afterwards.
    if (AssetBundle* b = AssetBundle::LoadFromMemory(flipped, &error)) {
        for (const auto& name : b->GetAllAssetNames()) b->LoadAsset<TextAsset>(name);
        if (SceneManager::CanLoadScene("Minuet")) SceneManager::LoadScene("Minuet");
        b->Unload(true);
    }
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(AssetBundle::LoadFromFile(out_.file("absent"), &error), nullptr);
    EXPECT_NE(error.find("the file cannot be read"), std::string::npos) << error;
}

TEST_F(AssetBundleTest, ADeeplyNestedManifestIsRefusedNamingTheDepth) {
    // Its "version" would be printed in the error, which recurses once per level.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The deep value is tried in "version" and in "name", so the depth has to be caught whichever
    // field holds it.
    for (const std::string& manifest : {R"({"name": "deep", "version": )" + deep + "}", "{\"name\": " + deep + "}"}) {
        std::string error;
        EXPECT_EQ(AssetBundle::LoadFromMemory(makeZip({{AssetBundle::kManifestName, manifest}}), &error), nullptr);
        EXPECT_NE(error.find("AssetBundleManifest.json: JSON nested deeper than 256 levels"), std::string::npos)
            << error;
    }
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, DeeplyNestedSceneAndTemplateFilesInABundleAreRefused) {
    const std::string deep = R"({"objects": [)" + std::string(90000, '[') + std::string(90000, ']') + "]}";
    AssetBundle* bundle = AssetBundle::LoadFromMemory(
        makeZip({kManifest, {"Deep.scene.json", deep}, {"Prefabs/Deep.template.json", deep}}));
    // Opening succeeds because the manifest is fine and the other entries are not parsed yet. Each
    // one is refused when it is asked for.
    ASSERT_NE(bundle, nullptr);
    std::string error;
    EXPECT_EQ(bundle->LoadAsset<GameObject>("Prefabs/Deep", &error), nullptr);
    EXPECT_NE(error.find("bundle b: Prefabs/Deep.template.json: JSON nested deeper than"), std::string::npos) << error;
    EXPECT_EQ(SceneManager::LoadScene("Deep"), nullptr);
    // The asynchronous load parses on a worker thread.
    auto op = SceneLoader::LoadSceneAsync("Deep");
    // Starting the load gives an operation even though the scene is bad. The failure shows only at
    // the end, as a finished operation with no scene called "Deep".
    ASSERT_NE(op, nullptr);
    // The bound of 600 steps, ten seconds of game time, makes a load that never finishes fail the
    // test instead of hanging it.
    for (int i = 0; i < 600 && !op->isDone(); ++i) Engine::Instance().Step(1.0f / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetSceneByName("Deep"), nullptr);
    bundle->Unload(true);
}

// Turns JSON text into cooked bytes by parsing and then cooking it. The checks are EXPECT rather
// than ASSERT because GoogleTest's fatal assertions need a function that returns void.
std::string cookedText(const std::string& json) {
    detail::Json doc;
    std::string error, out;
    EXPECT_TRUE(detail::ParseDocument(json, "T", &doc, &error)) << error;
    EXPECT_TRUE(detail::CookDocument(doc, &out, &error)) << error;
    return out;
}

TEST_F(AssetBundleTest, CookedSceneAndTemplateEntriesLoadAsTheJsonDoesAndBadOnesAreRefused) {
    // A scene entry holding cooked bytes under its JSON name, and a cooked template beside a JSON one.
    const std::string scene =
        R"({"objects": [{"name": "Sky", "components": [{"type": "Probe", "fields": {"prefab": {"template": "Prefabs/Cloud"}}}]}]})";
    // Prefabs/Bad has a JSON name but holds just the first 40 bytes of a cooked document. The
    // error expected below speaks of a cooked document, so the format is recognised from the
    // content and not from the extension.
    AssetBundle* bundle = AssetBundle::LoadFromMemory(
        makeZip({kManifest,
                 {"Sky.scene.json", cookedText(scene)},
                 {"Prefabs/Cloud.template.json", R"({"objects": [{"name": "JsonCloud"}]})"},
                 {"Prefabs/Cloud.template.cooked", cookedText(R"({"objects": [{"name": "CookedCloud"}]})")},
                 {"Prefabs/Bad.template.json", cookedText(scene).substr(0, 40)}}));
    ASSERT_NE(bundle, nullptr);
    Scene* loaded = SceneManager::LoadScene("Sky");
    ASSERT_NE(loaded, nullptr);
    GameObject* sky = GameObject::Find("Sky");
    ASSERT_NE(sky, nullptr);
    // Both forms of Prefabs/Cloud are in the bundle under different object names, so this shows
    // that the cooked one is preferred.
    EXPECT_EQ(sky->GetComponent<Probe>()->prefab->name(), "CookedCloud");
    std::string error;
    EXPECT_EQ(bundle->LoadAsset<GameObject>("Prefabs/Bad", &error), nullptr);
    EXPECT_NE(error.find("Prefabs/Bad.template.json: invalid cooked document"), std::string::npos) << error;
    bundle->Unload(true);
}

TEST_F(AssetBundleTest, EntriesOverTheSizeLimitsAreRefusedBeforeTheyAreRead) {
    // A 100-byte stored entry whose headers claim 3 GiB: refused when opened, with the defaults.
    std::string claimsGigabytes = makeZip({kManifest, {"Audios/Huge.bytes", std::string(100, 'x'), ZIP_CM_STORE}});
    setStatedSize(claimsGigabytes, "Audios/Huge.bytes", 0xC0000000u);
    // Data that compresses to almost nothing: 4 MiB of zeros, under a 1 MiB limit, by three methods.
    const std::string zeros(4 << 20, '\0');
    std::vector<std::pair<const char*, std::string>> compressible;
    // The second argument asks whether libzip can compress, not just decompress, with the method.
    // Bzip2 support depends on how libzip was built, so that case is left out where it is missing.
    for (int32_t method : {ZIP_CM_STORE, ZIP_CM_DEFLATE, ZIP_CM_BZIP2})
        if (zip_compression_method_supported(method, 1))
            compressible.emplace_back("a highly compressible entry",
                                      makeZip({kManifest, {"Texts/Zeros.bytes", zeros, method}}));
    // Each entry is 409600 bytes, well under the entry limit. Two make 819200 and still fit the
    // total of 1048576; the third brings it to 1228800 and goes over.
    const std::string overTotal = makeZip({kManifest,
                                           {"a.bytes", std::string(400 << 10, 'a')},
                                           {"b.bytes", std::string(400 << 10, 'b')},
                                           {"c.bytes", std::string(400 << 10, 'c')}});

    struct Case {
        const char* label;
        std::string bytes;
        uint64_t entryLimit, totalLimit;
        const char* expected;
    };
    // Default-constructed, so each case can change one limit and leave the other at its normal
    // value. The first case keeps both, including the 67108864 bytes per entry named in its error.
    const ResourceLimits defaults;
    std::vector<Case> cases = {
        {"a header claiming 3 GiB", claimsGigabytes, defaults.maxBundleEntryBytes, defaults.maxBundleTotalBytes,
         "the entry 'Audios/Huge.bytes' is 3221225472 bytes uncompressed, over the limit of 67108864 bytes per entry"},
        {"entries over the total", overTotal, defaults.maxBundleEntryBytes, 1 << 20,
         "the entries are over 1048576 bytes uncompressed in all"},
    };
    for (auto& [label, bytes] : compressible)
        cases.push_back({label, bytes, 1 << 20, defaults.maxBundleTotalBytes,
                         "the entry 'Texts/Zeros.bytes' is 4194304 bytes uncompressed, over the limit of 1048576"});
    // Two fixed cases plus store and deflate, which must be available; bzip2 would make a fifth.
    // Without this check, compression cases could drop out unnoticed.
    EXPECT_GE(cases.size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The changed limits last for one pass of the loop, so no case sees those of the case
        // before it.
        testing_support::ScopedResourceLimits limits([&](ResourceLimits& l) {
            l.maxBundleEntryBytes = c.entryLimit;
            l.maxBundleTotalBytes = c.totalLimit;
        });
        std::string error;
        EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    }
}

TEST_F(AssetBundleTest, AnEntryIsNeverReadPastItsStatedSize) {
    // 4 MiB of deflated zeros whose headers admit 1000 bytes: within every limit, so the bundle
    // opens, but reading stops at the stated size instead of inflating it all.
    std::string understated = makeZip({kManifest,
                                       {"Texts/Zeros.txt", std::string(4 << 20, '\0')},
                                       {"Texts/Ok.txt", "ok"},
                                       {"Texts/Later.txt", "later"}});
    // The compressed data is left alone, so inflating it would still give 4194304 bytes. Only the
    // stated size says 1000.
    setStatedSize(understated, "Texts/Zeros.txt", 1000);
    AssetBundle* bundle = AssetBundle::LoadFromMemory(understated);
    ASSERT_NE(bundle, nullptr);
    std::string error;
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/Zeros", &error), nullptr);
    EXPECT_NE(error.find("Texts/Zeros.txt: the entry holds more than the 1000 bytes its header states"),
              std::string::npos)
        << error;
    // One bad entry does not spoil the bundle: its neighbours still load afterwards.
    ASSERT_NE(bundle->LoadAsset<TextAsset>("Texts/Ok"), nullptr);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/Ok")->text(), "ok");
    // A limit lowered after the bundle was opened holds for what is read from then on.
    testing_support::ScopedResourceLimits limits([](ResourceLimits& l) { l.maxBundleEntryBytes = 4; });
    // This is the first request for Texts/Later, so its 5 bytes have to be read now, under the new
    // limit of 4.
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/Later", &error), nullptr);
    EXPECT_NE(error.find("Texts/Later.txt: 5 bytes uncompressed, over the limit of 4 bytes per entry"),
              std::string::npos)
        << error;
}

TEST_F(AssetBundleTest, APathInABundleCannotReachOutsideIt) {
    WriteSource("scenes/Sneaky.scene.json", R"({"objects": [{"components": [{"type": "Probe", "fields": {
        "text": {"asset": "../../etc/hostname"}}}]}]})");
    // Packing and opening both succeed, since the writer does not reject the reference. The
    // refusal comes when the scene is loaded, and it fails the whole scene rather than leaving one
    // field empty.
    ASSERT_TRUE(AssetBundleWriter::Write("sneaky", source_.str(), out_.file("sneaky")).success);
    ASSERT_NE(AssetBundle::LoadFromFile(out_.file("sneaky")), nullptr);
    EXPECT_EQ(SceneManager::LoadScene("Sneaky"), nullptr);
}

TEST_F(AssetBundleTest, TheBundlerToolPacksAFolder) {
    const std::string tool = std::string(CADENZO_BUILD_DIR) + "/tools/bundler";
    // The tool is a separate build target, so its absence skips the test instead of failing it.
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not built";
    const std::string out = out_.file("bundled");
    // Uses the same name and folder as `SetUp`, so the tool's output can be compared byte for byte
    // with what the writer produced in this process. Only standard output is discarded; error
    // messages stay visible.
    const std::string cmd = tool + " --name minuet --in " + source_.str() + " --out " + out + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(readAll(out), bytes_);  // the same folder always packs to the same bytes
    // A missing input folder must give a nonzero exit status, so that scripts calling the tool can
    // notice. The error text is expected here and is therefore hidden.
    EXPECT_NE(
        std::system((tool + " --name x --in " + out_.file("nowhere") + " --out " + out + " 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace scene_test
