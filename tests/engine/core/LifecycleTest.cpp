// The hook order the game depends on: Awake/OnEnable at creation, Start before the first Update,
// SetActive running OnEnable/OnDisable inside the call, Destroy running OnDestroy at once and
// freeing at the end of the frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// One log for all Recorders, so the order of calls between different objects can be checked too.
std::vector<std::string> gLog;

class Recorder : public MonoBehaviour {
public:
    // Read at the moment a hook runs. On an active object Awake and OnEnable run inside
    // AddComponent, before a caller can set the id, and so are logged as "R".
    std::string id = "R";
    void Awake() override { gLog.push_back(id + ".Awake"); }
    void OnEnable() override { gLog.push_back(id + ".OnEnable"); }
    void Start() override { gLog.push_back(id + ".Start"); }
    void Update() override { gLog.push_back(id + ".Update"); }
    void LateUpdate() override { gLog.push_back(id + ".LateUpdate"); }
    void FixedUpdate() override { gLog.push_back(id + ".FixedUpdate"); }
    void OnDisable() override { gLog.push_back(id + ".OnDisable"); }
    void OnDestroy() override { gLog.push_back(id + ".OnDestroy"); }
};

class Plain : public MonoBehaviour {};

class LifecycleTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gLog.clear();
    }
    // Hands over the log and empties it, so each check sees just the calls made since the previous
    // Take.
    static std::vector<std::string> Take() {
        auto out = gLog;
        gLog.clear();
        return out;
    }
};

using Log = std::vector<std::string>;

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrder) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (Log{"R.Awake", "R.OnEnable"}));

    // A 1/60 s frame holds no fixed step at first (0.0167 < 0.02); the second holds one.
    Frame();
    EXPECT_EQ(Take(), (Log{"R.Start", "R.Update", "R.LateUpdate"}));
    Frame();
    // Two frames add up to 0.0333 s, enough for one 0.02 s step. FixedUpdate comes before Update
    // in the frame, and Start does not run again.
    EXPECT_EQ(Take(), (Log{"R.FixedUpdate", "R.Update", "R.LateUpdate"}));

    struct Case {
        const char* what;
        std::function<void()> action;
        Log expected;
    };
    // The rows run in order on the same object, each from the state the one before left. Changing
    // their order changes what is expected: the second row logs nothing because the object is
    // already inactive.
    Case cases[] = {
        {"deactivate", [&] { go->SetActive(false); }, {"R.OnDisable"}},
        {"deactivate again", [&] { go->SetActive(false); }, {}},
        {"activate", [&] { go->SetActive(true); }, {"R.OnEnable"}},
        {"disable component", [&] { go->GetComponent<Recorder>()->set_enabled(false); }, {"R.OnDisable"}},
        {"enable component", [&] { go->GetComponent<Recorder>()->set_enabled(true); }, {"R.OnEnable"}},
        {"destroy", [&] { Object::Destroy(go); }, {"R.OnDisable", "R.OnDestroy"}},
    };
    for (auto& c : cases) {
        c.action();
        EXPECT_EQ(Take(), c.expected) << c.what;
    }
}

// The update list drops leavers and closes up between frames; whether each member has started must
// move with it: a started behaviour that comes back behind one that left before it ever started
// keeps running and starts no second time, and a newcomer starts before its first Update.
TEST_F(LifecycleTest, UpdateListKeepsWhoHasStartedAcrossLeaversAndReturns) {
    // Sets the id after AddComponent, so Start and the frame hooks carry it but Awake and OnEnable
    // do not.
    auto make = [](const char* id) {
        auto* r = GameObject::Create(id)->AddComponent<Recorder>();
        r->id = id;
        return r;
    };
    make("A");
    Recorder* b = make("B");
    Frame(0.001f);  // no fixed step: Start, Update and LateUpdate only
    // B has started and now leaves the list; the frame that follows lets the list close up without
    // it.
    b->set_enabled(false);
    Frame(0.001f);
    // X enters and leaves with no frame in between, so it never starts. B then comes back behind
    // it, which is where a started flag kept by position could end up on the wrong member.
    Object::Destroy(make("X")->gameObject());
    b->set_enabled(true);
    // Drops the setup calls, B's one rightful Start among them. A B.Start found later is therefore
    // a second one.
    Take();
    // The test's six frames of 0.001 s add up to 0.006 s, well under one fixed step.
    Frames(3, 0.001f);
    make("E");
    Frame(0.001f);
    const Log log = Take();
    auto count = [&log](const std::string& entry) { return std::count(log.begin(), log.end(), entry); };
    // Three frames before E was made and one after.
    EXPECT_EQ(count("A.Update"), 4);
    EXPECT_EQ(count("X.Update"), 0);
    EXPECT_EQ(count("B.Update"), 4);
    EXPECT_EQ(count("B.LateUpdate"), 4);
    EXPECT_EQ(count("B.Start"), 0);
    EXPECT_EQ(count("E.Start"), 1);
    EXPECT_EQ(count("E.Update"), 1);
    // Both entries are known to exist from the counts above, so comparing positions compares the
    // order of the calls.
    EXPECT_LT(std::find(log.begin(), log.end(), "E.Start"), std::find(log.begin(), log.end(), "E.Update"));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    go->AddComponent<Recorder>();
    // A frame passes to show that an inactive object gets no hooks from the loop either.
    Frame();
    EXPECT_TRUE(Take().empty());
    go->SetActive(true);
    EXPECT_EQ(Take(), (Log{"R.Awake", "R.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotStartOrUpdate) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    auto* r = go->AddComponent<Recorder>();
    r->set_enabled(false);
    go->SetActive(true);
    Frames(2);
    // Awake follows the object's activation even when the component is disabled; OnEnable and
    // Start wait for the component itself.
    EXPECT_EQ(Take(), (Log{"R.Awake"}));
    r->set_enabled(true);
    // Three frames make 0.05 s, and the second fixed step falls due at 0.04 s, so this frame holds
    // one. Start must come before FixedUpdate as well as Update.
    Frame();
    EXPECT_EQ(Take(), (Log{"R.OnEnable", "R.Start", "R.FixedUpdate", "R.Update", "R.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationReachesTheWholeSubtreeButStopsAtInactiveChildren) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    GameObject* off = GameObject::Create("Off", parent->transform());
    // Switched off before its Recorder is added, so that Recorder never wakes and must not show up
    // in the logs below.
    off->SetActive(false);
    parent->AddComponent<Recorder>()->id = "P";
    child->AddComponent<Recorder>()->id = "C";
    off->AddComponent<Recorder>()->id = "Off";
    // Drops the Awake and OnEnable entries, which were logged under the default id.
    Take();

    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own switch is untouched; it is inactive through its parent. That is why
    // reactivating the parent brings it back but leaves Off alone.
    EXPECT_TRUE(child->activeSelf());
    // The parent's hooks run before the child's, in both directions.
    EXPECT_EQ(Take(), (Log{"P.OnDisable", "C.OnDisable"}));
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Log{"P.OnEnable", "C.OnEnable"}));
    EXPECT_FALSE(off->activeInHierarchy());
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    GameObject* inactive = GameObject::Create("Inactive");
    inactive->SetActive(false);
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    Take();
    // The object's own switch does not change here; its place in the tree alone decides whether it
    // is active.
    go->transform()->SetParent(inactive->transform());
    EXPECT_EQ(Take(), (Log{"R.OnDisable"}));
    go->transform()->SetParent(nullptr);
    // Back at the root it is enabled again, without a second Awake.
    EXPECT_EQ(Take(), (Log{"R.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyEmptiesRefsAtOnceAndFreesAtTheEndOfTheFrame) {
    GameObject* go = GameObject::Create("A");
    GameObject* child = GameObject::Create("B", go->transform());
    auto* r = child->AddComponent<Recorder>();
    Ref<GameObject> ref(go);
    Ref<Recorder> compRef(r);
    // The three refs cover the destroyed object's child as well: its added component and its
    // built-in transform must empty along with the root.
    Ref<Transform> childTransform(child->transform());

    Object::Destroy(go);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(childTransform);
    EXPECT_TRUE(go->IsDestroyed());
    EXPECT_EQ(GameObject::Find("A"), nullptr);
    // Still in memory until the frame ends: raw pointers held during this call stay valid.
    EXPECT_EQ(go->name(), "A");
    Frame();
    EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 0);
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    Take();
    Object::Destroy(r);
    EXPECT_EQ(Take(), (Log{"R.OnDisable", "R.OnDestroy"}));
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    Frames(2);
    // The destroyed behaviour must also have left the frame loop, though its object is still
    // active.
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(go->components().size(), 1u);  // only the transform is left
}

TEST_F(LifecycleTest, DelayedDestroyHappensAfterTheDelay) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> ref(go);
    Object::Destroy(go, 0.5f);
    Frames(29);  // 0.483 s
    EXPECT_TRUE(ref);
    // 31 frames are 0.517 s. The checks avoid frame 30, where rounding would decide whether 0.5 s
    // had been reached.
    Frames(2);
    EXPECT_FALSE(ref);
}

// Changes the set of live objects from inside the update loop, by both removing and adding. Update
// may carry on after Destroy because the memory stays until the frame ends.
class SelfDestroyer : public MonoBehaviour {
public:
    int updates = 0;
    void Update() override {
        ++updates;
        Destroy(gameObject());
        GameObject::Create("made during update")->AddComponent<Plain>();
    }
};

TEST_F(LifecycleTest, ObjectsDestroyedOrCreatedDuringUpdateAreSafe) {
    for (int i = 0; i < 10; ++i) GameObject::Create("S")->AddComponent<SelfDestroyer>();
    // More than one frame, so the loop also runs after the destroyed objects have been freed and
    // the new ones have joined.
    Frames(3);
    EXPECT_EQ(GameObject::Find("S"), nullptr);
    EXPECT_NE(GameObject::Find("made during update"), nullptr);
}

TEST_F(LifecycleTest, PlainBehavioursAreNotCalledEachFrame) {
    // A class without frame hooks costs nothing per frame; this pins that it still starts.
    struct Starter : MonoBehaviour {
        int starts = 0;
        void Start() override { ++starts; }
    };
    auto* s = GameObject::Create("A")->AddComponent<Starter>();
    Frames(3);
    EXPECT_EQ(s->starts, 1);
}

TEST_F(LifecycleTest, DontDestroyOnLoadSurvivesUnloadingTheScene) {
    Scene* level = SceneManager::CreateScene("Level");
    // New objects go into the active scene, so both objects below belong to `level` until Keep is
    // moved out.
    SceneManager::SetActiveScene(level);
    GameObject* keep = GameObject::Create("Keep");
    GameObject* lose = GameObject::Create("Lose");
    Object::DontDestroyOnLoad(keep);
    Ref<GameObject> keepRef(keep), loseRef(lose);
    int unloaded = 0;
    // Counts unloads of `level` alone. The handler captures locals by reference, so it must be
    // disconnected before the test returns.
    int id = SceneManager::sceneUnloaded().Connect([&](Scene* s) { unloaded += s == level; });
    SceneManager::UnloadScene(level);
    SceneManager::sceneUnloaded().Disconnect(id);
    EXPECT_EQ(unloaded, 1);
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(loseRef);
    // Keep survives because it now belongs to the persistent scene, which the unload does not
    // touch.
    EXPECT_EQ(keep->scene(), SceneManager::PersistentScene());
    EXPECT_EQ(GameObject::Find("Keep"), keep);
}

}  // namespace
