/*
 * Moves download jobs between a ready queue, a set of worker threads and two report lists that the
 * main thread drains. A worker takes jobs from the front of the queue until the queue is empty or
 * a job fails; a failed job goes to the back of the queue and its worker ends. The per-frame step
 * delivers the reports, joins ended workers and starts replacements, so retries depend on it being
 * called again and again. The shared lists are touched under one lock, which is released before a
 * transfer or a callback runs. The blocking path uses none of these lists.
 */
#include "game/toolkit/download/DownloadMgr.h"

#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"

namespace game {

namespace {
using engine::Debug;
}  // namespace

// Each blocking transfer has its own connection (one libcurl easy handle per request), so workers are
// never serialised on one server: the per-server connection limit other platforms need raising does
// not exist here.
DownloadMgr& DownloadMgr::Instance() {
    // C++ initialises a local static once even when several threads get here together, so they all
    // share one manager.
    static DownloadMgr* instance = new DownloadMgr();
    return *instance;
}

// Every attempt runs the same job object, and a further one is made only while its state is not
// Complete: after a failure and then a success, the third is skipped. An exception ends the
// attempts at once and gives false.
bool DownloadMgr::DownloadSync(const std::shared_ptr<DownloadUnit>& unit) {
    if (!unit) return false;
    DownloadFileMac job(unit);
    try {
        job.Run();
        if (job.state() != DownloadMacState::Complete) job.Run();
        if (job.state() != DownloadMacState::Complete) job.Run();
        return job.state() == DownloadMacState::Complete;
    } catch (const std::exception& e) {
        // No stack trace is available for a C++ exception; the state names the phase that threw.
        Debug::LogError(std::string("Error DownloadSync ") + DownloadMacStateName(job.state()) + " " + unit->name +
                        " " + e.what() + " ");
    } catch (...) {
        Debug::LogError(std::string("Error DownloadSync ") + DownloadMacStateName(job.state()) + " " + unit->name +
                        " unknown exception ");
    }
    return false;
}

void DownloadMgr::DownloadAsync(const std::shared_ptr<DownloadUnit>& unit) {
    if (!unit) return;
    std::lock_guard lock(_lock);
    _readyList.push_back(std::make_shared<DownloadFileMac>(unit));
    // Ended workers count here until UpdateThread removes them. With 20 entries registered the job
    // just waits in the queue. Reachability is not checked on this path.
    if (_runningList.size() < static_cast<size_t>(MAX_THREAD_COUNT)) startWorkerLocked();
}

void DownloadMgr::DeleteDownload(const std::shared_ptr<DownloadUnit>& unit) {
    if (!unit) return;
    std::lock_guard lock(_lock);
    // Only the flag changes; a queued job stays in the queue until a worker takes it and drops it.
    unit->isDelete = true;
}

void DownloadMgr::ClearAllDownloads() {
    std::lock_guard lock(_lock);
    for (auto& job : _readyList) job->downUnit()->isDelete = true;
    for (auto& [id, worker] : _runningList)
        if (worker.job) worker.job->downUnit()->isDelete = true;
    for (auto& unit : _completeList) unit->isDelete = true;
}

// Completions go first because reporting one sets isDelete, which the later steps check. A job
// that failed, was retried and completed before this call therefore reports only its completion,
// not the older error.
void DownloadMgr::Update() {
    UpdateComplete();
    UpdateProgress();
    UpdateError();
    UpdateThread();
}

void DownloadMgr::UpdateComplete() {
    std::vector<std::shared_ptr<DownloadUnit>> units;
    {
        std::lock_guard lock(_lock);
        if (_completeList.empty()) return;
        // Swapping the list out lets the callbacks run unlocked. They may call DownloadAsync or
        // DeleteDownload, which take the same non-recursive mutex and would otherwise deadlock.
        units.swap(_completeList);
    }
    for (auto& unit : units) {
        if (unit->isDelete) continue;
        // Set before the callbacks, so one that throws is not called again. Workers skip flagged
        // units too, so a unit queued again with the flag still set is dropped.
        unit->isDelete = true;  // reported once
        try {
            // Brings the progress to the full size before completion is announced, as the last
            // polled value may have been lower.
            if (unit->progressFun) unit->progressFun(*unit, unit->size, unit->size);
            if (unit->completeFun) unit->completeFun(*unit);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("UpdateComplete ") + e.what());
        } catch (...) {
            Debug::LogError("UpdateComplete unknown exception");
        }
    }
}

void DownloadMgr::UpdateProgress() {
    std::vector<std::shared_ptr<DownloadFileMac>> jobs;
    {
        std::lock_guard lock(_lock);
        // The copied pointers keep each job alive after the lock is released, even if its worker
        // finishes with it meanwhile.
        for (auto& [id, worker] : _runningList)
            if (worker.job) jobs.push_back(worker.job);
    }
    for (auto& job : jobs) {
        DownloadUnit& unit = *job->downUnit();
        int32_t all = job->allSize();
        if (unit.isDelete || !unit.progressFun || all <= 0) continue;
        try {
            unit.progressFun(unit, job->curSize(), all);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("UpdateProgress ") + e.what());
        } catch (...) {
            Debug::LogError("UpdateProgress unknown exception");
        }
    }
}

void DownloadMgr::UpdateError() {
    std::vector<ErrorReport> reports;
    {
        std::lock_guard lock(_lock);
        if (_errorList.empty()) return;
        reports.swap(_errorList);
    }
    for (auto& report : reports) {
        DownloadUnit& unit = *report.job->downUnit();
        if (unit.isDelete || !unit.errorFun) continue;
        try {
            unit.errorFun(unit, report.error);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("UpdateError ") + e.what());
        } catch (...) {
            Debug::LogError("UpdateError unknown exception");
        }
        report.job->ClearError();
    }
}

void DownloadMgr::UpdateThread() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(_lock);
        if (_readyList.empty() && _runningList.empty()) return;
        for (auto it = _runningList.begin(); it != _runningList.end();) {
            if (!it->second.ended) {
                ++it;
                continue;
            }
            // A worker that died holding a job (an unexpected phase or an exception) hands it back here.
            if (it->second.job) _readyList.push_back(std::move(it->second.job));
            // The thread must be moved out before the entry is erased: destroying a std::thread
            // that is still joinable terminates the program.
            ended.push_back(std::move(it->second.thread));
            it = _runningList.erase(it);
        }
        // One worker at most is started per call. If 20 workers fail together, all 20 entries go
        // but only one replacement starts now; it works through the queue until a job fails, and
        // later frames add more.
        if (CheckNetworkActive() && _runningList.size() < static_cast<size_t>(MAX_THREAD_COUNT) && !_readyList.empty())
            startWorkerLocked();
    }
    for (auto& thread : ended)
        if (thread.joinable()) thread.join();
}

void DownloadMgr::startWorkerLocked() {
    int id = nextWorkerId_++;
    Worker& worker = _runningList[id];
    try {
        // The caller holds the lock, so the new thread blocks at its first lock until its handle
        // is stored in the entry.
        worker.thread = std::thread([this, id] { workerLoop(id); });
    } catch (const std::system_error& e) {
        Debug::LogError(std::string("DownloadMgr: cannot start a worker: ") + e.what());
        // The entry must not stay, or it would fill a slot with no thread behind it. The job is
        // still in the queue for a later attempt to start a worker.
        _runningList.erase(id);
    }
}

void DownloadMgr::workerLoop(int id) {
    for (;;) {
        std::shared_ptr<DownloadFileMac> job;
        {
            std::lock_guard lock(_lock);
            Worker& self = _runningList.at(id);
            if (_readyList.empty()) {
                // Set under the same lock as the empty check, so a job queued afterwards never
                // relies on this worker.
                self.ended = true;
                return;
            }
            job = std::move(_readyList.front());
            _readyList.pop_front();
            if (job->downUnit()->isDelete) {
                self.job = nullptr;
                continue;
            }
            // Recorded before the lock is released, so that progress polling and ClearAllDownloads
            // can find the job while it runs.
            self.job = job;
        }

        try {
            job->Run();
        } catch (...) {
            // The job stays in this worker's entry; the main thread queues it again.
            std::lock_guard lock(_lock);
            _runningList.at(id).ended = true;
            return;
        }

        DownloadMacState state = job->state();
        if (state == DownloadMacState::Complete) {
            std::lock_guard lock(_lock);
            _completeList.push_back(job->downUnit());
            _runningList.at(id).job = nullptr;
            continue;
        }
        if (state == DownloadMacState::Error) {
            // One lock spans the whole hand-over: no other worker can take the requeued job before
            // its error text has been copied.
            std::lock_guard lock(_lock);
            _readyList.push_back(job);
            if (job->IsNeedErrorCall()) _errorList.push_back({job, job->error()});
            Worker& self = _runningList.at(id);
            // UpdateThread requeues any job it finds in an ended entry, so leaving this one set
            // would queue it twice.
            self.job = nullptr;
            self.ended = true;
            return;
        }
        Debug::LogError(std::string("Error DownloadMacState ") + DownloadMacStateName(state) + " " +
                        job->downUnit()->name);
        std::lock_guard lock(_lock);
        // The job is left in the entry on purpose, as it is not in the queue; UpdateThread puts it
        // back from there.
        _runningList.at(id).ended = true;
        return;
    }
}

void DownloadMgr::Shutdown() {
    ClearAllDownloads();
    for (;;) {
        std::vector<std::thread> ended;
        bool idle;
        {
            std::lock_guard lock(_lock);
            // Cleared on every round, because a worker whose transfer fails after the cancellation
            // still puts its job back.
            _readyList.clear();
            for (auto it = _runningList.begin(); it != _runningList.end();) {
                if (it->second.ended) {
                    ended.push_back(std::move(it->second.thread));
                    it = _runningList.erase(it);
                } else {
                    ++it;
                }
            }
            idle = _runningList.empty();
            // The report lists are emptied only once no worker is left that could still add to
            // them.
            if (idle) {
                _completeList.clear();
                _errorList.clear();
            }
        }
        for (auto& thread : ended)
            if (thread.joinable()) thread.join();
        if (idle) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool DownloadMgr::CheckNetworkActive() const {
    auto reachability = engine::Application::internetReachability();
    return reachability == engine::NetworkReachability::ReachableViaCarrierDataNetwork ||
           reachability == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

int64_t DownloadMgr::checkTempLength(const std::string& saveUrl) {
    struct stat info {};
    // A failed stat gives 0, so a missing partial file and an empty one look the same to the
    // caller.
    if (::stat((saveUrl + ".temp").c_str(), &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

bool DownloadMgr::checkFileExists(const std::string& saveUrl) {
    struct stat info {};
    // True for anything at that path, a directory included; neither type nor length is looked at.
    return ::stat(saveUrl.c_str(), &info) == 0;
}

size_t DownloadMgr::workerCount() const {
    // The mutex is a static member, so a const method can lock it.
    std::lock_guard lock(_lock);
    return _runningList.size();
}

size_t DownloadMgr::queuedCount() const {
    std::lock_guard lock(_lock);
    return _readyList.size();
}

}  // namespace game
