#pragma once
// The windowed mode lives in a module, cadenzo_windowed.so beside the executable, that holds the SDL
// platform and links SDL2, SDL_mixer, SDL_image, SDL_ttf and epoxy. The executable opens it only for
// a run that draws, so the headless modes start without loading any of those libraries. The module
// calls back into the engine and the game of the executable, which exports them.

#include "app/Modes.h"

namespace app {

/// Bumped whenever the entry points' signatures or Options change: a module from another build is
/// refused instead of called with the wrong layout.
constexpr int kWindowedModuleAbi = 1;
/// The module's file name, looked up in the executable's folder.
constexpr const char* kWindowedModuleFile = "cadenzo_windowed.so";

}  // namespace app

extern "C" {
/// The module's ABI number (kWindowedModuleAbi of the build that made it).
int cadenzo_windowed_abi();
/// True when the environment names a display that SDL would show windows on.
bool cadenzo_windowed_display_named();
/// RunWindowed's work: plays a level in a window, or on SDL's offscreen driver.
int cadenzo_windowed_run(const app::Options* options, bool offscreen);
}
