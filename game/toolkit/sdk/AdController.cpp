/*
 * Init and Release each write a log line and switch the flag behind IsInitialized.
 */
#include "game/toolkit/sdk/AdController.h"

#include "engine/core/Debug.h"

namespace game {

void AdController::Init() {
    engine::Debug::Log("AdController Init");
    initialized_ = true;
}

void AdController::Release() {
    engine::Debug::Log("AdController Release");
    initialized_ = false;
}

}  // namespace game
