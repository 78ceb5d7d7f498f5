#pragma once
// Registration of the level props with the component registry, so that level files can hold them
// (the game's registration list calls it).

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterPropComponents(engine::ComponentRegistry& registry);

}  // namespace game
