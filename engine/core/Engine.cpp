/*
 * Runs the frame: moves the clock, then takes behaviours, delayed calls, routines and subsystems
 * through fixed stages, and frees destroyed objects at the end. Behaviours sit in one list per
 * hook and are called once their Start has been handled. Code called from these stages can
 * register, cancel or destroy things, so removals are marked first and carried out when the walk
 * is over: list slots are nulled, invokes and routines flagged, objects queued. Reset clears these
 * lists and queues but keeps the subsystems registered.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/detail/TimeState.h"

namespace engine {

namespace {

// The values index `lists`, `started`, `listDirty` and a behaviour's `updateSlot_`, and the bit
// table in RegisterBehaviour must follow the same order.
enum HookList { kUpdate = 0, kLateUpdate = 1, kFixedUpdate = 2 };

constexpr size_t kFetchAhead = 48;

// One delayed or repeating call. It ends when `owner` no longer resolves; `ownerRaw` is only
// compared with other pointers, and a `repeat` of 0 or less means a single call.
struct InvokeEntry {
    Ref<MonoBehaviour> owner;
    const MonoBehaviour* ownerRaw;
    InvokeKey key;
    std::function<void()> fn;
    double due;
    float repeat;
    bool cancelled = false;
};

// Held by unique_ptr so its address stays put when the vector grows: `routineById` and a Resume in
// progress both point at it. While `running` is set the routine's code is on the stack and the
// handle must not be destroyed; `stopped` marks an entry that waits for removal.
struct RoutineEntry {
    uint64_t id;
    Ref<MonoBehaviour> owner;
    const MonoBehaviour* ownerRaw;
    Routine::Handle handle;
    uint64_t parent;
    bool running = false;
    bool stopped = false;
};

struct DelayedDestroy {
    Ref<Object> target;
    double due;
};

struct SubsystemEntry {
    Subsystem* system;
    SubsystemOrder order;
};

}  // namespace

struct Engine::Impl {
    std::vector<MonoBehaviour*> lists[3];
    // Parallel to the lists: whether the behaviour has started. Kept here, the loop reads no
    // behaviour that is not called, and a called one only where its call leads.
    std::vector<uint8_t> started[3];
    bool listDirty[3] = {false, false, false};
    std::vector<Ref<MonoBehaviour>> pendingStart;
    std::vector<InvokeEntry> invokes;
    std::vector<std::unique_ptr<RoutineEntry>> routines;
    std::unordered_map<uint64_t, RoutineEntry*> routineById;
    uint64_t nextRoutineId = 1;
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<GameObject*> freeObjects;
    std::vector<Component*> freeComponents;
    std::vector<SubsystemEntry> subsystems;
    std::vector<SubsystemEntry> frameSystems;  // the current frame's copy of subsystems (see Step)
    double fixedAccumulator = 0;
    bool quitNotified = false;

    // Closes the gaps left by UnregisterBehaviour and keeps the order. With A, null, C, the entry
    // C moves from slot 2 to slot 1, and its `updateSlot_` must follow or a later unregister would
    // miss it.
    void Compact(int list) {
        if (!listDirty[list]) return;
        auto& v = lists[list];
        auto& ready = started[list];
        size_t w = 0;
        for (size_t r = 0; r < v.size(); ++r) {
            if (!v[r]) continue;
            v[w] = v[r];
            ready[w] = ready[r];
            v[w]->updateSlot_[list] = static_cast<int>(w);
            ++w;
        }
        v.resize(w);
        ready.resize(w);
        listDirty[list] = false;
    }

    // Start may enable or create further behaviours, so the queue is swapped out and the loop goes
    // on until no more arrive. A behaviour that is inactive at its turn leaves the queue without a
    // Start.
    void FlushStarts() {
        while (!pendingStart.empty()) {
            std::vector<Ref<MonoBehaviour>> batch;
            batch.swap(pendingStart);
            for (auto& ref : batch) {
                MonoBehaviour* b = ref.get();
                if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
                // Set before the call, so a nested flush cannot start the behaviour twice.
                b->started_ = true;
                for (int l = 0; l < 3; ++l)
                    if (b->updateSlot_[l] >= 0) started[l][static_cast<size_t>(b->updateSlot_[l])] = 1;
                b->Start();
            }
        }
    }

    void RunList(int list, void (MonoBehaviour::*hook)()) {
        auto& v = lists[list];
        const auto& ready = started[list];
        // The length is fixed here, so behaviours registered during the walk wait for the next
        // pass. `v` is indexed afresh each time, since a push may move its storage.
        size_t n = v.size();
        for (size_t i = 0; i < n; ++i) {
            // Behaviours of a class lie side by side in its slabs, mostly in the order of this list;
            // with more of them than the caches hold, each one is still a wait on memory unless it
            // is fetched a few calls ahead: its start (the virtual table pointer) and the first
            // fields of its own class.
            if (i + kFetchAhead < n) {
                const char* ahead = reinterpret_cast<const char*>(v[i + kFetchAhead]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + sizeof(MonoBehaviour));
            }
            MonoBehaviour* b = v[i];
            // An entry is null after unregistering, and not ready while its Start is pending. A
            // behaviour first enabled during Update gets its Start in the next frame, because no
            // flush precedes LateUpdate.
            if (b && ready[i]) (b->*hook)();
        }
        Compact(list);
    }

    void FinishRoutine(RoutineEntry* e) {
        if (e->handle) {
            e->handle.destroy();
            e->handle = nullptr;
        }
    }

    // A child wait ends when the child is gone, stopped or done, with no frame check, so a parent
    // listed after its child can go on in the same pass. The other waits hold at least until the
    // next frame.
    bool RoutineReady(RoutineEntry* e) {
        const detail::RoutineWait& w = e->handle.promise().wait;
        const auto& t = detail::timeState();
        using K = detail::RoutineWait::Kind;
        if (w.kind == K::Child) {
            auto it = routineById.find(w.child);
            return it == routineById.end() || it->second->stopped || !it->second->handle || it->second->handle.done();
        }
        if (t.frameCount <= w.suspendFrame) return false;
        switch (w.kind) {
        case K::Frame: return true;
        case K::GameTime: return t.time >= w.until;
        case K::RealTime: return t.realtime >= w.until;
        case K::Predicate: return !w.predicate || w.predicate();
        default: return true;
        }
    }

    // Runs the routine to its next suspension or its end. If its own code stopped it meanwhile,
    // StopRoutine has only set the flag, because a coroutine cannot be destroyed while it
    // executes; its frame is destroyed here.
    void Resume(RoutineEntry* e) {
        e->running = true;
        e->handle.resume();
        e->running = false;
        if (e->stopped || e->handle.done()) {
            e->stopped = true;
            FinishRoutine(e);
        }
    }

    void RunRoutines() {
        // Routines started during the pass are left out; StartRoutine has already run their first
        // part.
        size_t n = routines.size();
        for (size_t i = 0; i < n; ++i) {
            RoutineEntry* e = routines[i].get();
            if (e->stopped || !e->handle) continue;
            if (!e->owner) {
                e->stopped = true;
                FinishRoutine(e);
                continue;
            }
            bool ready = false;
            try {
                ready = RoutineReady(e);
            } catch (const std::exception& ex) {
                Debug::LogError(std::string("routine wait condition threw: ") + ex.what());
                e->stopped = true;
                FinishRoutine(e);
                continue;
            }
            if (ready) Resume(e);
        }
        CompactRoutines();
    }

    void CompactRoutines() {
        auto it = std::remove_if(routines.begin(), routines.end(), [&](const std::unique_ptr<RoutineEntry>& e) {
            // A stopped entry that is still running is kept, because Resume touches it after the
            // coroutine returns.
            if (!e->stopped || e->running) return false;
            routineById.erase(e->id);
            return true;
        });
        routines.erase(it, routines.end());
    }

    void RunInvokes() {
        const double now = detail::timeState().time;
        std::vector<size_t> due;
        for (size_t i = 0; i < invokes.size(); ++i) {
            InvokeEntry& e = invokes[i];
            if (e.cancelled) continue;
            if (!e.owner) {
                e.cancelled = true;
                continue;
            }
            if (now >= e.due) due.push_back(i);
        }
        // The stable sort keeps calls with equal due times in the order they were added. Indexes
        // stay valid through the loop because new invokes go to the end and cancelling only sets a
        // flag.
        std::stable_sort(due.begin(), due.end(), [&](size_t a, size_t b) { return invokes[a].due < invokes[b].due; });
        for (size_t i : due) {
            if (invokes[i].cancelled || !invokes[i].owner) continue;
            std::function<void()> fn = invokes[i].fn;  // the call may add invokes and move the vector
            if (invokes[i].repeat > 0) {
                // Adds to the due time, not to `now`, so the rhythm does not drift. Due at 1.0
                // with a repeat of 0.5 and a clock of 2.2, it runs once, is due at 1.5, and
                // catches up one call per frame.
                invokes[i].due += invokes[i].repeat;
            } else {
                invokes[i].cancelled = true;
            }
            fn();
        }
        invokes.erase(std::remove_if(invokes.begin(), invokes.end(), [](const InvokeEntry& e) { return e.cancelled; }),
                      invokes.end());

        if (!delayedDestroys.empty()) {
            std::vector<DelayedDestroy> batch;
            // Swapped out first, because entries not yet due are put back into the queue.
            batch.swap(delayedDestroys);
            for (auto& d : batch) {
                if (!d.target) continue;
                if (now >= d.due) {
                    Object::Destroy(d.target.get());
                } else {
                    delayedDestroys.push_back(d);
                }
            }
        }
    }
};

Engine& Engine::Instance() {
    static Engine engine;
    return engine;
}

Engine::Engine() : impl_(std::make_unique<Impl>()) {}

void Engine::Step(float realDelta) {
    auto& t = detail::timeState();
    Impl& im = *impl_;
    // A subsystem may join during a stage (the tween system does on the first tween): the frame walks
    // a copy, kept from frame to frame so that a frame allocates nothing (a frame run from inside
    // one, which nothing here does, gets a copy of its own).
    std::vector<SubsystemEntry> nested;
    std::vector<SubsystemEntry>& systems = inFrame_ ? nested : im.frameSystems;
    systems.assign(im.subsystems.begin(), im.subsystems.end());
    inFrame_ = true;

    // 1. time and input
    if (realDelta < 0) realDelta = 0;
    t.unscaledDeltaTime = realDelta;
    t.realtime += realDelta;
    t.unscaledTime += realDelta;
    // Only game time is capped and scaled. With a maximum of 0.1 and a time scale of 0.5, a frame
    // of 0.3 s gives a `deltaTime` of 0.05, while `unscaledTime` gains the full 0.3.
    t.deltaTime = std::min(realDelta, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    ++t.frameCount;
    for (auto& s : systems) s.system->BeginFrame();

    // 2. fixed steps
    im.FlushStarts();
    im.fixedAccumulator += t.deltaTime;
    const double fixedDt = t.fixedDeltaTime;
    // With a fixed step of 0.02 and 0.05 accumulated, two steps run and 0.01 stays for the next
    // frame. The 1e-9 accepts a sum that rounding left just short of a step, and the second test
    // prevents an endless loop for a step of 0.
    while (im.fixedAccumulator + 1e-9 >= fixedDt && fixedDt > 0) {
        im.fixedAccumulator -= fixedDt;
        t.fixedTime += fixedDt;
        t.inFixedStep = true;
        im.FlushStarts();
        im.RunList(kFixedUpdate, &MonoBehaviour::FixedUpdate);
        for (auto& s : systems) s.system->FixedStep(static_cast<float>(fixedDt));
        t.inFixedStep = false;
    }

    // 3. Update
    im.FlushStarts();
    im.RunList(kUpdate, &MonoBehaviour::Update);

    // 4. delayed calls and delayed destroys, then routines
    im.RunInvokes();
    im.RunRoutines();

    // 5. animation and tweens
    for (auto& s : systems) s.system->AfterRoutines(t.deltaTime, t.unscaledDeltaTime);

    // 6. LateUpdate
    im.RunList(kLateUpdate, &MonoBehaviour::LateUpdate);

    // 7. pumps, 8. render
    for (auto& s : systems) s.system->Pump();
    for (auto& s : systems) s.system->Render();

    // 9. end-of-frame destruction
    FlushDestroyed();
    inFrame_ = false;
}

void Engine::RunFrames(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) Step(frameTime);
}

void Engine::AddSubsystem(Subsystem* s, SubsystemOrder order) {
    // Adding a registered subsystem again moves it instead of listing it twice. The upper_bound
    // below puts it behind those of the same order, so equals run in the order they were added.
    RemoveSubsystem(s);
    auto& v = impl_->subsystems;
    auto it = std::upper_bound(v.begin(), v.end(), order,
                               [](SubsystemOrder o, const SubsystemEntry& e) { return o < e.order; });
    v.insert(it, SubsystemEntry{s, order});
}

// Step walks its own copy of the list, so a subsystem removed during a frame still gets the rest
// of that frame's calls and must stay alive until it ends.
void Engine::RemoveSubsystem(Subsystem* s) {
    auto& v = impl_->subsystems;
    v.erase(std::remove_if(v.begin(), v.end(), [s](const SubsystemEntry& e) { return e.system == s; }), v.end());
}

namespace {
template <class F> void ForEachBehaviour(F&& f) {
    // Collected before the first call, because a hook may destroy objects or change scenes. A
    // behaviour that is gone by its turn is skipped.
    std::vector<Ref<MonoBehaviour>> all;
    auto collect = [&](Scene* scene) {
        for (GameObject* root : scene->GetRootGameObjects())
            root->VisitHierarchy([&](GameObject* go) {
                for (auto& c : go->components())
                    if (auto* b = dynamic_cast<MonoBehaviour*>(c.get())) all.emplace_back(b);
                return true;
            });
    };
    for (int i = 0; i < SceneManager::sceneCount(); ++i) collect(SceneManager::GetSceneAt(i));
    collect(SceneManager::PersistentScene());
    for (auto& r : all)
        if (MonoBehaviour* b = r.get()) f(b);
}
}  // namespace

void Engine::NotifyQuit() {
    if (impl_->quitNotified) return;
    impl_->quitNotified = true;
    ForEachBehaviour([](MonoBehaviour* b) { b->OnApplicationQuit(); });
}

void Engine::NotifyPause(bool paused) {
    ForEachBehaviour([paused](MonoBehaviour* b) { b->OnApplicationPause(paused); });
}

// Routine handles are destroyed first, since clearing the vector alone would leak the coroutine
// frames. `nextRoutineId` is kept, so a Coroutine from before the reset does not match a new
// routine.
void Engine::Reset() {
    Impl& im = *impl_;
    for (auto& e : im.routines) im.FinishRoutine(e.get());
    im.routines.clear();
    im.routineById.clear();
    im.invokes.clear();
    im.delayedDestroys.clear();
    im.pendingStart.clear();
    for (auto& s : std::vector<SubsystemEntry>(im.subsystems)) s.system->Reset();
    SceneManager::ResetForTests();
    im.freeObjects.clear();
    im.freeComponents.clear();
    for (auto& l : im.lists) l.clear();
    for (auto& l : im.started) l.clear();
    im.fixedAccumulator = 0;
    im.quitNotified = false;
    detail::timeState() = detail::TimeState{};
}

void Engine::FlushDestroyed() {
    Impl& im = *impl_;
    // Loop: destructors never queue more, but a delayed unload outside a frame may add some.
    while (!im.freeComponents.empty() || !im.freeObjects.empty()) {
        std::vector<Component*> comps;
        comps.swap(im.freeComponents);
        for (Component* c : comps) {
            GameObject* go = c->gameObject();
            if (go->pendingFree_) continue;  // freed with its object below
            auto& v = go->components_;
            v.erase(
                std::remove_if(v.begin(), v.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                v.end());
        }
        std::vector<GameObject*> objects;
        objects.swap(im.freeObjects);
        std::vector<GameObject*> tops;
        // Keeps only objects with no queued ancestor: if A and its child B are both queued, B goes
        // with A and must not be freed a second time. This pass ends before any object is freed,
        // because it follows parent pointers.
        for (GameObject* go : objects) {
            bool underPending = false;
            for (Transform* p = go->transform()->parent(); p; p = p->parent())
                if (p->gameObject()->pendingFree_) {
                    underPending = true;
                    break;
                }
            if (!underPending) tops.push_back(go);
        }
        for (GameObject* go : tops) {
            std::unique_ptr<GameObject> owned = go->transform()->DetachFromOwner();
            owned.reset();
        }
    }
    SceneManager::ReleaseUnloaded();
}

// Due in game time, so a time scale of 0 holds the destroy back. RunInvokes checks it once a
// frame, after Update.
void Engine::ScheduleDestroy(Object* obj, float delay) {
    impl_->delayedDestroys.push_back({Ref<Object>(obj), detail::timeState().time + delay});
}

void Engine::QueueFree(GameObject* go) {
    go->pendingFree_ = true;
    impl_->freeObjects.push_back(go);
}

void Engine::QueueFree(Component* comp) { impl_->freeComponents.push_back(comp); }

void Engine::RegisterBehaviour(MonoBehaviour* b) {
    static constexpr uint8_t bits[3] = {detail::kHookUpdate, detail::kHookLateUpdate, detail::kHookFixedUpdate};
    for (int l = 0; l < 3; ++l) {
        // A behaviour already in a list keeps its slot. The start mark is copied below, so one
        // that is enabled again is called without a second Start.
        if (!(b->hooks_ & bits[l]) || b->updateSlot_[l] >= 0) continue;
        b->updateSlot_[l] = static_cast<int>(impl_->lists[l].size());
        impl_->lists[l].push_back(b);
        impl_->started[l].push_back(b->started_ ? 1 : 0);
    }
}

void Engine::UnregisterBehaviour(MonoBehaviour* b) {
    for (int l = 0; l < 3; ++l) {
        int slot = b->updateSlot_[l];
        if (slot < 0) continue;
        auto& v = impl_->lists[l];
        // Nulls the slot instead of erasing, so a walk in progress keeps its positions. The test
        // guards against slots left over from before a Reset, which clears the lists without
        // updating them.
        if (slot < static_cast<int>(v.size()) && v[slot] == b) v[slot] = nullptr;
        b->updateSlot_[l] = -1;
        impl_->listDirty[l] = true;
    }
}

void Engine::AddPendingStart(MonoBehaviour* b) { impl_->pendingStart.emplace_back(b); }

void Engine::AddInvoke(MonoBehaviour* owner, const InvokeKey& key, std::function<void()> fn, float delay,
                       float repeat) {
    impl_->invokes.push_back(
        InvokeEntry{Ref<MonoBehaviour>(owner), owner, key, std::move(fn), detail::timeState().time + delay, repeat});
}

void Engine::CancelInvokes(const MonoBehaviour* owner, const InvokeKey* key) {
    // Only flags the entries, since RunInvokes may be indexing the vector.
    for (auto& e : impl_->invokes)
        if (e.ownerRaw == owner && (!key || e.key == *key)) e.cancelled = true;
}

bool Engine::IsInvoking(const MonoBehaviour* owner, const InvokeKey* key) const {
    // A single call is flagged before its function runs, so it no longer counts from inside that
    // function; a repeating one does.
    for (auto& e : impl_->invokes)
        if (!e.cancelled && e.ownerRaw == owner && e.owner && (!key || e.key == *key)) return true;
    return false;
}

Coroutine Engine::StartRoutine(MonoBehaviour* owner, Routine::Handle handle, uint64_t parent) {
    auto entry = std::make_unique<RoutineEntry>();
    RoutineEntry* e = entry.get();
    e->id = impl_->nextRoutineId++;
    e->owner = Ref<MonoBehaviour>(owner);
    e->ownerRaw = owner;
    e->handle = handle;
    e->parent = parent;
    // The id and the map entry must be in place before Resume, which runs the body up to its first
    // suspension within this call. The body may even finish there, and then the returned id is no
    // longer alive.
    handle.promise().entryId = e->id;
    impl_->routineById[e->id] = e;
    impl_->routines.push_back(std::move(entry));
    impl_->Resume(e);
    return Coroutine{e->id};
}

void Engine::StopRoutine(uint64_t id) {
    auto it = impl_->routineById.find(id);
    if (it == impl_->routineById.end()) return;
    RoutineEntry* e = it->second;
    if (e->stopped) return;
    e->stopped = true;
    // Children awaited by this routine end with it.
    for (auto& other : impl_->routines)
        if (other->parent == id) StopRoutine(other->id);
    if (!e->running) impl_->FinishRoutine(e);
    if (!inFrame_) impl_->CompactRoutines();
}

void Engine::StopRoutines(const MonoBehaviour* owner) {
    std::vector<uint64_t> ids;
    for (auto& e : impl_->routines)
        if (e->ownerRaw == owner && !e->stopped) ids.push_back(e->id);
    for (uint64_t id : ids) StopRoutine(id);
}

bool Engine::IsRoutineAlive(uint64_t id) const {
    auto it = impl_->routineById.find(id);
    return it != impl_->routineById.end() && !it->second->stopped;
}

MonoBehaviour* Engine::RoutineOwner(uint64_t id) const {
    auto it = impl_->routineById.find(id);
    return it == impl_->routineById.end() ? nullptr : it->second->owner.get();
}

size_t Engine::routineCount() const {
    size_t n = 0;
    // Ended entries stay listed until the next compaction, so they are left out here.
    for (auto& e : impl_->routines)
        if (!e->stopped) ++n;
    return n;
}

void Engine::SuspendRoutine(Routine::Handle h, detail::RoutineWait wait) {
    // The stamp makes RoutineReady wait for a later frame: suspended in frame 10, a wait of zero
    // seconds first passes in frame 11.
    wait.suspendFrame = detail::timeState().frameCount;
    h.promise().wait = std::move(wait);
}

}  // namespace engine
