#pragma once
// A part of a game object. Engine components (transforms, colliders, sources) and game behaviours
// all derive from it; the game object owns them.

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/detail/ComponentPool.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const override;
    void set_name(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    /// Enabled as far as this component kind has such a flag (Behaviours and colliders do).
    virtual bool IsEnabledFlag() const { return true; }
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Lifecycle, called by the engine (see docs/frame.md for the order).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Components live in size-class slabs: those made one after another lie side by side, so the
    // per-frame loops over behaviours read memory in order. Every component kind uses these, also
    // the copies Instantiate makes; the (virtual) destructor hands the dynamic type's size back.
    static void* operator new(std::size_t size) { return detail::ComponentPoolAllocate(size); }
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p, std::size_t size) noexcept { detail::ComponentPoolFree(p, size); }
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }
    static void operator delete(void*, void*) noexcept {}

protected:
    Component(const Component& other);
    void DestroyNow() override;

    /// Engine-side work around the public hooks (registration with systems). Overrides must call
    /// the base version.
    virtual void InternalEnable();
    virtual void InternalDisable();

private:
    GameObject* gameObject_ = nullptr;
    Component* (*cloner_)(const Component&) = nullptr;
    bool awoken_ = false;
    bool enabledInternally_ = false;
    friend class GameObject;
    friend class Transform;
    friend class Behaviour;
    friend class Engine;
    friend class Instantiator;
};

}  // namespace engine
