/*
 * Records the service's started state in one flag, with a log line at each change.
 */
#include "game/toolkit/sdk/PelmoAdManager.h"

#include "engine/core/Debug.h"

namespace game {

void PelmoAdManager::Init() {
    engine::Debug::Log("PelmoAdManager Init");
    initialized_ = true;
}

void PelmoAdManager::Release() {
    engine::Debug::Log("PelmoAdManager Release");
    initialized_ = false;
}

}  // namespace game
