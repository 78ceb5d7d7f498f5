#pragma once
// Creates the desktop's stand-ins for the outside services and hands them to the game through its
// interfaces: the game itself never names a simulated class.

namespace app {

/// Wires the analytics receivers (JSON-line files in the persistent data folder). Call after the
/// data folder is set and before the toolkit's root object starts.
void WireAnalyticsServices();

}  // namespace app
