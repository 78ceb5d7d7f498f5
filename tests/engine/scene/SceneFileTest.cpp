// Scene documents: every field kind read and written back unchanged, references by path, and
// the activation order (fields first, hooks once the whole file is in).

#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/core/Transform.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/detail/SceneDocument.h"

namespace scene_test {
namespace {

using namespace engine;

// Sets each field that Probe registers, some in more than one spelling: points as an array and as
// an object, modes by name and by number, and tint as a hex string on Root but as four numbers on
// Second. Root and Second name each other as peer, so neither reference could be resolved by
// reading the objects in one order; the loader must have both before it links them.
const char* kEveryKind = R"({
  "version": 1,
  "objects": [
    {
      "name": "Root",
      "tag": "Player",
      "layer": 8,
      "static": true,
      "transform": {"position": [1, 2.5, -3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
      "components": [
        {"type": "Probe", "fields": {
          "flag": true, "count": -42, "big": 9000000000, "small": 255, "speed": 0.1, "precise": 0.123456789012,
          "label": "Grüße \"quoted\"", "size": {"x": 3, "y": 4}, "offset": [0.5, -1, 2],
          "turn": [0, 0, 0.70710677, 0.70710677], "tint": "#FFB031", "mode": "Run", "raw": 2,
          "ints": [1, 2, 3], "words": ["a", "b"], "points": [[1, 2, 3], {"x": 4, "y": 5, "z": 6}],
          "switches": [true, false, true], "modes": ["Walk", 0],
          "other": {"ref": "Root/Arm/Hand"}, "anchor": {"ref": "Second"},
          "peer": {"ref": "Second"}, "behaviour": {"ref": "Second", "component": "Marker"},
          "route": [{"ref": "Root/Arm"}, null, {"ref": "Root/Arm/Hand"}],
          "prefab": {"template": "Prefabs/Tail"}, "text": {"asset": "Texts/Hello"}, "volume": 0.25}}
      ],
      "children": [
        {"name": "Arm", "active": false, "children": [{"name": "Hand", "transform": {"position": [0, 0, 1]}}]}
      ]
    },
    {
      "name": "Second",
      "components": [
        {"type": "Probe", "enabled": false, "fields": {"tint": [0.5, 0.25, 1, 0.5], "peer": {"ref": "Root"}}},
        {"type": "Marker", "fields": {"id": 7}}
      ]
    }
  ]
})";

class SceneFileTest : public SceneFixture {
protected:
    // The base SetUp resets the engine and points Resources at the temporary folder. The two files
    // added here are the ones that the prefab and text fields of kEveryKind name, there without
    // their extensions.
    void SetUp() override {
        SceneFixture::SetUp();
        Write("Prefabs/Tail.template.json", R"({"objects": [{"name": "Tail"}]})");
        Write("Texts/Hello.txt", "hello");
    }

    // Reads from text in memory; no file of the name passed along is written. A failed load is
    // recorded but does not stop the test, so the caller may get back a scene that was not filled.
    Scene* Load(const std::string& text, const std::string& name) {
        Scene* scene = SceneManager::CreateScene(name);
        SceneFileResult r = SceneFile::LoadScene(text, name + ".scene.json", scene);
        EXPECT_TRUE(r.success) << r.error;
        return scene;
    }

    // Passes the whole list of roots, so a reference from one root to another stays inside the
    // written set and can be saved.
    std::string Save(Scene* scene) {
        std::string text;
        SceneFileResult r = SceneFile::Save(scene->GetRootGameObjects(), &text);
        EXPECT_TRUE(r.success) << r.error;
        return text;
    }
};

TEST_F(SceneFileTest, EveryFieldKindReadsAsWrittenAndWritesBackUnchanged) {
    Scene* scene = Load(kEveryKind, "First");
    // An ASSERT, since the two lines after it index the list and would read past its end if a root
    // were missing.
    ASSERT_EQ(scene->rootCount(), 2);
    GameObject* root = scene->GetRootGameObjects()[0];
    GameObject* second = scene->GetRootGameObjects()[1];

    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->layer(), 8);
    EXPECT_TRUE(root->isStatic());
    EXPECT_EQ(root->transform()->localPosition(), Vector3(1, 2.5f, -3));
    // A transform's rotation is given as three Euler angles in degrees, unlike the quaternion
    // field turn further down.
    EXPECT_EQ(root->transform()->localRotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(root->transform()->localScale(), Vector3(2, 2, 2));
    // Find starts below the transform it is called on, so the path leaves out Root, while a
    // reference in the document spells it as Root/Arm.
    Transform* arm = root->transform()->Find("Arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_FALSE(arm->gameObject()->activeSelf());
    Transform* hand = root->transform()->Find("Arm/Hand");
    ASSERT_NE(hand, nullptr);

    auto* p = root->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -42);
    // 9000000000 is above 2147483647, the largest 32-bit signed value, so a reader that went
    // through int would show here. The 255 on the next line is likewise the top of the uint8_t
    // range.
    EXPECT_EQ(p->big, 9000000000LL);
    EXPECT_EQ(p->small, 255);
    EXPECT_FLOAT_EQ(p->speed, 0.1f);
    EXPECT_DOUBLE_EQ(p->precise, 0.123456789012);
    EXPECT_EQ(p->label, "Grüße \"quoted\"");
    EXPECT_EQ(p->size, Vector2(3, 4));
    EXPECT_EQ(p->offset, Vector3(0.5f, -1, 2));
    // The four numbers are x, y, z, w. A turn of 90 degrees about z has z = sin 45° and w = cos
    // 45°, both 0.70710677.
    EXPECT_EQ(p->turn, Quaternion::Euler(0, 0, 90));
    EXPECT_EQ(p->tint, *Color::ParseHtmlString("#FFB031"));
    EXPECT_EQ(p->mode, Mode::Run);
    // Raw is registered without a name table, so the document carries its number: 2 is the third
    // enumerator, C.
    EXPECT_EQ(p->raw, Raw::C);
    EXPECT_EQ(p->ints, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p->points, (std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(p->switches, (std::vector<bool>{true, false, true}));
    // An enum with a name table accepts a name or a number, also inside a list: "Walk" and 0 give
    // Walk and Idle.
    EXPECT_EQ(p->modes, (std::vector<Mode>{Mode::Walk, Mode::Idle}));
    EXPECT_EQ(p->other.get(), hand->gameObject());
    // The reference names an object; the type of the field decides what is taken from it, here its
    // Transform and on the next line its Probe.
    EXPECT_EQ(p->anchor.get(), second->transform());
    EXPECT_EQ(p->peer.get(), second->GetComponent<Probe>());
    // The field type is the base MonoBehaviour, which fits both components of Second. Its Probe
    // comes first, so the "component" key is what selects the Marker.
    EXPECT_EQ(p->behaviour.get(), second->GetComponent<Marker>());
    ASSERT_EQ(p->route.size(), 3u);
    EXPECT_EQ(p->route[0].get(), arm);
    // A null entry keeps its slot. Were it dropped, the list would hold two items and Hand would
    // move to index 1.
    EXPECT_FALSE(p->route[1]);
    EXPECT_EQ(p->route[2].get(), hand);
    EXPECT_EQ(p->prefab.get(), Resources::Load<GameObject>("Prefabs/Tail"));
    ASSERT_TRUE(p->text);
    EXPECT_EQ(p->text->text(), "hello");
    // Volume starts at 1, so 0.25 can only come from the document. A volumeSets of 0 would mean
    // the value got in without the setter, and 2 that it was set twice.
    EXPECT_FLOAT_EQ(p->volume(), 0.25f);
    EXPECT_EQ(p->volumeSets, 1);  // a property goes through its setter

    auto* q = second->GetComponent<Probe>();
    EXPECT_FALSE(q->enabled());
    EXPECT_EQ(q->tint, Color(0.5f, 0.25f, 1, 0.5f));
    EXPECT_EQ(q->peer.get(), p);
    EXPECT_EQ(second->GetComponent<Marker>()->id, 7);

    // The saved text is compared with a second save, not with kEveryKind, because the writer
    // settles on one spelling where the input mixes several. Load, save, load and save must then
    // end in the same text.
    const std::string first = Save(scene);
    Scene* again = Load(first, "Again");
    const std::string second_ = Save(again);
    EXPECT_EQ(first, second_);
    // And the copy is the same tree, references pointing into the copy.
    GameObject* root2 = again->GetRootGameObjects()[0];
    auto* p2 = root2->GetComponent<Probe>();
    // Both scenes are alive here and hold objects of the same names, so a lookup that was not
    // limited to the loaded document could land in the first scene. Comparing pointers would show
    // that.
    EXPECT_EQ(p2->other.get(), root2->transform()->Find("Arm/Hand")->gameObject());
    EXPECT_EQ(p2->behaviour.get(), again->GetRootGameObjects()[1]->GetComponent<Marker>());
    // Templates and assets lie outside the document, so both loads must share the same instance
    // instead of making copies.
    EXPECT_EQ(p2->prefab.get(), p->prefab.get());
    EXPECT_EQ(p2->text.get(), p->text.get());
    EXPECT_EQ(p2->label, p->label);
    EXPECT_FLOAT_EQ(p2->speed, p->speed);
    EXPECT_EQ(p2->turn, p->turn);
    EXPECT_EQ(root2->transform()->localRotation(), root->transform()->localRotation());
    // Written compactly: defaults are left out, floats as the shortest decimals.
    EXPECT_NE(first.find("\"speed\": 0.1,"), std::string::npos) << first;
    EXPECT_NE(first.find("\"tint\": \"#FFB031\""), std::string::npos);
    EXPECT_NE(first.find("\"mode\": \"Run\""), std::string::npos);
    // Second, Arm and Hand give no tag, so a writer that spelled out defaults would put this word
    // into the text.
    EXPECT_EQ(first.find("Untagged"), std::string::npos);
}

// Parses the JSON text and turns the result into the cooked form. Failures are recorded with their
// message and the function still returns, possibly with an empty string.
std::string cooked(const std::string& text) {
    detail::Json doc;
    std::string error, out;
    EXPECT_TRUE(detail::ParseDocument(text, "T", &doc, &error)) << error;
    EXPECT_TRUE(detail::CookDocument(doc, &out, &error)) << error;
    return out;
}

TEST_F(SceneFileTest, TheCookedFormLoadsTheSameObjectsAsTheJson) {
    const std::string fromJson = Save(Load(kEveryKind, "First"));
    // Load hands over a name ending in .scene.json here too, so the cooked text has to be
    // recognised by its content.
    Scene* second = Load(cooked(kEveryKind), "Second");
    ASSERT_EQ(second->rootCount(), 2);
    // Both forms are compared through the JSON they save to. The scenes are called First and
    // Second, yet the texts must match, as Save passes only the root objects.
    EXPECT_EQ(Save(second), fromJson);
    GameObject* root = second->GetRootGameObjects()[0];
    EXPECT_EQ(root->tag(), "Player");
    EXPECT_EQ(root->GetComponent<Probe>()->label, "Grüße \"quoted\"");
    EXPECT_EQ(root->GetComponent<Probe>()->big, 9000000000);
}

TEST_F(SceneFileTest, AFolderTemplateLoadsFromItsCookedFileWhenThereIsOne) {
    // SetUp has already written Tail.template.json with an object called Tail, so both files exist
    // and the name of the loaded object tells which one was read.
    Write("Prefabs/Tail.template.cooked", cooked(R"({"objects": [{"name": "CookedTail"}]})"));
    GameObject* tail = Resources::Load<GameObject>("Prefabs/Tail");
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->name(), "CookedTail");
    // The bytes decide the reader, not the name: JSON text in a cooked file's place still loads.
    Write("Prefabs/Fin.template.cooked", R"({"objects": [{"name": "Fin"}]})");
    GameObject* fin = Resources::Load<GameObject>("Prefabs/Fin");
    ASSERT_NE(fin, nullptr);
    EXPECT_EQ(fin->name(), "Fin");
}

TEST_F(SceneFileTest, HooksRunOnlyAfterEveryFieldAndReferenceIsSet) {
    // A points forward to C and C back to A, so waking A as soon as it was read would leave its
    // peer empty. B stands between them to show that an inactive object is passed over without
    // disturbing the order.
    Load(R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "fields": {"peer": {"ref": "C"}}}]},
        {"name": "B", "active": false, "components": [{"type": "Probe"}]},
        {"name": "C", "components": [{"type": "Probe", "fields": {"peer": {"ref": "A"}}}]}]})",
         "Order");
    // Top-level objects wake in file order; the inactive one does not wake at all.
    EXPECT_EQ(Probe::awakeOrder, (std::vector<std::string>{"A", "C"}));
    GameObject* a = GameObject::Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->GetComponent<Probe>()->peerSetAtAwake);  // a forward reference is set before Awake
    Engine::Instance().Step(1.0f / 60);
    // One Update each for A and C in the single step. A count of 3 would mean that the inactive B
    // was updated too.
    EXPECT_EQ(Probe::updates, 2);
}

TEST_F(SceneFileTest, ReferencesInsideATemplateFollowEachCopy) {
    // Inside a template a path may start below the root, as Hull/Gun does, or name the root
    // itself, as Ship does. The peer entry also spells out the component, although its field type
    // already fixes it.
    Write("Prefabs/Ship.template.json", R"({"objects": [{"name": "Ship", "components": [{"type": "Probe", "fields": {
        "anchor": {"ref": "Hull/Gun"},
        "other": {"ref": "Ship"},
        "peer": {"ref": "Hull", "component": "Probe"},
        "prefab": {"template": "Prefabs/Tail"}}}],
      "children": [{"name": "Hull", "components": [{"type": "Probe"}], "children": [{"name": "Gun"}]}]}]})");
    GameObject* tmpl = Resources::Load<GameObject>("Prefabs/Ship");
    ASSERT_NE(tmpl, nullptr);
    auto* tp = tmpl->GetComponent<Probe>();
    EXPECT_EQ(tp->anchor.get(), tmpl->transform()->Find("Hull/Gun"));  // relative to the template's object
    EXPECT_EQ(tp->other.get(), tmpl);

    GameObject* a = Instantiate(tmpl);
    GameObject* b = Instantiate(tmpl);
    for (GameObject* copy : {a, b}) {
        // Copying must redirect references that point into the template's own tree. Had they been
        // copied as they are, these pointers would still lead to tmpl and its children.
        auto* p = copy->GetComponent<Probe>();
        EXPECT_EQ(p->anchor.get(), copy->transform()->Find("Hull/Gun"));
        EXPECT_EQ(p->other.get(), copy);
        EXPECT_EQ(p->peer.get(), copy->transform()->Find("Hull")->GetComponent<Probe>());
        // A reference to another template stays on that template.
        EXPECT_EQ(p->prefab.get(), Resources::Load<GameObject>("Prefabs/Tail"));
    }
    EXPECT_NE(a->GetComponent<Probe>()->anchor.get(), b->GetComponent<Probe>()->anchor.get());
}

// Each case breaks one thing and puts it right before the next, so the message must come from the
// case at hand. The last save succeeds, which shows that nothing else in Root stood in the way.
TEST_F(SceneFileTest, WritingRefusesWhatAFileCannotSayBack) {
    Scene* scene = SceneManager::CreateScene("Live");
    SceneManager::SetActiveScene(scene);
    GameObject* root = GameObject::Create("Root");
    GameObject::Create("Twin", root->transform());
    GameObject* twin2 = GameObject::Create("Twin", root->transform());
    GameObject* outside = GameObject::Create("Outside");
    auto* p = root->AddComponent<Probe>();
    std::string text;

    // The path Root/Twin fits both siblings, so reading it back could not tell that the second was
    // meant. The save must fail and give the place of the field inside the document.
    p->other = Ref<GameObject>(twin2);  // the second of two siblings with one name
    SceneFileResult r = SceneFile::Save({root}, &text);
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.error.find("/objects/0/components/0/fields/other"), std::string::npos) << r.error;

    // The target is alive and in the same scene, but only root is passed to Save, so no path
    // within the document leads to it.
    p->other = Ref<GameObject>(outside);  // an object outside the written trees
    r = SceneFile::Save({root}, &text);
    EXPECT_NE(r.error.find("outside the written objects"), std::string::npos) << r.error;

    p->other = nullptr;
    // JSON has no way to write infinity as a number.
    p->speed = std::numeric_limits<float>::infinity();
    r = SceneFile::Save({root}, &text);
    EXPECT_NE(r.error.find("fields/speed: not a finite number"), std::string::npos) << r.error;

    p->speed = 0;
    // Added to outside and not to root, so that root can still be written at the end.
    outside->AddComponent<Unlisted>();
    r = SceneFile::Save({outside}, &text);
    EXPECT_NE(r.error.find("/objects/0/components/0: a component of C++ type Unlisted"), std::string::npos) << r.error;

    EXPECT_TRUE(SceneFile::Save({root}, &text).success);
}

TEST_F(SceneFileTest, SaveToFileWritesADocumentThatLoadsBack) {
    Scene* scene = Load(kEveryKind, "First");
    const std::string path = Path("out/Saved.scene.json");
    std::filesystem::create_directories(Path("out"));
    SceneFileResult r = SceneFile::SaveToFile(scene->GetRootGameObjects(), path);
    ASSERT_TRUE(r.success) << r.error;
    // Loaded into a scene of its own while the first stays alive, so the two can be saved and
    // compared side by side.
    Scene* back = SceneManager::CreateScene("Back");
    r = SceneFile::LoadSceneFromFile(path, back);
    ASSERT_TRUE(r.success) << r.error;
    EXPECT_EQ(Save(back), Save(scene));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
}  // namespace scene_test
