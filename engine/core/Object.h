#pragma once
// The root of every engine object, and Ref<T>: the weak handle that every stored reference uses.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class Object;
class Transform;

namespace detail {
/// Shared between an object and every Ref to it; `object` is cleared the moment the object is
/// destroyed, so every Ref reads as empty from then on.
struct ObjectSlot {
    Object* object = nullptr;
};

/// Ref bookkeeping while Instantiate copies a tree: refs copied into the clone are collected so
/// that references to objects inside the original tree can be pointed at their copies afterwards.
class RefBase;
void TrackRefCopy(RefBase* ref);
void UntrackRef(RefBase* ref);
inline thread_local int gRefTrackingDepth = 0;

class RefBase {
public:
    RefBase() = default;
    RefBase(const RefBase& o) : slot_(o.slot_), raw_(o.raw_) {
        if (gRefTrackingDepth > 0) TrackRefCopy(this);
    }
    RefBase& operator=(const RefBase& o) {
        slot_ = o.slot_;
        raw_ = o.raw_;
        return *this;
    }
    ~RefBase() {
        if (gRefTrackingDepth > 0) UntrackRef(this);
    }

    Object* object() const { return slot_ && slot_->object ? slot_->object : nullptr; }
    /// Points this ref at `copy`, an object of the same dynamic type as its target (Instantiate).
    void RetargetToCopy(Object* copy);

protected:
    std::shared_ptr<ObjectSlot> slot_;
    void* raw_ = nullptr;
};
}  // namespace detail

/// Objects held in shared ownership (assets: clips, textures, text) know that ownership, so a raw
/// pointer or a Ref gives a share of it again (SharedFrom) instead of a copy.
class Object : public std::enable_shared_from_this<Object> {
public:
    explicit Object(std::string name = {});
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    /// The object's name; a component answers with its game object's name.
    virtual const std::string& name() const { return name_; }
    virtual void set_name(std::string name) { name_ = std::move(name); }
    /// Unique for the process; never reused.
    uint64_t GetInstanceID() const { return id_; }
    /// True from the moment Destroy was called on this object or an owner of it.
    bool IsDestroyed() const { return destroyed_; }

    /// Disables the object, runs its OnDestroy hooks now and frees it at the end of the frame.
    /// With a delay (game seconds), the whole destruction happens then.
    static void Destroy(Object* obj, float delay = 0.0f);
    /// Moves a game object (or the object of a component) to the persistent scene.
    static void DontDestroyOnLoad(Object* obj);

    const std::shared_ptr<detail::ObjectSlot>& slot() const { return slot_; }

protected:
    /// A copy is a new object (new identity) with the same name.
    Object(const Object& other);
    /// Marks the object destroyed and empties every Ref to it.
    void MarkDestroyed();
    /// Only the flag: further Destroy calls are ignored while hooks still run with live Refs.
    void SetDestroyedFlag() { destroyed_ = true; }
    /// What Destroy does for this kind of object (game objects and components override it).
    virtual void DestroyNow() { MarkDestroyed(); }

private:
    std::string name_;
    uint64_t id_;
    std::shared_ptr<detail::ObjectSlot> slot_;
    bool destroyed_ = false;
    friend class Engine;
    friend class GameObject;
    friend class Component;
};

/// A weak, non-owning handle to an engine object: empty once the object has been destroyed.
/// Store these instead of raw pointers; raw pointers are for the duration of a call only.
template <class T> class Ref : public detail::RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            slot_ = static_cast<const Object*>(p)->slot();
            raw_ = const_cast<void*>(static_cast<const void*>(p));
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}
    /// A Ref to a shared object (an asset as the resources hand it out); it owns nothing.
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const std::shared_ptr<U>& p) : Ref(p.get()) {}

    /// The object, or nullptr once it has been destroyed.
    T* get() const { return slot_ && slot_->object ? static_cast<T*>(raw_) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Ref(); }

    template <class U> bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
    }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
};

/// A share in the ownership of `object` (a loaded asset, say from a scene field's Ref): it keeps the
/// object's memory alive, even once the object is destroyed or unloaded. Null for null and for an
/// object that no std::shared_ptr owns (game objects and components: their owners free them).
template <class T> std::shared_ptr<T> SharedFrom(T* object) {
    if (!object) return nullptr;
    std::shared_ptr<const Object> owner = static_cast<const Object*>(object)->weak_from_this().lock();
    return owner ? std::shared_ptr<T>(std::move(owner), object) : nullptr;
}
template <class T> std::shared_ptr<T> SharedFrom(const Ref<T>& ref) { return SharedFrom(ref.get()); }

/// Null-or-destroyed test in one place, for raw pointers that may be stale within a frame.
inline bool IsAlive(const Object* o) { return o != nullptr && !o->IsDestroyed(); }

}  // namespace engine
