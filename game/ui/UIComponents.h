#pragma once
// The panel components that templates may hold, for the component registry.

#include "engine/reflect/ComponentRegistry.h"

namespace game {

/// Registers the panel manager, the panel base and the toast
/// (engine::ComponentRegistry::AddRegistrations(&game::RegisterUIComponents)).
void RegisterUIComponents(engine::ComponentRegistry& registry);

}  // namespace game
