#pragma once
// The threaded download manager. Two modes:
// - `DownloadSync` runs one job on the calling thread, up to three attempts, and answers whether the
//   file is complete; it calls none of the unit's callbacks.
// - `DownloadAsync` queues a job for up to 20 worker threads. A failed job is queued again at once
//   and retried until it completes or its unit is deleted; its owner hears of the failure after
//   attempts 3, 10 and 100. Progress, completion and errors reach the unit's callbacks on the main
//   thread from `Update()`, which the owner calls once per frame.
// One lock guards the queue, the worker registry and the two report lists; callbacks never run
// under it.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/toolkit/download/DownloadFileMac.h"
#include "game/toolkit/download/DownloadUnit.h"

namespace game {

class DownloadMgr {
public:
    /// The most worker threads at once.
    static constexpr int MAX_THREAD_COUNT = 20;

    /// The manager, made on first use and never destroyed (workers may outlive static destruction).
    static DownloadMgr& Instance();

    /// Runs the unit's job here, up to three attempts; true when the file ends complete. False at
    /// once for a null unit.
    bool DownloadSync(const std::shared_ptr<DownloadUnit>& unit);
    /// Queues the unit's job; starts a worker when fewer than 20 are registered. Any thread.
    void DownloadAsync(const std::shared_ptr<DownloadUnit>& unit);
    /// Cancels the unit: it is skipped from now on and gets no further callbacks. Any thread.
    void DeleteDownload(const std::shared_ptr<DownloadUnit>& unit);
    /// Cancels every queued, running and completed-but-unreported unit (failed ones waiting to be
    /// reported stay as they are). Any thread.
    void ClearAllDownloads();

    /// The per-frame step, on the main thread: reports completions, then progress, then errors, then
    /// replaces dead workers (at most one new worker per frame, none while offline).
    void Update();

    /// Cancels everything and waits until every worker has ended (a running transfer finishes or
    /// times out first). For the application's quit and for tests; main thread.
    void Shutdown();

    /// Whether the device reports reachability by mobile data or local network.
    bool CheckNetworkActive() const;
    /// Length of `saveUrl` + ".temp", 0 when it does not exist.
    static int64_t checkTempLength(const std::string& saveUrl);
    /// Whether `saveUrl` exists.
    static bool checkFileExists(const std::string& saveUrl);

    /// Registered workers (alive or not yet noticed dead).
    size_t workerCount() const;
    /// Jobs waiting for a worker.
    size_t queuedCount() const;

private:
    DownloadMgr() = default;

    struct Worker {
        std::thread thread;
        std::shared_ptr<DownloadFileMac> job;  ///< the job it runs; null while idle
        bool ended = false;                    ///< set by the worker as its last act
    };
    struct ErrorReport {
        std::shared_ptr<DownloadFileMac> job;
        std::string error;  ///< taken when the failure was queued: the job may already run again
    };

    void UpdateComplete();
    void UpdateProgress();
    void UpdateError();
    void UpdateThread();

    /// Registers a worker and starts its thread; caller holds `_lock`.
    void startWorkerLocked();
    void workerLoop(int id);

    static inline std::mutex _lock;
    std::deque<std::shared_ptr<DownloadFileMac>> _readyList;
    std::map<int, Worker> _runningList;
    std::vector<std::shared_ptr<DownloadUnit>> _completeList;
    std::vector<ErrorReport> _errorList;
    int nextWorkerId_ = 0;
};

}  // namespace game
