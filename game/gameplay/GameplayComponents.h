#pragma once
// The gameplay components that level files may hold, for the component registry.

#include "engine/reflect/ComponentRegistry.h"

namespace game {

/// Registers the line, the game manager and the audio manager
/// (engine::ComponentRegistry::AddRegistrations(&game::RegisterGameplayComponents)).
void RegisterGameplayComponents(engine::ComponentRegistry& registry);

}  // namespace game
