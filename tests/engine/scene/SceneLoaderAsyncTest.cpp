// Asynchronous scene loads: progress up to 0.9 until activation, then 1 with the scene active;
// the same frames every run; failures leave the current scene in place.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SceneTestSupport.h"
#include "engine/core/Debug.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/AssetBundleWriter.h"
#include "engine/resources/detail/ResourceSystem.h"

namespace scene_test {
namespace {

using namespace engine;

// Gives each test an active scene Main with one awake Probe on Menu. Loads are moved on by calling
// Frame, so a test decides exactly how far a load has come when it looks.
class SceneLoaderAsyncTest : public SceneFixture {
protected:
    // The scene list and files have to be in place before Main is loaded by name. ResetCounters
    // comes last because Menu's Probe wakes during that load; afterwards the hook counters are 0,
    // while LiveCount still counts that Probe.
    void SetUp() override {
        SceneFixture::SetUp();
        Debug::SetConsoleEnabled(false);
        Write("SceneList.json", R"({"scenes": [{"name": "Main", "path": "scenes/Main"},
                                                {"name": "Minuet", "path": "scenes/Minuet"},
                                                {"name": "Broken", "path": "scenes/Broken"}]})");
        Write("scenes/Main.scene.json", R"({"objects": [{"name": "Menu", "components": [{"type": "Probe"}]}]})");
        Write("scenes/Minuet.scene.json", R"({"objects": [{"name": "Line", "components": [{"type": "Probe",
            "fields": {"peer": {"ref": "Camera"}}}]}, {"name": "Camera", "components": [{"type": "Probe"}]}]})");
        // The text is valid JSON, so parsing succeeds; the load fails later, when "many" is put
        // into the int field count.
        Write("scenes/Broken.scene.json",
              R"({"objects": [{"name": "X", "components": [{"type": "Probe", "fields": {"count": "many"}}]}]})");
        main_ = SceneManager::LoadScene("Main");
        ASSERT_NE(main_, nullptr);
        ResetCounters();
    }
    void TearDown() override {
        // The engine is reset while the console is still off; output is switched on again for the
        // tests that follow.
        SceneFixture::TearDown();
        Debug::SetConsoleEnabled(true);
    }
    static void Frame() { Engine::Instance().Step(1.0f / 60); }

    Scene* main_ = nullptr;
};

TEST_F(SceneLoaderAsyncTest, ProgressStopsAtNinetyPercentUntilActivationIsAllowed) {
    auto op = SceneLoader::LoadSceneAsync("Minuet");
    ASSERT_NE(op, nullptr);
    // Has to be set before the frames run, since a load that is free to activate does so on its
    // second frame.
    op->allowSceneActivation = false;
    int completed = 0;
    op->OnCompleted([&](AsyncOperation* o) {
        ++completed;
        EXPECT_EQ(o, op.get());
        // Completion is reported after the switch: the new scene is already the active one when
        // the callback runs.
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Minuet");
    });
    EXPECT_EQ(op->progress(), 0.0f);
    EXPECT_FALSE(op->isDone());

    std::vector<float> seen;
    for (int i = 0; i < 10; ++i) {
        Frame();
        seen.push_back(op->progress());
        EXPECT_FALSE(op->isDone());
        EXPECT_EQ(SceneManager::GetActiveScene(), main_);
        EXPECT_NE(GameObject::Find("Menu"), nullptr);
        EXPECT_EQ(GameObject::Find("Line"), nullptr);  // built, but in no scene and not awake
        EXPECT_EQ(Probe::awakes, 0);
    }
    // The first frame brings 0.5 and the second 0.9, where it stays for the other eight. Exact
    // values are compared because without overlap a load takes the same frames on each run.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}));
    EXPECT_EQ(completed, 0);

    op->allowSceneActivation = true;
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_TRUE(op->error().empty());
    ASSERT_NE(op->scene(), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene(), op->scene());
    // The default mode replaces what was loaded, so Main is gone and one scene is left.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Probe::destroys, 1);                                                  // the menu went with its scene
    EXPECT_EQ(Probe::awakeScenes, (std::vector<std::string>{"Minuet", "Minuet"}));  // woke in their scene
    GameObject* line = GameObject::Find("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComponent<Probe>()->peer.get(), GameObject::Find("Camera")->GetComponent<Probe>());
    EXPECT_TRUE(line->GetComponent<Probe>()->peerSetAtAwake);
    // The objects wait under the staging area until activation moves them into their scene;
    // nothing may stay behind there.
    EXPECT_EQ(detail::ResourceSystem::Get().stagingArea()->childCount(), 0);

    int late = 0;
    op->OnCompleted([&](AsyncOperation*) { ++late; });  // already done: at once
    EXPECT_EQ(late, 1);
    Frame();
    // The later frame must not report completion to the first callback again.
    EXPECT_EQ(completed, 1);
}

TEST_F(SceneLoaderAsyncTest, WithActivationAllowedTheSceneIsActiveOnTheSecondFrame) {
    std::vector<std::string> loaded;
    int id = SceneManager::sceneLoaded().Connect([&](Scene* s, LoadSceneMode) { loaded.push_back(s->name()); });
    auto op = SceneLoader::LoadSceneAsync("Minuet");
    ASSERT_NE(op, nullptr);
    Frame();
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(op->progress(), 0.5f);
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Minuet");
    EXPECT_EQ(loaded, std::vector<std::string>{"Minuet"});
    // The handler holds a reference to the local vector, so it has to be taken off before the test
    // returns.
    SceneManager::sceneLoaded().Disconnect(id);
}

/// Holds a load's worker at each step until the test lets it past.
class WorkerGate {
public:
    // The callback runs on the worker's thread. It notes the step reached, wakes the test and
    // waits until passed_ is greater than that step's value: with passed_ at 1, a worker at value
    // 0 goes on and one at value 1 is held.
    WorkerGate() {
        detail::SetSceneLoadWorkerGate([this](detail::WorkerStep step) {
            std::unique_lock lock(m_);
            waitingAt_ = static_cast<int>(step);
            cv_.notify_all();
            // A hang guard: a loader that blocks on its worker gets it back in the end, and fails.
            cv_.wait_for(lock, std::chrono::seconds(20), [&] { return passed_ > static_cast<int>(step); });
        });
    }
    ~WorkerGate() {
        // Lets a held worker past both steps before the callback is removed; otherwise it would
        // sit there until its 20 seconds ran out.
        Release(2);
        detail::SetSceneLoadWorkerGate(nullptr);
    }
    /// Waits (a hang guard, not a timing) until the worker stands at `step`.
    bool WaitUntilAt(detail::WorkerStep step) {
        std::unique_lock lock(m_);
        // waitingAt_ is not cleared when the worker goes on, so this means the step was the last
        // one reached. A step the worker has already left for the next no longer matches.
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return waitingAt_ == static_cast<int>(step); });
    }
    /// Lets the worker past the steps before `steps`.
    void Release(int steps) {
        std::lock_guard lock(m_);
        // Taking the maximum means a later call with a smaller number cannot close a step that was
        // already opened.
        passed_ = std::max(passed_, steps);
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // -1 matches no step until the worker has reached its first one.
    int waitingAt_ = -1;
    int passed_ = 0;
};

TEST_F(SceneLoaderAsyncTest, OverlappedFramesGoOnWhileTheWorkerReadsAndParsesAndOnlyTheBuildWaitsForIt) {
    SceneLoader::SetOverlapFrames(true);
    // Installed before the load is requested, so the worker cannot slip past its first step
    // unseen. It is held by pointer so the test can drop it before the engine is reset.
    auto gate = std::make_unique<WorkerGate>();
    auto op = SceneLoader::LoadSceneAsync("Minuet");
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    Transform* staging = detail::ResourceSystem::Get().stagingArea();

    // Each step the worker is held at, frames keep coming and progress shows how far it got.
    const struct {
        detail::WorkerStep step;
        float progress;
    } steps[] = {{detail::WorkerStep::BeforeRead, 0.0f}, {detail::WorkerStep::BeforeParse, 0.4f}};
    for (int i = 0; i < 2; ++i) {
        // When this fails the test ends at once, and the gate's destructor lets the worker go.
        ASSERT_TRUE(gate->WaitUntilAt(steps[i].step));
        // If a frame waited for the worker it would hang here until the guard gave way, and the
        // progress would no longer match the held step.
        for (int f = 0; f < 5; ++f) {
            Frame();
            EXPECT_EQ(op->progress(), steps[i].progress);
            EXPECT_FALSE(op->isDone());
            EXPECT_EQ(staging->childCount(), 0);  // nothing is built before the worker is done
            EXPECT_EQ(SceneManager::GetActiveScene(), main_);
        }
        gate->Release(i + 1);
    }
    // Parsed: the next frames build the objects (on this thread) and wait for activation.
    for (int f = 0; f < 3000 && op->progress() < 0.9f; ++f) {
        // How long the released worker needs is not known, so the loop polls instead of counting
        // on a fixed frame: 3000 rounds of 10 ms give it about 30 seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frame();
    }
    ASSERT_EQ(op->progress(), 0.9f);
    // Line and Camera, the two top-level objects of Minuet, are built but have not woken.
    EXPECT_EQ(staging->childCount(), 2);
    EXPECT_EQ(Probe::awakes, 0);
    for (int f = 0; f < 3; ++f) Frame();
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene(), main_);

    op->allowSceneActivation = true;
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Minuet");
    EXPECT_EQ(Probe::awakes, 2);
    EXPECT_EQ(staging->childCount(), 0);
    gate.reset();
    EXPECT_TRUE(SceneLoader::overlapFrames());
    // The overlap setting outlasts the load itself, as the line before shows; resetting the engine
    // is what turns it off.
    Engine::Instance().Reset();
    EXPECT_FALSE(SceneLoader::overlapFrames());  // back to the same frames every run
}

TEST_F(SceneLoaderAsyncTest, AdditiveAndQueuedLoadsActivateInRequestOrder) {
    auto first = SceneLoader::LoadSceneAsync("Minuet", LoadSceneMode::Additive);
    first->allowSceneActivation = false;
    Frame();
    auto second = SceneLoader::LoadSceneAsync("Main", LoadSceneMode::Additive);
    for (int i = 0; i < 4; ++i) Frame();
    // The second load is built and free to activate, yet stays at 0.9 because the one requested
    // before it is still held. Once that is allowed, a single frame finishes both.
    EXPECT_EQ(second->progress(), 0.9f);
    EXPECT_FALSE(second->isDone());  // held up by the first
    first->allowSceneActivation = true;
    Frame();
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(second->isDone());
    // Main from SetUp, Minuet and a second Main. Since two scenes now share a name, the check
    // below compares the pointer and not the name.
    EXPECT_EQ(SceneManager::sceneCount(), 3);
    EXPECT_EQ(SceneManager::GetActiveScene(), main_);  // additive loads do not take over
}

TEST_F(SceneLoaderAsyncTest, AFailedLoadReportsAndLeavesTheCurrentSceneInPlace) {
    auto op = SceneLoader::LoadSceneAsync("Broken");
    ASSERT_NE(op, nullptr);
    bool called = false;
    op->OnCompleted([&](AsyncOperation*) { called = true; });
    Frame();
    Frame();
    // Done means the load is over, not that it worked. A failure shows in the null scene, the
    // error text and a progress that stays below 1.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(called);
    EXPECT_EQ(op->scene(), nullptr);
    EXPECT_NE(
        op->error().find("scenes/Broken.scene.json: /objects/0/components/0/fields/count: expected a whole number"),
        std::string::npos)
        << op->error();
    EXPECT_LT(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene(), main_);
    EXPECT_NE(GameObject::Find("Menu"), nullptr);
    EXPECT_EQ(Probe::destroys, 0);
    Frame();
    // A Probe made for X before the bad field was met would be counted here as a second one.
    EXPECT_EQ(LiveCount::alive, 1);  // the menu's probe only

    // An unknown name gives no operation at all, unlike a listed scene that fails while loading.
    EXPECT_EQ(SceneLoader::LoadSceneAsync("Nowhere"), nullptr);
}

TEST_F(SceneLoaderAsyncTest, ABundleSceneLoadsAsyncAndIsGoneWithItsBundle) {
    testing_support::TempDir source;
    std::filesystem::create_directories(source.path() / "levels");
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the bundle is written from that folder.
    std::ofstream(source.path() / "levels/Sky.scene.json") << R"({"objects": [{"name": "Cloud"}]})";
    testing_support::TempDir out;
    ASSERT_TRUE(AssetBundleWriter::Write("sky", source.str(), out.file("sky")).success);
    AssetBundle* bundle = AssetBundle::LoadFromFile(out.file("sky"));
    ASSERT_NE(bundle, nullptr);

    auto op = SceneLoader::LoadSceneAsync("Sky");
    ASSERT_NE(op, nullptr);
    Frame();
    Frame();
    ASSERT_TRUE(op->isDone()) << op->error();
    EXPECT_NE(GameObject::Find("Cloud"), nullptr);

    // Unloaded while a load of its scene is under way: that load fails, nothing is built.
    auto pending = SceneLoader::LoadSceneAsync("Sky");
    ASSERT_NE(pending, nullptr);
    // The pending load has been requested but has not had a frame yet. It ends with an error,
    // while a new request for the same scene returns null.
    bundle->Unload(true);
    EXPECT_FALSE(SceneManager::CanLoadScene("Sky"));
    EXPECT_EQ(SceneLoader::LoadSceneAsync("Sky"), nullptr);
    Frame();
    Frame();
    EXPECT_TRUE(pending->isDone());
    EXPECT_NE(pending->error().find("was unloaded"), std::string::npos) << pending->error();
    // This Cloud came from the first load and stays in its scene after the bundle is unloaded.
    EXPECT_NE(GameObject::Find("Cloud"), nullptr);
}

TEST_F(SceneLoaderAsyncTest, AResetDropsLoadsUnderWay) {
    auto op = SceneLoader::LoadSceneAsync("Minuet");
    op->allowSceneActivation = false;
    Frame();
    Frame();
    // By now the objects of Minuet are built and waiting. The reset has to destroy them along with
    // Main, which brings the live count from three Probes to 0, and the operation the test still
    // holds never becomes done.
    Engine::Instance().Reset();
    SceneLoader::Install();
    Frame();
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(LiveCount::alive, 0);
}

}  // namespace
}  // namespace scene_test
