#pragma once
// Registration of the camera rig and its lenses with the component registry, so that level files
// can hold them (the game's registration list calls it).

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterLensComponents(engine::ComponentRegistry& registry);

}  // namespace game
