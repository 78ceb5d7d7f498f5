#pragma once
// The base of the toolkit's long-lived services: components on the root object (SDKManager), one
// instance per service class, reached through GetInstance().

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace game {

template <class T> class Singleton : public engine::MonoBehaviour {
public:
    /// The service, or nullptr before it is made and once it has been destroyed. Transient: do not store.
    static T* GetInstance() { return _instance.get(); }

    /// Makes `t` the instance unless a live one exists already.
    void SetInstance(T* t) {
        if (!_instance) _instance = engine::Ref<T>(t);
    }

    /// Start-up work, run once right after the service is added.
    virtual void Init() {}
    /// Shut-down work, run when the application quits (newest service first).
    virtual void Release() {}

protected:
    static inline engine::Ref<T> _instance;
};

}  // namespace game
