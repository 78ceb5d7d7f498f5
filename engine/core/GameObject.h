#pragma once
// A named node of a scene: a transform, a list of components, a tag, a layer and an active flag.
// Created with GameObject::Create; owned by its scene (roots) or by its parent's transform.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
public:
    /// A new active object, a root of the active scene or a child of `parent` (local transform
    /// identity). The scene or parent owns it.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    Transform* transform() const { return transform_; }
    Scene* scene() const;

    /// Adds a component; on an object active in the hierarchy its Awake and OnEnable run now.
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto comp = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = comp.get();
        Component* (*cloner)(const Component&) = nullptr;
        if constexpr (std::is_copy_constructible_v<T>) {
            cloner = [](const Component& c) -> Component* { return new T(static_cast<const T&>(c)); };
        }
        AttachComponent(std::move(comp), cloner, detail::HooksOf<T>());
        return raw;
    }
    /// Adds a component made elsewhere (the component registry uses this).
    Component* AttachComponent(std::unique_ptr<Component> comp, Component* (*cloner)(const Component&), uint8_t hooks);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return out;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Deactivating runs OnDisable of every enabled component below, inside the call, and stops
    /// their routines; activating runs Awake (first time) and OnEnable inside the call.
    void SetActive(bool value);

    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    bool isStatic() const { return isStatic_; }
    void set_isStatic(bool v) { isStatic_ = v; }

    /// The first active object with this name in any loaded scene; a path "a/b" looks below roots.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    /// Visits this object and every descendant, parents first. The visitor returns false to skip
    /// an object's children.
    template <class F> void VisitHierarchy(F&& visit) const;

private:
    explicit GameObject(std::string name);
    void DestroyNow() override;
    void PropagateActive(bool nowActive);
    void RunEnableHooks();
    void RunDisableHooks();

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool isStatic_ = false;
    bool pendingFree_ = false;

    friend class Transform;
    friend class Scene;
    friend class SceneManager;
    friend class Component;
    friend class Engine;
    friend class Instantiator;
    friend class Object;
};

/// Deep-copies a live object tree (or a template) under `parent` (or as a root of the active
/// scene), keeping local transforms, and remapping references that point inside the copied tree to
/// the copies. The copies' Awake and OnEnable run before it returns.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
/// The same, placed at a world position and rotation.
GameObject* Instantiate(const GameObject* original, struct Vector3 position, struct Quaternion rotation,
                        Transform* parent = nullptr);
/// Copies a component's whole object and returns the copy's matching component.
template <class T>
T* Instantiate(const T* original, Transform* parent = nullptr) requires std::is_base_of_v<Component, T>;

}  // namespace engine

#include "engine/core/Transform.h"

namespace engine {

template <class F> void GameObject::VisitHierarchy(F&& visit) const {
    GameObject* self = const_cast<GameObject*>(this);
    if (!visit(self)) return;
    for (int i = 0; i < transform_->childCount(); ++i) transform_->GetChild(i)->gameObject()->VisitHierarchy(visit);
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitHierarchy([&](GameObject* go) {
        if (found) return false;
        if (!includeInactive && !go->activeInHierarchy()) return false;
        found = go->GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitHierarchy([&](GameObject* go) {
        if (!includeInactive && !go->activeInHierarchy()) return false;
        for (T* t : go->GetComponents<T>()) out.push_back(t);
        return true;
    });
    return out;
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject()->template GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

namespace detail {
/// Index of `comp` among its object's components, for finding its counterpart in a copy.
int ComponentIndex(const Component* comp);
}  // namespace detail

template <class T> T* Instantiate(const T* original, Transform* parent) requires std::is_base_of_v<Component, T> {
    if (!original) return nullptr;
    GameObject* copy = Instantiate(original->gameObject(), parent);
    if (!copy) return nullptr;
    int index = detail::ComponentIndex(original);
    return index >= 0 && index < static_cast<int>(copy->components().size())
               ? dynamic_cast<T*>(copy->components()[index].get())
               : nullptr;
}

}  // namespace engine
