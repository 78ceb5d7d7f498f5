/*
 * Start-up runs from Awake into InitSingletons, where each AddSingleton call starts a service and
 * appends its release action to the static list that OnApplicationQuit later empties from the
 * back.
 */
#include "game/toolkit/common/SDKManager.h"

#include "engine/core/Transform.h"
#include "game/data/PlayerLocalData.h"
#include "game/toolkit/analytics/OurGameAnalysis.h"
#include "game/toolkit/promotion/PromoManager.h"
#include "game/toolkit/sdk/AdController.h"
#include "game/toolkit/sdk/AdmobManager.h"
#include "game/toolkit/sdk/PelmoAdManager.h"

namespace game {

void SDKManager::Awake() {
    // AddSingleton does nothing while _rootObj is null, so this must come before InitSingletons.
    _rootObj = gameObject();
    engine::Object::DontDestroyOnLoad(gameObject());
    PlayerLocalData::PullData();
    InitSingletons();
}

void SDKManager::InitSingletons() {
    AddSingleton<AdController>();
    AddSingleton<PelmoAdManager>();
    AddSingleton<AdmobManager>();
    AddSingleton<PromoManager>();
    OurGameAnalysis::Init("Cadenzo", false);
}

void SDKManager::OnApplicationQuit() {
    // Taken first: a release that quits again must not run the list twice.
    std::vector<std::function<void()>> releases;
    releases.swap(_singletonReleaseList);
    for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
}

void SDKManager::ClearCanvas() {
    engine::GameObject* canvas = engine::GameObject::Find("Canvas");
    if (!canvas) return;
    engine::Transform* t = canvas->transform();
    // Counting down keeps the remaining indices valid even if a child leaves the list as it is
    // destroyed.
    for (int i = t->childCount() - 1; i >= 0; --i) engine::Object::Destroy(t->GetChild(i)->gameObject());
}

}  // namespace game
