#include "game/toolkit/sdk/AdmobManager.h"

#include "engine/core/Debug.h"

namespace game {

void AdmobManager::Init() {
    engine::Debug::Log("AdmobManager Init");
    initialized_ = true;
}

void AdmobManager::Release() {
    engine::Debug::Log("AdmobManager Release");
    initialized_ = false;
}

void AdmobManager::ToAdmobPreloadAds() { engine::Debug::Log("AdmobManager: no ad network to preload"); }

}  // namespace game
