#pragma once
// The game's panels, for the component registry.

#include "engine/reflect/ComponentRegistry.h"

namespace game {

/// Registers the panels (engine::ComponentRegistry::AddRegistrations(&game::RegisterPanelComponents)).
void RegisterPanelComponents(engine::ComponentRegistry& registry);

}  // namespace game
