#pragma once
// Joins the UI's two frame subsystems (event handling after input, draw lists in the render stage)
// to the engine; called whenever a canvas is enabled, harmless when they are already in.

namespace engine::detail {

void EnsureUiSubsystems();

}  // namespace engine::detail
