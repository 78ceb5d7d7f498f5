#pragma once
// The executable's modes; each returns the process exit status.

#include <string>

namespace app {

struct Options {
    std::string dataDir;
    bool printRecord = false;
    bool quiet = false;
    std::string fetchUrl;
    std::string fetchOut;
};

/// Prints the save record and the per-level integers as one JSON object.
int RunPrintRecord(const Options& options);
/// Downloads `fetchUrl` to `fetchOut`, resuming from its ".temp" partial file.
int RunFetchCommand(const Options& options);
/// Plays the game.
int RunGame(const Options& options);

}  // namespace app
