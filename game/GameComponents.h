#pragma once
// Every component type of the game library, for the component registry. Call once at start-up
// (repeat calls do nothing); scene and template files can then name the game's components.

namespace game {

void RegisterGameComponents();

}  // namespace game
