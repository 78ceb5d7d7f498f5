#pragma once
// One file for the threaded download manager to fetch: where from, where to, how long it is and its
// digest, and the callbacks that report on it. Filled by the caller and shared with the manager
// (std::shared_ptr); the callbacks run on the main thread, inside the manager's per-frame step.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace game {

struct DownloadUnit;

/// (unit, message): the job failed; called after its 3rd, 10th and 100th attempt.
using DonwloadErrorCallBack = std::function<void(DownloadUnit& unit, const std::string& message)>;
/// (unit, bytes so far, full length in bytes).
using DonwloadProgressCallBack = std::function<void(DownloadUnit& unit, int32_t curSize, int32_t allSize)>;
/// (unit): the file is complete at `savePath`.
using DonwloadCompleteCallBack = std::function<void(DownloadUnit& unit)>;

struct DownloadUnit {
    /// Label used in log lines.
    std::string name;
    /// Source address.
    std::string downUrl;
    /// Final file path; the partial file is `savePath` + ".temp" (its validator beside it, ".temp.validator").
    std::string savePath;
    /// Full length in bytes; 0 or less makes the job ask the server first and store the answer here.
    /// Written by the job's thread while it runs.
    int32_t size = 0;
    /// Expected MD5 as 32 lower-case hexadecimal digits; empty means no check.
    std::string md5;
    /// Cancelled, or already reported: skipped, and no further callbacks. Set through the manager
    /// (`DeleteDownload`); read by its workers.
    std::atomic<bool> isDelete{false};

    DonwloadErrorCallBack errorFun;
    DonwloadProgressCallBack progressFun;
    DonwloadCompleteCallBack completeFun;
};

}  // namespace game
