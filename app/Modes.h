#pragma once
// The executable's modes; each returns the process exit status.

#include <string>

namespace app {

struct Options {
    std::string dataDir;
    bool printRecord = false;
    bool quiet = false;
};

/// Prints the save record and the per-level integers as one JSON object.
int RunPrintRecord(const Options& options);
/// Plays the game.
int RunGame(const Options& options);

}  // namespace app
