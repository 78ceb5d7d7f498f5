#pragma once
// The component on the toolkit's root object: at creation it makes the object persistent, loads the
// player record and starts the services (AdController, PelmoAdManager, AdmobManager, PromoManager, in
// this order, then analytics); at quit it releases the services newest first. The first scene must
// create it before anything reads the player record.

#include <functional>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

namespace game {

class SDKManager : public engine::MonoBehaviour {
public:
    /// The root object that carries this component and every service.
    static inline engine::Ref<engine::GameObject> _rootObj;
    /// Release actions of the services, in order of creation.
    static inline std::vector<std::function<void()>> _singletonReleaseList;

    void Awake() override;
    void OnApplicationQuit() override;

    /// Adds and starts the four services, then analytics.
    static void InitSingletons();

    /// Adds a T to the root object, makes it the instance, runs its Init() and records its Release();
    /// nothing when the root object has a T already.
    template <class T> static void AddSingleton() {
        engine::GameObject* root = _rootObj.get();
        if (!root || root->GetComponent<T>()) return;
        T* service = root->AddComponent<T>();
        service->SetInstance(service);
        service->Init();
        engine::Ref<T> ref(service);
        // A service destroyed before quit has nothing left to release.
        _singletonReleaseList.push_back([ref] {
            if (T* s = ref.get()) s->Release();
        });
    }

    /// The root object's T, made first by AddSingleton when missing. Null without a root object.
    template <class T> static T* GetSingleton() {
        engine::GameObject* root = _rootObj.get();
        if (!root) return nullptr;
        if (T* existing = root->GetComponent<T>()) return existing;
        AddSingleton<T>();
        return root->GetComponent<T>();
    }

    /// Destroys every child of the scene object named "Canvas".
    static void ClearCanvas();
};

}  // namespace game
