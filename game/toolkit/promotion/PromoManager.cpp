/*
 * Logs the start and stop of the service and keeps the flag that IsInitialized reports.
 */
#include "game/toolkit/promotion/PromoManager.h"

#include "engine/core/Debug.h"

namespace game {

void PromoManager::Init() {
    engine::Debug::Log("PromoManager Init");
    initialized_ = true;
}

void PromoManager::Release() {
    engine::Debug::Log("PromoManager Release");
    initialized_ = false;
}

}  // namespace game
