/*
 * Builds, activates, destroys, finds and copies trees of game objects. A scene owns its roots, a
 * parent's transform owns its children, and an object owns its components, with the Transform at
 * index 0. Components wake once, when their object is first active in the hierarchy, and are then
 * enabled. Destruction marks the subtree, runs its hooks and leaves the freeing to the engine's
 * queue, so pointers stay valid while the hooks run. Copying builds a silent tree, redirects its
 * Refs, and only then activates it.
 */
#include "engine/core/GameObject.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
    // Children first (they live in the transform), then the other components, then the transform.
    if (transform_) transform_->children_.clear();
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    GameObject* raw = go.get();
    auto t = std::make_unique<Transform>();
    t->gameObject_ = raw;
    // The flags are set by hand because AttachComponent, which does this for other components,
    // refuses a Transform.
    t->awoken_ = true;
    t->enabledInternally_ = true;
    raw->transform_ = t.get();
    raw->components_.push_back(std::move(t));
    if (parent) {
        raw->activeInHierarchy_ = parent->gameObject()->activeInHierarchy_;
        raw->transform_->AttachTo(parent, std::move(go), -1);
    } else {
        Scene* scene = SceneManager::GetActiveScene();
        raw->scene_ = scene;
        scene->roots_.push_back(std::move(go));
    }
    return raw;
}

Scene* GameObject::scene() const { return scene_; }

// Takes ownership of comp; a refused Transform is destroyed on return. On an active object Awake
// and the enable run inside this call, otherwise RunEnableHooks does them at activation.
Component* GameObject::AttachComponent(std::unique_ptr<Component> comp, Component* (*cloner)(const Component&),
                                       uint8_t hooks) {
    if (!comp) return nullptr;
    if (dynamic_cast<Transform*>(comp.get())) {
        Debug::LogError("A game object has exactly one Transform; '" + name() + "' cannot take another");
        return nullptr;
    }
    Component* raw = comp.get();
    raw->gameObject_ = this;
    raw->cloner_ = cloner;
    if (auto* mb = dynamic_cast<MonoBehaviour*>(raw)) mb->hooks_ = hooks;
    components_.push_back(std::move(comp));
    if (activeInHierarchy_ && !IsDestroyed()) {
        raw->awoken_ = true;
        raw->Awake();
        // Awake may have destroyed or disabled the component, deactivated the object, or toggled
        // it so that RunEnableHooks has already enabled this one; hence the state is tested again.
        if (!raw->IsDestroyed() && raw->IsEnabledFlag() && activeInHierarchy_ && !raw->enabledInternally_)
            raw->InternalEnable();
    }
    return raw;
}

void GameObject::RunEnableHooks() {
    // By index with the size read anew, because a hook may add components and move the vector. The
    // two flags keep a component that AttachComponent has already handled from being woken or
    // enabled twice.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroyed() || c == transform_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        // A hook that switches the object off ends the pass; later components wait for the next
        // activation.
        if (!activeInHierarchy_ || IsDestroyed()) return;
        if (!c->IsDestroyed() && c->IsEnabledFlag() && !c->enabledInternally_) c->InternalEnable();
        if (!activeInHierarchy_ || IsDestroyed()) return;
    }
}

void GameObject::RunDisableHooks() {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c == transform_) continue;
        // Pairs each disable with an earlier enable. Routines are stopped below even on a
        // behaviour that was not enabled.
        if (c->enabledInternally_) c->InternalDisable();
        if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) mb->StopAllCoroutines();
    }
}

void GameObject::PropagateActive(bool nowActive) {
    // Flags for the whole affected subtree first, then the hooks, parents first. A hook may change
    // the hierarchy again; each object's hooks run only if its state is still the one we set.
    std::vector<Ref<GameObject>> affected;
    std::vector<GameObject*> stack{this};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        // A child that is itself switched off keeps its whole subtree inactive: in A > B > C with
        // B off, activating A changes only A. The starting object is exempt because the caller has
        // already decided its state.
        if (go != this && !go->activeSelf_) continue;
        if (go->activeInHierarchy_ == nowActive) continue;
        go->activeInHierarchy_ = nowActive;
        affected.emplace_back(go);
        // Pushed in reverse so the first child is popped first and siblings are handled in order.
        for (int i = go->transform_->childCount() - 1; i >= 0; --i)
            stack.push_back(go->transform_->GetChild(i)->gameObject());
    }
    for (auto& ref : affected) {
        GameObject* go = ref.get();
        if (!go || go->activeInHierarchy_ != nowActive) continue;
        if (nowActive) {
            go->RunEnableHooks();
        } else {
            go->RunDisableHooks();
        }
    }
}

// Under an inactive parent only activeSelf_ changes and no hook runs; the value counts later, when
// PropagateActive reaches this object from above.
void GameObject::SetActive(bool value) {
    if (activeSelf_ == value || IsDestroyed()) return;
    activeSelf_ = value;
    Transform* parent = transform_->parent();
    bool parentActive = !parent || parent->gameObject()->activeInHierarchy_;
    bool target = value && parentActive;
    if (target != activeInHierarchy_) PropagateActive(target);
}

void GameObject::DestroyNow() {
    if (IsDestroyed()) return;
    std::vector<GameObject*> subtree;
    VisitHierarchy([&](GameObject* go) {
        // A part destroyed earlier has had its hooks and is left out, with all below it.
        if (go->IsDestroyed() && go != this) return false;
        subtree.push_back(go);
        return true;
    });
    for (GameObject* go : subtree) {
        // The flags go up on the whole subtree before any hook, so a hook sees all of it as
        // destroyed.
        go->SetDestroyedFlag();
        for (auto& c : go->components_) c->SetDestroyedFlag();
    }
    // Hooks run while Refs still resolve, so an OnDestroy can find what it unregisters from.
    for (GameObject* go : subtree) {
        if (go->activeInHierarchy_) {
            go->activeInHierarchy_ = false;
            go->RunDisableHooks();
        }
    }
    for (GameObject* go : subtree) {
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            // A component that never woke gets no OnDestroy. The disables for the whole subtree
            // come before the first OnDestroy.
            if (c != go->transform_ && c->awoken_) c->OnDestroy();
            if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) {
                // Needed again here: inactive objects skipped the disable pass, and a hook may
                // have started a new routine.
                mb->StopAllCoroutines();
                mb->CancelInvoke();
            }
        }
    }
    for (GameObject* go : subtree) {
        go->MarkDestroyed();
        for (auto& c : go->components_) c->MarkDestroyed();
    }
    // Only the top is queued, since freeing it frees the subtree it owns.
    Engine::Instance().QueueFree(this);
}

void Object::DontDestroyOnLoad(Object* obj) {
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    if (!go || go->IsDestroyed()) return;
    // The whole tree moves, since a scene owns only roots. The scene_ of each object in it must
    // change along with the owner.
    Transform* root = go->transform()->root();
    GameObject* rootGo = root->gameObject();
    Scene* persistent = SceneManager::PersistentScene();
    if (rootGo->scene_ == persistent) return;
    std::unique_ptr<GameObject> owned = root->DetachFromOwner();
    rootGo->VisitHierarchy([&](GameObject* g) {
        g->scene_ = persistent;
        return true;
    });
    persistent->roots_.push_back(std::move(owned));
}

namespace {

GameObject* findInScene(Scene* scene, std::string_view name) {
    GameObject* found = nullptr;
    for (GameObject* root : scene->GetRootGameObjects()) {
        root->VisitHierarchy([&](GameObject* go) {
            // Returning false skips everything below this object, so inactive subtrees are not
            // searched and a match cuts the walk short.
            if (found || !go->activeInHierarchy()) return false;
            if (go->name() == name && !go->IsDestroyed()) found = go;
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

template <class F> void forEachLoadedScene(F&& f) {
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        if (f(SceneManager::GetSceneAt(i))) return;
    f(SceneManager::PersistentScene());
}

}  // namespace

GameObject* GameObject::Find(std::string_view name) {
    GameObject* found = nullptr;
    size_t slash = name.find('/');
    forEachLoadedScene([&](Scene* scene) {
        if (slash == std::string_view::npos) {
            found = findInScene(scene, name);
        } else {
            std::string_view rootName = name.substr(0, slash);
            if (rootName.empty()) {  // "/Root/Child": from a root only
                // /Root/Child becomes Root/Child here, with slash at 4, rootName Root, and Child
                // left for Transform::Find.
                name.remove_prefix(1);
                slash = name.find('/');
                rootName = name.substr(0, slash);
            }
            for (GameObject* root : scene->GetRootGameObjects()) {
                if (root->name() != rootName || root->IsDestroyed()) continue;
                Transform* t = slash == std::string_view::npos ? root->transform()
                                                               : root->transform()->Find(name.substr(slash + 1));
                // An inactive match does not end the search: a later root of the same name may
                // still lead to an active one.
                if (t && t->gameObject()->activeInHierarchy()) {
                    found = t->gameObject();
                    break;
                }
            }
        }
        return found != nullptr;
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    forEachLoadedScene([&](Scene* scene) {
        for (GameObject* root : scene->GetRootGameObjects())
            root->VisitHierarchy([&](GameObject* go) {
                if (!go->activeInHierarchy()) return false;
                if (go->CompareTag(tag) && !go->IsDestroyed()) out.push_back(go);
                return true;
            });
        return false;
    });
    return out;
}

// ---------------------------------------------------------------------------------------------
// Instantiate

namespace detail {

namespace {
// A stack, so that a copy made during another copy records into its own set.
std::vector<std::unordered_set<RefBase*>*> gTrackedRefs;
}

void TrackRefCopy(RefBase* ref) {
    if (!gTrackedRefs.empty()) gTrackedRefs.back()->insert(ref);
}

void UntrackRef(RefBase* ref) {
    // A Ref that dies during the copy must leave the set, or Run would follow a dangling pointer.
    if (!gTrackedRefs.empty()) gTrackedRefs.back()->erase(ref);
}

int ComponentIndex(const Component* comp) {
    const auto& comps = comp->gameObject()->components();
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == comp) return static_cast<int>(i);
    return -1;
}

}  // namespace detail

// Makes one copy and is then discarded, since map_ keeps the pairs of original and copy from that
// run.
class Instantiator {
public:
    GameObject* Run(const GameObject* original, Transform* parent, const Vector3* position = nullptr,
                    const Quaternion* rotation = nullptr) {
        std::unordered_set<detail::RefBase*> refs;
        detail::gTrackedRefs.push_back(&refs);
        ++detail::gRefTrackingDepth;
        std::unique_ptr<GameObject> root = CopyTree(original);
        --detail::gRefTrackingDepth;
        detail::gTrackedRefs.pop_back();

        // Done once the whole tree exists, because a Ref may point to an object copied after it. A
        // Ref to something inside the original now points to its counterpart; one to an outside
        // object stays as it is.
        for (detail::RefBase* ref : refs) {
            auto it = map_.find(ref->object());
            if (it != map_.end()) ref->RetargetToCopy(it->second);
        }

        GameObject* raw = root.get();
        if (parent) {
            raw->transform_->AttachTo(parent, std::move(root), -1);
        } else {
            Scene* scene = SceneManager::GetActiveScene();
            raw->VisitHierarchy([&](GameObject* g) {
                g->scene_ = scene;
                return true;
            });
            scene->roots_.push_back(std::move(root));
        }
        // Placed after attaching and before activation, so Awake sees the final pose.
        if (position) raw->transform_->set_position(*position);
        if (rotation) raw->transform_->set_rotation(*rotation);
        // Built inactive and silent; now the real state, with Awake and OnEnable.
        bool parentActive = !parent || parent->gameObject()->activeInHierarchy();
        if (raw->activeSelf_ && parentActive) raw->PropagateActive(true);
        return raw;
    }

private:
    std::unique_ptr<GameObject> CopyTree(const GameObject* src) {
        std::unique_ptr<GameObject> go(new GameObject(src->name()));
        GameObject* raw = go.get();
        raw->tag_ = src->tag_;
        raw->layer_ = src->layer_;
        raw->isStatic_ = src->isStatic_;
        raw->activeSelf_ = src->activeSelf_;
        // Must be false whatever the original's state: PropagateActive skips objects that already
        // have the wanted flag, and their hooks would not run.
        raw->activeInHierarchy_ = false;
        auto t = std::make_unique<Transform>();
        t->gameObject_ = raw;
        t->awoken_ = true;
        t->enabledInternally_ = true;
        t->localPosition_ = src->transform_->localPosition_;
        t->localRotation_ = src->transform_->localRotation_;
        t->localScale_ = src->transform_->localScale_;
        raw->transform_ = t.get();
        raw->components_.push_back(std::move(t));
        map_[src] = raw;
        map_[src->transform_] = raw->transform_;

        for (auto& c : src->components_) {
            if (c.get() == src->transform_ || c->IsDestroyed()) continue;
            if (!c->cloner_) {
                Debug::LogError("Instantiate: a component of '" + src->name() + "' cannot be copied");
                continue;
            }
            Component* copy = c->cloner_(*c);
            copy->gameObject_ = raw;
            copy->cloner_ = c->cloner_;
            // Cleared so the copy gets its own Awake and enable, whatever state the clone took
            // from the original.
            copy->awoken_ = false;
            copy->enabledInternally_ = false;
            map_[c.get()] = copy;
            raw->components_.emplace_back(copy);
        }
        for (auto& child : src->transform_->children_) {
            if (child->IsDestroyed()) continue;
            std::unique_ptr<GameObject> c = CopyTree(child.get());
            c->transform_->parent_ = raw->transform_;
            raw->transform_->children_.push_back(std::move(c));
        }
        return go;
    }

    std::unordered_map<const Object*, Object*> map_;
};

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Debug::LogError("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    return Instantiator().Run(original, parent);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Debug::LogError("Instantiate: the object to copy is null or destroyed");
        return nullptr;
    }
    // The pointers refer to this call's parameters, which outlive Run; they override the pose
    // copied from the original.
    return Instantiator().Run(original, parent, &position, &rotation);
}

}  // namespace engine
