#pragma once
// The base of game behaviours: per-frame hooks, physics callbacks, delayed calls by name and timed
// routines. Hook order within a frame is written down once, in Engine::Step.

#include <array>
#include <cstring>
#include <functional>
#include <typeinfo>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
struct Collision;

/// Identifies a delayed call: the member function it calls, with the class that declares it.
struct InvokeKey {
    const std::type_info* type = nullptr;
    std::array<unsigned char, 2 * sizeof(void*)> bytes{};
    bool operator==(const InvokeKey& o) const { return *type == *o.type && bytes == o.bytes; }
};

class MonoBehaviour : public Behaviour {
public:
    MonoBehaviour() = default;
    ~MonoBehaviour() override;

    // Frame hooks. Only overridden ones are called (the engine learns which at AddComponent).
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    // Physics callbacks, on both objects' behaviours.
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    // Application notices.
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool paused) {}

    /// Calls `method` after `delay` game seconds; keeps running while the object is inactive and
    /// ends with the component.
    template <class T> void Invoke(void (T::*method)(), float delay) {
        AddInvoke(
            KeyOf(method), [this, method] { (static_cast<T*>(this)->*method)(); }, delay, -1.0f);
    }
    /// Calls `method` after `delay` seconds and then every `repeatRate` seconds.
    template <class T> void InvokeRepeating(void (T::*method)(), float delay, float repeatRate) {
        AddInvoke(
            KeyOf(method), [this, method] { (static_cast<T*>(this)->*method)(); }, delay, repeatRate);
    }
    template <class T> void CancelInvoke(void (T::*method)()) { CancelInvokeKey(KeyOf(method)); }
    /// Cancels every delayed call of this component.
    void CancelInvoke();
    template <class T> bool IsInvoking(void (T::*method)()) const { return IsInvokingKey(KeyOf(method)); }
    bool IsInvoking() const;

    /// Runs `routine` now up to its first wait; it then advances once per frame after Update.
    /// Refused (with an error line) when the object is inactive. Stops with StopCoroutine,
    /// StopAllCoroutines, or when the object is deactivated or destroyed.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine coroutine);
    void StopAllCoroutines();

protected:
    MonoBehaviour(const MonoBehaviour& other);
    void InternalEnable() override;
    void InternalDisable() override;

private:
    template <class M> static InvokeKey KeyOf(M method) {
        static_assert(sizeof(M) <= 2 * sizeof(void*));
        InvokeKey key;
        key.type = &typeid(M);
        std::memcpy(key.bytes.data(), &method, sizeof(M));
        return key;
    }
    void AddInvoke(const InvokeKey& key, std::function<void()> fn, float delay, float repeat);
    void CancelInvokeKey(const InvokeKey& key);
    bool IsInvokingKey(const InvokeKey& key) const;

    uint8_t hooks_ = 0;  // which of Update / LateUpdate / FixedUpdate the class overrides
    bool started_ = false;
    int updateSlot_[3] = {-1, -1, -1};
    friend class Engine;
    friend class GameObject;
};

namespace detail {
enum HookBits : uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4 };

/// Which frame hooks a behaviour class overrides, known at compile time.
template <class T> constexpr uint8_t HooksOf() {
    if constexpr (std::is_base_of_v<MonoBehaviour, T>) {
        uint8_t h = 0;
        if (!std::is_same_v<decltype(&T::Update), void (MonoBehaviour::*)()>) h |= kHookUpdate;
        if (!std::is_same_v<decltype(&T::LateUpdate), void (MonoBehaviour::*)()>) h |= kHookLateUpdate;
        if (!std::is_same_v<decltype(&T::FixedUpdate), void (MonoBehaviour::*)()>) h |= kHookFixedUpdate;
        return h;
    } else {
        return 0;
    }
}
}  // namespace detail

}  // namespace engine
