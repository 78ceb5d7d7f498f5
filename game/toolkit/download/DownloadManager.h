#pragma once
// The registry of running streaming downloads by task name, and two questions about download files.
// The caller adds a `Downloader` when it starts it and removes it when it ends; while a name is in
// the map the caller does not start it again. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/toolkit/download/Downloader.h"

namespace game {

class DownloadManager {
public:
    /// Running downloads by task name (for level bundles: the level's name in lower case).
    static std::map<std::string, std::shared_ptr<Downloader>>& TaskMap();
    /// Length of `saveUrl` + ".temp", 0 when it does not exist.
    static int64_t checkTempLength(const std::string& saveUrl);
    /// Whether the final file `saveUrl` exists.
    static bool checkFileExists(const std::string& saveUrl);
};

}  // namespace game
