// Bad scene and template files: each kind of fault gives an error that names the file and the
// place in it, and leaves nothing behind. Arbitrary JSON never crashes the reader.

#include <gtest/gtest.h>

#include <random>

#include "SceneTestSupport.h"
#include "engine/core/Transform.h"
#include "engine/resources/detail/ResourceSystem.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/detail/SceneDocument.h"
#include "support/ScopedResourceLimits.h"

namespace scene_test {
namespace {

using namespace engine;

// One row of the fault table. Two tests walk the rows: one loads the text as JSON, the other loads
// its cooked form and compares the two errors. The label names the scene made for the row and tags
// failures through SCOPED_TRACE.
struct BadCase {
    const char* label;
    const char* text;
    // Looked up with find, so it need not start where the place starts: several rows begin at
    // "fields/..." and leave out the "/objects/0/components/0/" before it.
    const char* expected;  // a part of the error after "Bad.scene.json: "
};

// Indices in the expected places count from zero. In "wrong field type", three empty objects and a
// Marker come before the faulty Probe, so its place is /objects/3/components/1. Range rows sit
// just past the edge where they can: layer 32 against a top of 31, and 256 against 255. The
// template and asset rows also depend on the resource folder: Prefabs/Broken must exist there and
// Prefabs/None must not.
const BadCase kBadScenes[] = {
    {"invalid JSON", R"({"objects": [ {"name": "A", }]})", "invalid JSON: parse error at line 1"},
    {"not an object", R"([1, 2])", "/: expected an object with an \"objects\" array"},
    {"no objects", R"({"version": 1})", "/objects: expected an array of objects"},
    {"bad version", R"({"version": 2, "objects": []})", "/version: unsupported version"},
    {"unknown top key", R"({"objects": [], "extra": 1})", "/extra: unknown key"},
    {"object not an object", R"({"objects": [{"name": "A"}, 3]})", "/objects/1: expected an object, found a number"},
    {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour: unknown key"},
    {"name not a string", R"({"objects": [{"name": 5}]})", "/objects/0/name: expected a string, found a number"},
    {"layer out of range", R"({"objects": [{"layer": 32}]})", "/objects/0/layer: expected a layer number from 0 to 31"},
    {"active not a bool", R"({"objects": [{"active": "yes"}]})", "/objects/0/active: expected true or false"},
    {"bad position", R"({"objects": [{"transform": {"position": [1, 2]}}]})",
     "/objects/0/transform/position: expected 3 numbers"},
    {"zero quaternion", R"({"objects": [{"transform": {"rotation": [0, 0, 0, 0]}}]})",
     "/objects/0/transform/rotation: a rotation quaternion must have a non-zero length"},
    {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Probe"}, {"type": "Nope"}]}]})",
     "/objects/0/components/1/type: unknown component type 'Nope'"},
    {"transform as component", R"({"objects": [{"components": [{"type": "Transform"}]}]})",
     "/objects/0/components/0/type: the transform is given by the object's \"transform\""},
    {"unknown field", R"({"objects": [{"components": [{"type": "Marker", "fields": {"idd": 1}}]}]})",
     "/objects/0/components/0/fields/idd: unknown field of Marker (its fields: id)"},
    {"wrong field type",
     R"({"objects": [{}, {}, {}, {"components": [{"type": "Marker"}, {"type": "Probe", "fields": {"speed": "fast"}}]}]})",
     "/objects/3/components/1/fields/speed: expected a number, found a string"},
    {"fraction for an int", R"({"objects": [{"components": [{"type": "Probe", "fields": {"count": 1.5}}]}]})",
     "/objects/0/components/0/fields/count: expected a whole number"},
    {"int out of range", R"({"objects": [{"components": [{"type": "Probe", "fields": {"small": 256}}]}]})",
     "/objects/0/components/0/fields/small: 256 is out of range (0 to 255)"},
    {"float out of range", R"({"objects": [{"components": [{"type": "Probe", "fields": {"speed": 1e300}}]}]})",
     "fields/speed: the number is out of range for a float"},
    {"unknown enum name", R"({"objects": [{"components": [{"type": "Probe", "fields": {"mode": "Fly"}}]}]})",
     "fields/mode: unknown value 'Fly' (expected one of Idle, Walk, Run)"},
    {"enum without names", R"({"objects": [{"components": [{"type": "Probe", "fields": {"raw": "B"}}]}]})",
     "fields/raw: this enum is read as a number"},
    {"bad colour", R"({"objects": [{"components": [{"type": "Probe", "fields": {"tint": "#GG0000"}}]}]})",
     "fields/tint: expected a colour such as"},
    {"bad list element",
     R"({"objects": [{"components": [{"type": "Probe", "fields": {"points": [[1, 2, 3], [1, "x", 3]]}}]}]})",
     "fields/points/1/1: expected a number, found a string"},
    {"dangling reference",
     R"({"objects": [{"name": "Root", "components": [{"type": "Probe", "fields": {"other": {"ref": "Root/Missing"}}}]}]})",
     "/objects/0/components/0/fields/other/ref: no object at 'Root/Missing' in this file"},
    {"reference without the component",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"peer": {"ref": "B"}}}]}, {"name": "B"}]})",
     "fields/peer: 'B' has no Probe component"},
    {"reference of the wrong form",
     R"({"objects": [{"components": [{"type": "Probe", "fields": {"other": "Root"}}]}]})",
     "fields/other: expected null, {\"ref\": \"Path/In/File\"} or {\"template\": \"resource/path\"}, found a string"},
    {"missing template",
     R"({"objects": [{"components": [{"type": "Probe", "fields": {"prefab": {"template": "Prefabs/None"}}}]}]})",
     "fields/prefab/template: template 'Prefabs/None' cannot be loaded: there is no template 'Prefabs/None'"},
    {"broken template",
     R"({"objects": [{"components": [{"type": "Probe", "fields": {"prefab": {"template": "Prefabs/Broken"}}}]}]})",
     "template 'Prefabs/Broken' cannot be loaded: Prefabs/Broken.template.json: /objects/0/components/0/type: unknown "
     "component type 'Gone'"},
    {"missing asset",
     R"({"objects": [{"components": [{"type": "Probe", "fields": {"text": {"asset": "Texts/None"}}}]}]})",
     "fields/text/asset: TextAsset 'Texts/None' cannot be loaded: there is no TextAsset 'Texts/None'"},
    {"asset path leaving the folder",
     R"({"objects": [{"components": [{"type": "Probe", "fields": {"text": {"asset": "../secret"}}}]}]})",
     "fields/text/asset: TextAsset '../secret' cannot be loaded: '../secret' is not a valid resource path"},
    {"enabled not a bool", R"({"objects": [{"components": [{"type": "Probe", "enabled": 1}]}]})",
     "/objects/0/components/0/enabled: expected true or false"},
};

class SceneFileErrorTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The file is valid JSON but names a component type that is not known, so the fault shows
        // up only when something refers to the template. The "broken template" row expects this
        // inner error, with its own file and place, inside the outer one.
        Write("Prefabs/Broken.template.json", R"({"objects": [{"name": "B", "components": [{"type": "Gone"}]}]})");
    }

    /// Writes templates Chain/T0 ... Chain/T<n-1>, each referring to the next; the last to none.
    void WriteChain(int n) const {
        for (int i = 0; i < n; ++i) {
            // The raw strings stop in the middle of a JSON string so that the number can be put
            // in. For n = 2, T0 gets: , "fields": {"prefab": {"template": "Chain/T1"}} and T1 gets
            // nothing, so its Probe has no fields and the chain ends there.
            const std::string next =
                i + 1 < n ? R"(, "fields": {"prefab": {"template": "Chain/T)" + std::to_string(i + 1) + R"("}})" : "";
            // The object inside is named T<i> without the folder, which lets a test tell by name
            // which template a prefab field points to. The closing text ends the component, its
            // list, the object, the object list and the document, in that order.
            Write("Chain/T" + std::to_string(i) + ".template.json", R"({"objects": [{"name": "T)" + std::to_string(i) +
                                                                        R"(", "components": [{"type": "Probe")" + next +
                                                                        "}]}]}");
        }
    }

    /// Everything built for a failed load is gone once the frame's destruction has run.
    void ExpectNothingLeft(Scene* scene) {
        // Checked before the frame is stepped: a failed load must already have taken its objects
        // out of the scene and must not have woken a Probe. The wake count is compared with zero,
        // not with an earlier reading, so a test that calls this must not have woken a Probe
        // itself.
        EXPECT_EQ(scene->rootCount(), 0);
        EXPECT_EQ(Probe::awakes, 0);
        // Destruction is deferred to the frame, so the live count and the staging area are read
        // only after one step. Read earlier, they could still include objects that are waiting to
        // be destroyed.
        Engine::Instance().Step(1.0f / 60);
        EXPECT_EQ(LiveCount::alive, 0);
        EXPECT_EQ(detail::ResourceSystem::Get().stagingArea()->childCount(), 0);
    }
};

TEST_F(SceneFileErrorTest, EachFaultNamesTheFileAndThePlaceAndLeavesNothingBehind) {
    for (const BadCase& c : kBadScenes) {
        SCOPED_TRACE(c.label);
        Scene* scene = SceneManager::CreateScene(c.label);
        SceneFileResult r = SceneFile::LoadScene(c.text, "Bad.scene.json", scene);
        EXPECT_FALSE(r.success);
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // error has to open with the name passed to LoadScene.
        EXPECT_EQ(r.error.rfind("Bad.scene.json: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
        // Runs before the unload, which would otherwise remove the very leftovers it looks for.
        ExpectNothingLeft(scene);
        SceneManager::UnloadScene(scene);
    }
}

// LoadScene takes either form, so the cooked bytes go through the same call under the same name.
// The errors are compared whole, place included, which means cooking must keep enough of the
// document to give the same paths.
TEST_F(SceneFileErrorTest, TheCookedFormOfEachFaultGivesTheSameError) {
    for (const BadCase& c : kBadScenes) {
        detail::Json doc;
        std::string error;
        if (!detail::ParseDocument(c.text, "Bad.scene.json", &doc, &error)) continue;  // not JSON: nothing to cook
        SCOPED_TRACE(c.label);
        std::string cooked;
        // Cooking has to accept these documents, because their faults lie in the meaning and not
        // in the syntax. Without cooked bytes there is nothing to compare, hence ASSERT.
        ASSERT_TRUE(detail::CookDocument(doc, &cooked, &error)) << error;
        Scene* scene = SceneManager::CreateScene(c.label);
        // Both loads go into the same scene, so the single check below covers what either of them
        // might leave.
        SceneFileResult fromJson = SceneFile::LoadScene(c.text, "Bad.scene.json", scene);
        SceneFileResult fromCooked = SceneFile::LoadScene(cooked, "Bad.scene.json", scene);
        EXPECT_FALSE(fromCooked.success);
        EXPECT_EQ(fromCooked.error, fromJson.error);
        ExpectNothingLeft(scene);
        SceneManager::UnloadScene(scene);
    }
}

TEST_F(SceneFileErrorTest, AnUnreadableFileIsAnErrorNamingIt) {
    Scene* scene = SceneManager::CreateScene("S");
    SceneFileResult r = SceneFile::LoadSceneFromFile(Path("scenes/Absent.scene.json"), scene);
    EXPECT_FALSE(r.success);
    // Searched for and not matched from the start, since the name given to the loader is a path
    // built by the fixture.
    EXPECT_NE(r.error.find("Absent.scene.json: the file cannot be read"), std::string::npos) << r.error;
    ExpectNothingLeft(scene);
}

// Objects are nested 300 deep, past the limit of 256. Each level adds one object and one array, so
// the JSON itself is only a little over 600 levels deep. That stays under the separate limit of
// 1024 JSON levels, and the error comes from the object limit and not from the parser's.
TEST_F(SceneFileErrorTest, NestingBeyondTheLimitIsAnError) {
    std::string text = R"({"objects": [)";
    for (int i = 0; i < 300; ++i) text += R"({"components": [{"type": "Marker"}], "children": [)";
    text += "{}";
    // Closes the children array and then the object, once for each level opened above.
    for (int i = 0; i < 300; ++i) text += "]}";
    text += "]}";
    Scene* scene = SceneManager::CreateScene("Deep");
    SceneFileResult r = SceneFile::LoadScene(text, "Deep.scene.json", scene);
    EXPECT_NE(r.error.find("objects are nested deeper than 256 levels"), std::string::npos) << r.error;
    ExpectNothingLeft(scene);
}

TEST_F(SceneFileErrorTest, DeeplyNestedJsonIsRefusedBeforeAnythingRecursesOverIt) {
    // 80,000 to 100,000 levels where objects, components and field values go; copies and dumps of
    // such a tree recurse once per level.
    struct Case {
        const char* label;
        std::string text;
    };
    // nest(3) gives [[[]]]: valid JSON, so depth is the only reason to refuse it at the parsing
    // stage.
    auto nest = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const Case cases[] = {
        {"objects", R"({"objects": )" + nest(100000) + "}"},
        {"children", R"({"objects": [{"children": )" + nest(90000) + "}]}"},
        {"a field value",
         R"({"objects": [{"components": [{"type": "Probe", "fields": {"ints": )" + nest(80000) + "}}]}]}"},
        {"a version", R"({"version": )" + nest(100000) + R"(, "objects": []})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene* scene = SceneManager::CreateScene(c.label);
        SceneFileResult r = SceneFile::LoadScene(c.text, "Deep.scene.json", scene);
        // The whole error is compared. It carries no place within the document, because the text
        // is refused before its objects are read.
        EXPECT_EQ(r.error, "Deep.scene.json: JSON nested deeper than 1024 levels");
        ExpectNothingLeft(scene);
        SceneManager::UnloadScene(scene);

        // The same text as a template file, so that loading through Resources is held to the same
        // limit. Here the error opens with the resource path plus ".template.json".
        Write(std::string("Deep/") + c.label + ".template.json", c.text);
        std::string error;
        EXPECT_EQ(Resources::Load<GameObject>(std::string("Deep/") + c.label, &error), nullptr);
        EXPECT_EQ(error, std::string("Deep/") + c.label + ".template.json: JSON nested deeper than 1024 levels");
    }
}

TEST_F(SceneFileErrorTest, AChainOfTemplateReferencesDeeperThanTheLimitFailsCleanly) {
    // 6,000 templates, each referring to the next: without a cap each one is built inside the
    // one before it, until the stack runs out.
    WriteChain(6000);
    std::string error;
    // T0 to T63 are the 64 templates allowed, so T64 is the first one too many. The error names
    // both the template asked for and the one at which the limit was passed.
    EXPECT_EQ(Resources::Load<GameObject>("Chain/T0", &error), nullptr);
    EXPECT_EQ(error,
              "Chain/T0.template.json: template references are chained deeper than 64 templates "
              "(the chain reaches Chain/T64.template.json)");
    Scene* scene = SceneManager::CreateScene("Chained");
    // The same chain reached from a scene field: the template's error is repeated in full after
    // the scene's own file and place.
    SceneFileResult r = SceneFile::LoadScene(
        R"({"objects": [{"components": [{"type": "Probe", "fields": {"prefab": {"template": "Chain/T0"}}}]}]})",
        "Chained.scene.json", scene);
    EXPECT_EQ(r.error,
              "Chained.scene.json: /objects/0/components/0/fields/prefab/template: template 'Chain/T0' cannot "
              "be loaded: Chain/T0.template.json: template references are chained deeper than 64 templates "
              "(the chain reaches Chain/T64.template.json)");
    ExpectNothingLeft(scene);
    // Read after ExpectNothingLeft has stepped the frame, so templates from the failed chain have
    // had their destruction run.
    EXPECT_EQ(detail::ResourceSystem::Get().templateStore()->childCount(), 0);
}

TEST_F(SceneFileErrorTest, TheTemplateDepthLimitIsASettingAndInclusive) {
    // Has to be a named local: a temporary would be destroyed at the end of this statement, before
    // the loads below run.
    testing_support::ScopedResourceLimits limits([](ResourceLimits& l) { l.maxTemplateDepth = 8; });
    WriteChain(9);
    std::string error;
    // T1 ... T8 is a chain of eight: it loads, and so does T0 once T1 is there.
    GameObject* second = Resources::Load<GameObject>("Chain/T1", &error);
    ASSERT_NE(second, nullptr) << error;
    // The prefab field points to the loaded object of the next template, which shows the link was
    // resolved and not just accepted.
    EXPECT_EQ(second->GetComponent<Probe>()->prefab->name(), "T2");
    // T0 heads a chain of nine, yet it loads: T1 is already there, so its chain is not built again
    // and does not count towards the depth.
    ASSERT_NE(Resources::Load<GameObject>("Chain/T0", &error), nullptr) << error;
    // Loaded afresh, T0 ... T8 is one too many.
    Resources::SetRoot(dir_.str());
    // With eight allowed, T0 to T7 fit and T8 is the ninth, so the call that worked a moment ago
    // now fails.
    EXPECT_EQ(Resources::Load<GameObject>("Chain/T0", &error), nullptr);
    EXPECT_EQ(error,
              "Chain/T0.template.json: template references are chained deeper than 8 templates "
              "(the chain reaches Chain/T8.template.json)");
    // A failed chain leaves nothing behind and does not colour the next load's error.
    Engine::Instance().Step(1.0f / 60);
    // Covers the earlier successful loads too: the templates loaded before SetRoot must be gone as
    // well as those of the failed chain.
    EXPECT_EQ(LiveCount::alive, 0);
    // A plain missing template, asked for right after the chain error and with the same error
    // string, must report its own fault.
    EXPECT_EQ(Resources::Load<GameObject>("Chain/None", &error), nullptr);
    EXPECT_EQ(error.find("chained"), std::string::npos) << error;
}

// A refers to B and B back to A. The loop is recognised when A comes up again, with an error of
// its own and not the one for the depth limit.
TEST_F(SceneFileErrorTest, ATemplateThatRefersBackToItselfFailsCleanly) {
    Write(
        "Loop/A.template.json",
        R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"prefab": {"template": "Loop/B"}}}]}]})");
    Write(
        "Loop/B.template.json",
        R"({"objects": [{"name": "B", "components": [{"type": "Probe", "fields": {"prefab": {"template": "Loop/A"}}}]}]})");
    std::string error;
    EXPECT_EQ(Resources::Load<GameObject>("Loop/A", &error), nullptr);
    // Searched for anywhere in the text, as the fault is found while B is being loaded on behalf
    // of A.
    EXPECT_NE(error.find("the template 'Loop/A' refers to itself"), std::string::npos) << error;
    Engine::Instance().Step(1.0f / 60);
    EXPECT_EQ(LiveCount::alive, 0);
    EXPECT_EQ(detail::ResourceSystem::Get().templateStore()->childCount(), 0);
}

// Two root objects are fine in a scene, but loading a template returns a single GameObject. The
// error gives the place of the list and the number found.
TEST_F(SceneFileErrorTest, ATemplateHoldsExactlyOneObject) {
    Write("Two.template.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
    std::string error;
    EXPECT_EQ(Resources::Load<GameObject>("Two", &error), nullptr);
    EXPECT_NE(error.find("Two.template.json: /objects: a template holds exactly one object, found 2"),
              std::string::npos)
        << error;
}

/// Replaces one random value of the tree by a random value of any kind.
void mutate(detail::Json& j, std::mt19937& rng) {
    // Walks down from the root, picking a random child at each step. It stops at a plain value, at
    // an empty container, after 12 steps, or by a one in three chance, so the root itself can be
    // the value replaced.
    detail::Json* node = &j;
    for (int depth = 0; depth < 12; ++depth) {
        // The empty test must come before the modulo below, which would otherwise divide by zero.
        if (!(node->is_object() || node->is_array()) || node->empty() || rng() % 3 == 0) break;
        size_t i = rng() % node->size();
        auto it = node->begin();
        std::advance(it, static_cast<long>(i));
        // Points into the tree, so the assignment below changes the caller's document in place.
        // For an object the iterator yields the value, so keys on the way down keep their names.
        node = &*it;
    }
    // The replacements are near misses as well as plain wrong types: -1e40 is a valid double but
    // too large for a float, "Root/Arm" is a path in the seed document but not in reference form,
    // and "Second" is a reference that resolves unless another mutation removed its target.
    switch (rng() % 9) {
    case 0: *node = nullptr; break;
    // Gives -200 to 199, so negative values and values too large for a layer both occur.
    case 1: *node = static_cast<int>(rng() % 400) - 200; break;
    case 2: *node = -1e40; break;
    case 3: *node = "Root/Arm"; break;
    case 4: *node = detail::Json::array({1, "x", nullptr}); break;
    case 5: *node = detail::Json::object({{"ref", "Second"}}); break;
    case 6: *node = detail::Json::object({{"type", "Probe"}}); break;
    case 7: *node = true; break;
    default: *node = detail::Json::object({{"template", "Prefabs/Broken"}, {"component", "Marker"}}); break;
    }
}

TEST_F(SceneFileErrorTest, ArbitraryDocumentsEitherLoadOrFailCleanly) {
    // The seed document is valid and uses many field kinds, among them forward references, lists
    // and a child object, so that mutations have many different places to land.
    const char* seed = R"({"objects": [
      {"name": "Root", "components": [{"type": "Probe", "fields": {"count": 3, "points": [[1, 2, 3]], "tint": "#FFFFFF",
        "other": {"ref": "Root/Arm"}, "peer": {"ref": "Second"}, "route": [{"ref": "Second"}], "modes": ["Run"]}}],
       "children": [{"name": "Arm", "transform": {"position": [1, 2, 3], "rotation": [0, 45, 0]}}]},
      {"name": "Second", "components": [{"type": "Probe"}, {"type": "Marker", "fields": {"id": 1}}]}]})";
    const detail::Json original = detail::Json::parse(seed);
    // A fixed seed makes each run produce the same documents, so a failing round can be repeated.
    std::mt19937 rng(12345);
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        detail::Json doc = original;
        // n is drawn once, giving one to three mutations. A later one may land inside a value that
        // an earlier one put in.
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) mutate(doc, rng);
        std::string text = doc.dump();
        // Every fourth round keeps 0 to size - 1 characters, so at least the last one is lost and
        // the text can even be empty. A dump is never empty, so the modulo has no zero divisor.
        if (round % 4 == 3) text.resize(rng() % text.size());  // truncated text as well
        Scene* scene = SceneManager::CreateScene("Fuzz");
        SceneFileResult r = SceneFile::LoadScene(text, "Fuzz.scene.json", scene);
        // Either outcome is allowed; only a failure has to name the file and leave the scene
        // empty. ExpectNothingLeft does not fit here, because a document that loads may have roots
        // and may wake its Probes.
        if (!r.success) {
            ++failures;
            EXPECT_EQ(r.error.rfind("Fuzz.scene.json: ", 0), 0u) << r.error;
            EXPECT_EQ(scene->rootCount(), 0);
        }
        SceneManager::UnloadScene(scene);
        // After the unload and one frame the counts must be zero whether or not the load
        // succeeded, so this also catches objects that outlive a scene that loaded.
        Engine::Instance().Step(1.0f / 60);
        EXPECT_EQ(LiveCount::alive, 0) << text;
        EXPECT_EQ(detail::ResourceSystem::Get().stagingArea()->childCount(), 0);
    }
    // Most mutations break the document; some keep it valid. Both paths ran.
    EXPECT_GT(failures, 100);
    // With 400 rounds, staying below 400 means at least one document loaded. The lower bound
    // matters too: 100 rounds are truncated, so more than 100 failures cannot come from truncation
    // alone.
    EXPECT_LT(failures, 400);
}

}  // namespace
}  // namespace scene_test
