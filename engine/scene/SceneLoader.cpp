/*
 * Finds scenes in the built-in list or in loaded bundles and builds them for the scene manager,
 * either at once or through queued asynchronous jobs. A job reads and parses on its own thread;
 * the pump then builds its objects on the main thread and activates it by calling the scene
 * manager, which comes back to the source's Build. The two meet in the source's pending slot: the
 * job's staged objects are put there just before that call and taken out just after, so Build
 * commits them without reading the file again.
 */
#include "engine/scene/SceneLoader.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/resources/AssetBundle.h"
#include "engine/resources/Resources.h"
#include "engine/resources/detail/BundleScope.h"
#include "engine/resources/detail/ResourceSystem.h"
#include "engine/scene/detail/SceneDocument.h"

namespace engine {

namespace detail {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSceneListFile = "SceneList.json";

/// Where a scene's file is and how to read it from another thread.
struct SceneLocation {
    bool found = false;
    // Stays -1 for a scene found in a bundle; built-in scenes get their position in the list.
    int buildIndex = -1;
    std::string file;  // inside the scope
    // Belongs to the resource system or to the bundle, not to this struct, so for a bundle scene
    // it must not be used once the bundle is gone.
    AssetScope* scope = nullptr;
    // Tested before the objects are built, to find out whether the bundle was unloaded while the
    // worker ran.
    Ref<AssetBundle> bundle;
    std::string scenePath;  // what Scene::path() reports
    std::string describe;   // the file as messages name it
    std::string diskPath;
    // Set for bundle scenes only. The shared ownership keeps the archive readable for the worker
    // even if the bundle is unloaded meanwhile.
    std::shared_ptr<ZipArchive> archive;

    // Uses just the values stored here and asks nothing of the resource system, so a worker can
    // call it on its job's copy.
    bool ReadBytes(std::string* bytes, std::string* error) const {
        if (archive) return archive->Read(file, bytes, error);
        if (!ReadWholeFile(diskPath, bytes)) {
            if (error) *error = describe + ": the file cannot be read";
            return false;
        }
        return true;
    }
};

struct SceneListEntry {
    std::string name;
    std::string path;
};

/// The built-in scene list, read again when the file or the resources folder changes.
class SceneList {
public:
    // Compares the root, the file's existence and its write time with those of the last read, and
    // reads again if one differs. The returned reference is to the cache itself, which a later
    // call may refill.
    const std::vector<SceneListEntry>& entries() {
        const std::string& root = Resources::root();
        const std::string file = root + "/" + kSceneListFile;
        std::error_code ec;
        auto stamp = fs::last_write_time(file, ec);
        bool exists = !ec;
        if (root == root_ && exists == exists_ && (!exists || stamp == stamp_)) return entries_;
        // The new state is stored before reading, so a malformed list is logged once and then
        // stays empty until the file changes, instead of being parsed and logged on each call.
        root_ = root;
        exists_ = exists;
        stamp_ = stamp;
        entries_.clear();
        if (exists) Read(file);
        return entries_;
    }

private:
    void Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        Json doc;
        std::string error;
        if (!ParseDocument(s.str(), kSceneListFile, &doc, &error)) {
            Debug::LogError(error);
            return;
        }
        // An iterator may only be asked of an object here, so the checks below test is_object
        // first and rely on short-circuiting before they dereference anything.
        auto scenes = doc.is_object() ? doc.find("scenes") : doc.end();
        if (!doc.is_object() || scenes == doc.end() || !scenes->is_array()) {
            Debug::LogError(std::string(kSceneListFile) +
                            ": /scenes: expected an array of {\"name\", \"path\"} entries");
            return;
        }
        for (size_t i = 0; i < scenes->size(); ++i) {
            const Json& e = (*scenes)[i];
            auto name = e.is_object() ? e.find("name") : e.end();
            auto path = e.is_object() ? e.find("path") : e.end();
            if (!e.is_object() || name == e.end() || path == e.end() || !name->is_string() || !path->is_string() ||
                name->get_ref<const std::string&>().empty() ||
                !IsValidResourcePath(path->get_ref<const std::string&>())) {
                Debug::LogError(std::string(kSceneListFile) + ": /scenes/" + std::to_string(i) +
                                ": expected {\"name\": \"Main\", \"path\": \"scenes/Main\"}");
                // A bad entry is dropped and the rest are kept. Build indices count the kept
                // entries: if the second of three is bad, the third gets index 1.
                continue;
            }
            entries_.push_back({name->get<std::string>(), path->get<std::string>()});
        }
    }

    std::string root_;
    bool exists_ = false;
    fs::file_time_type stamp_{};
    std::vector<SceneListEntry> entries_;
};

}  // namespace

// The scene manager's view of scene files. The pending slot holds staged objects for one name,
// owned either by prepared_ or by an asynchronous job.
class SceneFileSource final : public SceneSource {
public:
    bool CanLoad(const std::string& name) const override {
        // A pending scene counts as loadable without another look at the disk or the bundles.
        if (pending_ && pendingName_ == name) return true;
        return Locate(name).found;
    }

    // Does all the work that can fail, reading, parsing and building, and leaves the result
    // pending, so that the following Build of the same name only has to commit it.
    bool Prepare(const std::string& name, std::string* error) override {
        if (pending_ && pendingName_ == name) return true;
        SceneLocation loc = Locate(name);
        if (!loc.found) {
            if (error) *error = "no built-in scene or loaded bundle holds it";
            return false;
        }
        std::string bytes;
        ParsedDocument doc;
        prepared_ = std::make_unique<StagedScene>();
        if (!loc.ReadBytes(&bytes, error) || !ParseAnyDocument(std::move(bytes), loc.describe, &doc, error) ||
            !BuildScene(doc, loc.describe, loc.scope, prepared_.get(), error)) {
            prepared_.reset();
            return false;
        }
        SetPending(prepared_.get(), name, loc);
        return true;
    }

    // Commits the pending objects if they are for this name; otherwise it runs the whole load
    // here. In that second path the scene is touched only after the last step that can fail.
    bool Build(const std::string& name, Scene* scene, std::string* error) override {
        if (pending_ && pendingName_ == name) {
            pending_->CommitTo(scene);
            scene->set_path(pendingLocation_.scenePath);
            scene->set_buildIndex(pendingLocation_.buildIndex);
            // Only objects staged by Prepare are released here. Those of an asynchronous job
            // belong to the job, and its activation clears the slot.
            if (pending_ == prepared_.get()) {
                ClearPending();
                prepared_.reset();
            }
            return true;
        }
        SceneLocation loc = Locate(name);
        if (!loc.found) {
            if (error) *error = "no built-in scene or loaded bundle holds it";
            return false;
        }
        std::string bytes;
        ParsedDocument doc;
        StagedScene staged;
        if (!loc.ReadBytes(&bytes, error) || !ParseAnyDocument(std::move(bytes), loc.describe, &doc, error) ||
            !BuildScene(doc, loc.describe, loc.scope, &staged, error))
            return false;
        staged.CommitTo(scene);
        scene->set_path(loc.scenePath);
        scene->set_buildIndex(loc.buildIndex);
        return true;
    }

    // Searches the built-in list before the bundles, so a built-in scene hides a bundle scene of
    // the same name. Callers must test found first, since a failed search can leave a tried file
    // name in the result.
    SceneLocation Locate(const std::string& name) const {
        SceneLocation loc;
        auto& system = ResourceSystem::Get();
        const auto& list = sceneList_.entries();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].name != name && list[i].path != name) continue;
            FolderScope& folder = system.folder();
            // The cooked file is preferred and the JSON one is the fallback. If neither exists the
            // search goes on, through later entries and then the bundles.
            loc.file = list[i].path + kCookedSceneExtension;
            if (!folder.Exists(loc.file)) loc.file = list[i].path + kSceneExtension;
            if (!folder.Exists(loc.file)) continue;
            loc.found = true;
            loc.buildIndex = static_cast<int>(i);
            loc.scope = &folder;
            loc.scenePath = list[i].path;
            loc.describe = folder.Describe(loc.file);
            loc.diskPath = folder.DiskPath(loc.file);
            return loc;
        }
        for (const auto& b : system.bundles()) {
            for (const auto& entry : b->scope().archive()->entries()) {
                std::string scene = SceneNameOfEntry(entry);
                // A bundle scene answers to its short scene name or to its full entry path;
                // entries that are not scenes yield an empty name and are skipped.
                if (scene.empty() || (scene != name && entry != name)) continue;
                loc.found = true;
                loc.file = entry;
                loc.scope = &b->scope();
                loc.bundle = Ref<AssetBundle>(b.get());
                loc.scenePath = "bundle:" + b->name() + "/" + entry;
                loc.describe = b->scope().Describe(entry);
                loc.archive = b->scope().archive();
                return loc;
            }
        }
        return loc;
    }

    std::vector<std::string> BuiltInNames() const {
        std::vector<std::string> out;
        for (const auto& e : sceneList_.entries()) out.push_back(e.name);
        return out;
    }

    /// The staged objects the next Build of `name` hands over instead of reading the file.
    void SetPending(StagedScene* staged, const std::string& name, const SceneLocation& loc) {
        pending_ = staged;
        pendingName_ = name;
        pendingLocation_ = loc;
    }
    void ClearPending() {
        pending_ = nullptr;
        pendingName_.clear();
        pendingLocation_ = SceneLocation();
    }

private:
    mutable SceneList sceneList_;
    std::unique_ptr<StagedScene> prepared_;  // staged by Prepare for a load without a job
    StagedScene* pending_ = nullptr;
    std::string pendingName_;
    SceneLocation pendingLocation_;
};

// Kept in a function-local static, so it is constructed on first use.
std::function<void(WorkerStep)>& workerGate() {
    static std::function<void(WorkerStep)> gate;
    return gate;
}

/// One asynchronous load.
struct SceneLoadJob {
    std::shared_ptr<AsyncOperation> op;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    uint64_t startPump = 0;
    /// Another scene source is installed: the scene is built by it at activation.
    bool viaOtherSource = false;
    SceneLocation location;

    std::thread worker;
    // Written by the worker before it sets `workerDone` (release); read after seeing it set.
    ParsedDocument doc;
    bool parsed = false;
    std::string workerError;
    std::atomic<bool> workerDone{false};
    /// How far the worker is: kWorkerReading, kWorkerParsing, kWorkerParsed.
    std::atomic<float> workerProgress{0.0f};

    StagedScene staged;
    bool isStaged = false;
    bool done = false;

    static constexpr float kWorkerReading = 0.1f;
    static constexpr float kWorkerParsing = 0.4f;
    static constexpr float kWorkerParsed = 0.8f;

    // A std::thread destroyed while joinable terminates the program, and the worker writes to this
    // job's members, so destruction waits for it to finish.
    ~SceneLoadJob() {
        if (worker.joinable()) worker.join();
    }

    // Progress only rises. If overlapping is switched on when a load already shows 0.5, the
    // worker's 0.4 is ignored and 0.5 stays until a higher value comes.
    void SetProgress(float p) {
        if (p > op->progress_) op->progress_ = p;
    }

    // The location must be set before this call. The thread keeps a pointer to the job, so the job
    // must stay at one address; the queue holds it by unique_ptr for that.
    void StartWorker() {
        // The gate is copied on the calling thread, so replacing it later does not affect a worker
        // that is already running.
        std::function<void(WorkerStep)> gate = workerGate();
        worker = std::thread([this, gate] {
            if (gate) gate(WorkerStep::BeforeRead);
            workerProgress.store(kWorkerReading, std::memory_order_relaxed);
            std::string bytes;
            bool ok = location.ReadBytes(&bytes, &workerError);
            if (ok) {
                workerProgress.store(kWorkerParsing, std::memory_order_relaxed);
                if (gate) gate(WorkerStep::BeforeParse);
                ok = ParseAnyDocument(std::move(bytes), location.describe, &doc, &workerError);
            }
            parsed = ok;
            workerProgress.store(kWorkerParsed, std::memory_order_relaxed);
            // This must remain the last write: the release store publishes doc, parsed and
            // workerError to the thread that reads the flag with acquire.
            workerDone.store(true, std::memory_order_release);
        });
    }

    // A load through another source has no worker, so it counts as done from the start.
    bool WorkerDone() const { return viaOtherSource || workerDone.load(std::memory_order_acquire); }

    /// The objects built, inactive and outside every scene.
    bool Stage() {
        if (viaOtherSource) return true;
        // Blocks until the worker is finished. In the fixed-frame mode this is where a slow read
        // holds up the frame; joining also makes the worker's results visible here.
        if (worker.joinable()) worker.join();
        if (!parsed) return Fail(workerError);
        // An archive means a bundle scene. If its bundle reference has become null, the scope
        // pointer is no longer valid and building must not start.
        if (location.archive && !location.bundle)
            return Fail("the bundle holding '" + name + "' was unloaded before the scene was loaded");
        std::string error;
        if (!BuildScene(doc, location.describe, location.scope, &staged, &error)) return Fail(error);
        // The parsed document is no longer needed and may be large, so its memory is given back
        // while the job waits for activation.
        doc = ParsedDocument();
        return true;
    }

    // Returns false in order that Stage can log, finish the operation and leave in one statement.
    bool Fail(const std::string& error) {
        Debug::LogError("Scene '" + name + "' failed to load: " + error);
        Complete(nullptr, error);
        return false;
    }

    void Complete(Scene* scene, const std::string& error) {
        // Set before Finish runs the callbacks, so the job already counts as finished if one of
        // them looks at or adds to the queue's work.
        done = true;
        // Without a scene, objects that were staged have no owner to go to and are destroyed.
        if (!scene) staged.Discard();
        op->Finish(scene, error);
    }
};

// The queue of asynchronous loads, advanced once per pump. It registers itself with the engine
// when Get is first called.
class LoaderSystem final : public Subsystem {
public:
    static LoaderSystem& Get() {
        static LoaderSystem system;
        return system;
    }

    std::shared_ptr<SceneFileSource> source = std::make_shared<SceneFileSource>();
    std::deque<std::unique_ptr<SceneLoadJob>> jobs;
    uint64_t pumps = 0;
    bool overlapFrames = false;

    // Works in three passes: stage the jobs that are due, activate staged ones from the front,
    // then drop finished ones from the front. With the fixed timing, a load started at pump 10
    // shows 0.5 at pump 11 and is staged at pump 12, where it can also activate.
    void Pump() override {
        ++pumps;
        // Indexed on purpose: completed callbacks run inside these loops and may start new loads.
        // Appending to a deque invalidates its iterators, while the job references stay good
        // because the jobs are held by pointer.
        for (size_t i = 0; i < jobs.size(); ++i) {
            SceneLoadJob& job = *jobs[i];
            if (job.done || job.isStaged) continue;
            if (overlapFrames) {
                // Frames go on while the worker reads and parses; the objects are built at the first
                // pump that finds it done (never in the call that started the load).
                if (pumps >= job.startPump + 1 && job.WorkerDone()) {
                    // On failure Stage has already marked the job done, so it is left unstaged and
                    // the activation pass skips it without holding up later loads.
                    if (job.Stage()) {
                        job.isStaged = true;
                        job.SetProgress(0.9f);
                    }
                } else {
                    job.SetProgress(job.workerProgress.load(std::memory_order_relaxed));
                }
            } else if (pumps >= job.startPump + 2) {
                if (job.Stage()) {
                    job.isStaged = true;
                    job.SetProgress(0.9f);
                }
            } else if (pumps >= job.startPump + 1) {
                job.SetProgress(0.5f);
            }
        }
        // Activation strictly in request order: a load waiting for permission holds up the rest.
        for (size_t i = 0; i < jobs.size(); ++i) {
            SceneLoadJob& job = *jobs[i];
            if (job.done) continue;
            if (!job.isStaged || !job.op->allowSceneActivation) break;
            Activate(job);
        }
        while (!jobs.empty() && jobs.front()->done) jobs.pop_front();
    }

    // Destroying the jobs waits for running workers. Their operations are not finished by this, so
    // completed callbacks still waiting are not called.
    void Reset() override {
        jobs.clear();
        pumps = 0;
        overlapFrames = false;
    }

private:
    LoaderSystem() { Engine::Instance().AddSubsystem(this, SubsystemOrder::SceneLoading); }
    ~LoaderSystem() override {
        Engine::Instance().RemoveSubsystem(this);
        jobs.clear();
    }

    // Hands a staged job to the scene manager. A job for another source has nothing staged and
    // simply asks for the scene by name.
    void Activate(SceneLoadJob& job) {
        // The staged objects can only be picked up by this source's Build, so a job whose source
        // is no longer installed has to fail.
        if (!job.viaOtherSource && SceneManager::sceneSource() != source.get()) {
            job.Fail("the scene source was replaced while the scene was loading");
            return;
        }
        if (!job.viaOtherSource) source->SetPending(&job.staged, job.name, job.location);
        Scene* scene = SceneManager::LoadScene(job.name, job.mode);
        // Cleared whether or not the load succeeded: the slot points into the job, which leaves
        // the queue soon after.
        source->ClearPending();
        job.Complete(scene, scene ? "" : "the scene manager could not build it");
    }
};

}  // namespace detail

// --- AsyncOperation ------------------------------------------------------------------------

Scene* AsyncOperation::scene() const {
    // The scene is looked up by handle each time instead of being kept as a pointer, so the result
    // is null once the scene is no longer among the loaded ones.
    if (!sceneHandle_) return nullptr;
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        if (Scene* s = SceneManager::GetSceneAt(i); s->handle() == sceneHandle_) return s;
    return nullptr;
}

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation*)> callback) {
    if (!callback) return;
    // After completion the callback runs immediately, inside this call, and is not stored.
    if (isDone_) {
        callback(this);
        return;
    }
    completed_.push_back(std::move(callback));
}

// The first call decides the outcome and later ones do nothing. On failure the operation is done,
// but its progress stays where it was and its scene handle stays unset.
void AsyncOperation::Finish(Scene* scene, std::string error) {
    if (isDone_) return;
    isDone_ = true;
    error_ = std::move(error);
    if (scene) {
        sceneHandle_ = scene->handle();
        progress_ = 1.0f;
    }
    // Moved out first so the loop runs over a list no callback can change. One registered from
    // within a callback runs at once, because isDone_ is already true.
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& cb : callbacks) {
        // A standard exception from one callback is logged and the remaining callbacks still run.
        try {
            cb(this);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("A scene load's completed callback threw: ") + e.what());
        }
    }
}

// --- SceneLoader ---------------------------------------------------------------------------

void SceneLoader::SetOverlapFrames(bool overlap) { detail::LoaderSystem::Get().overlapFrames = overlap; }

bool SceneLoader::overlapFrames() { return detail::LoaderSystem::Get().overlapFrames; }

void detail::SetSceneLoadWorkerGate(std::function<void(WorkerStep)> gate) { workerGate() = std::move(gate); }

void SceneLoader::Install() {
    auto& loader = detail::LoaderSystem::Get();
    // Calling this again while the source is installed changes nothing.
    if (SceneManager::sceneSource() != loader.source.get()) SceneManager::SetSceneSource(loader.source);
}

bool SceneLoader::IsInstalled() { return SceneManager::sceneSource() == detail::LoaderSystem::Get().source.get(); }

std::vector<std::string> SceneLoader::GetBuiltInScenes() { return detail::LoaderSystem::Get().source->BuiltInNames(); }

std::shared_ptr<AsyncOperation> SceneLoader::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto& loader = detail::LoaderSystem::Get();
    if (!SceneManager::sceneSource()) Install();
    if (!SceneManager::CanLoadScene(name)) {
        Debug::LogError("Scene '" + name +
                        "' couldn't be loaded because it has not been added to the build or no "
                        "loaded bundle holds it");
        return nullptr;
    }
    auto job = std::make_unique<detail::SceneLoadJob>();
    job->op = std::make_shared<AsyncOperation>();
    job->op->sceneName_ = name;
    job->name = name;
    job->mode = mode;
    // Timing is counted from the current pump number, so a load started by a callback during a
    // pump has to wait for a later one.
    job->startPump = loader.pumps;
    if (SceneManager::sceneSource() == loader.source.get()) {
        // Located on the calling thread, because the search uses the cached scene list and the
        // loaded bundles; the worker sees only the copy in the job.
        job->location = loader.source->Locate(name);
        job->StartWorker();
    } else {
        job->viaOtherSource = true;
    }
    // Copied before the job is moved into the queue, after which the local pointer is empty.
    auto op = job->op;
    loader.jobs.push_back(std::move(job));
    return op;
}

}  // namespace engine
