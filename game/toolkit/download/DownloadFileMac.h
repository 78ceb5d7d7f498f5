#pragma once
// One download job: asks for the length when it is not known, transfers into `savePath` + ".temp"
// (resuming from its length with a byte range and, when one was kept, the validator as "If-Range"),
// moves the partial file to `savePath` when it holds exactly the server's file of `size` bytes and
// checks the MD5 digest. A partial file that the answers show to be of another version of the file
// (a changed validator, a 416 for a shorter file, more bytes than the file) is dropped and the file
// fetched from its first byte. `Run` blocks the calling thread for the whole attempt.
//
// While a worker runs the job, the main thread reads its sizes and state for progress reports; they
// are atomics, and the error text is read under its own lock, so a figure may be one block old but
// never torn.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "game/toolkit/download/DownloadUnit.h"

namespace game {

/// A job's phase.
enum class DownloadMacState : int32_t { None = 0, ResetSize = 1, Download = 2, Md5 = 3, Complete = 4, Error = 5 };

/// "None", "ResetSize", ... as in the enumeration.
const char* DownloadMacStateName(DownloadMacState state);

class DownloadFileMac {
public:
    /// Bytes per block of the transfer.
    static constexpr int oneReadLen = 16384;
    /// Bytes per block when computing the digest.
    static constexpr int Md5ReadLen = 16384;
    /// Milliseconds the size request may go without data once answered.
    static constexpr int ReadWriteTimeOut = 2000;
    /// Milliseconds to wait for a response, and for each piece of the body.
    static constexpr int TimeOutWait = 5000;
    /// A transfer slower than `LowSpeedLimit` bytes per second over `LowSpeedTime` seconds fails (a
    /// trickle that is never silent for `TimeOutWait`).
    static constexpr long LowSpeedLimit = 1024;
    static constexpr long LowSpeedTime = 30;

    explicit DownloadFileMac(std::shared_ptr<DownloadUnit> unit);

    /// One attempt: size, transfer, digest (with one more transfer after a wrong digest). Ends in
    /// `Complete` on success; otherwise in the phase that failed, or `Error` with `error()` set.
    void Run();
    /// True after the 3rd, 10th and 100th attempt: the attempts whose failure is reported.
    bool IsNeedErrorCall() const;

    const std::shared_ptr<DownloadUnit>& downUnit() const { return _downUnit; }
    /// Bytes in the partial or final file so far.
    int32_t curSize() const { return _curSize.load(); }
    /// Full length for this attempt.
    int32_t allSize() const { return _allSize.load(); }
    DownloadMacState state() const { return _state.load(); }
    /// `Run` calls so far.
    int32_t tryCount() const { return _tryCount.load(); }
    /// The last error text ("" when none).
    std::string error() const;
    void ClearError();

    /// The content length the server announces for `downUrl`, without reading the body; 0 when it
    /// announces none, 0 or more than 2 GiB, or when the request fails (then `Error` and "Request File
    /// Length Error " + the reason).
    int32_t GetWebFileSize();

private:
    bool Download();
    /// One request for the rest of the file; `startOver` when the answer showed the partial file to be
    /// of another version of the file (or longer than it).
    bool transferOnce(bool& startOver);
    bool CheckMd5();
    void setError(std::string text);

    std::shared_ptr<DownloadUnit> _downUnit;
    std::atomic<int32_t> _curSize{0};
    std::atomic<int32_t> _allSize{0};
    std::atomic<DownloadMacState> _state{DownloadMacState::None};
    std::atomic<int32_t> _tryCount{0};
    mutable std::mutex errorMutex_;
    std::string _error;
};

}  // namespace game
