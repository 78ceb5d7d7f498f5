#include "game/toolkit/download/DownloadManager.h"

#include "game/toolkit/download/DownloadMgr.h"

namespace game {

std::map<std::string, std::shared_ptr<Downloader>>& DownloadManager::TaskMap() {
    // Never destroyed: a downloader left in the map at exit must not abort its request after the request
    // system itself is gone.
    static auto* tasks = new std::map<std::string, std::shared_ptr<Downloader>>();
    return *tasks;
}

int64_t DownloadManager::checkTempLength(const std::string& saveUrl) { return DownloadMgr::checkTempLength(saveUrl); }

bool DownloadManager::checkFileExists(const std::string& saveUrl) { return DownloadMgr::checkFileExists(saveUrl); }

}  // namespace game
