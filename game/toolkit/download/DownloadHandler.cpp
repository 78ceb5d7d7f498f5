/*
 * Writes the body of one HTTP answer to a ".temp" file, continuing what an earlier try left there,
 * and moves it to its final path once complete. The constructor measures the old partial file;
 * ReceiveContentLengthHeader, ReceiveData and CompleteContent then each begin with inspectStatus,
 * which judges the answer once and leaves its verdict in flags the later steps obey. currLength
 * follows the bytes in the partial file throughout, because both the resume check and the final
 * length check depend on it. Most failures pass through fail, which keeps a non-empty partial file
 * for the next try.
 */
#include "game/toolkit/download/DownloadHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/net/ByteRange.h"
#include "engine/net/WebRequest.h"

namespace game {

namespace {

using engine::Debug;

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The whole text must be one non-negative decimal number: "5000" gives 5000, while "", "12x" and
// "-5" give -1, which stands for unknown.
int64_t parseLength(const std::string& text) {
    int64_t n = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && n >= 0 ? n : -1;
}

}  // namespace

DownloadHandler::DownloadHandler(std::string taskName_, std::string savePath_, CompletedEventHandler onCompleted_,
                                 ProgressEventHandler onProgress_, ErrorEventHandler onError_)
    : taskName(std::move(taskName_)),
      onCompleted(std::move(onCompleted_)),
      onProgress(std::move(onProgress_)),
      onError(std::move(onError_)) {
    tempPath = savePath_ + ".temp";
    savePath = std::move(savePath_);
    std::replace(savePath.begin(), savePath.end(), '\\', '/');

    // No partial file yet: it is made with the first byte, so a failure before that leaves nothing.
    fileStream = ::open(tempPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fileStream < 0) {
        // A missing file is the ordinary fresh start. Any other error is only logged here;
        // prepareForFirstByte opens the path again and reports a failure then.
        if (errno != ENOENT) Debug::LogError("DownloadHandler: cannot open " + tempPath + ": " + std::strerror(errno));
        return;
    }
    // Besides giving the size, the seek leaves the write position at the end, so resumed bytes are
    // appended.
    off_t end = ::lseek(fileStream, 0, SEEK_END);
    currLength = end > 0 ? static_cast<int64_t>(end) : 0;
    if (currLength > 0) stored_ = PartialValidator::Read(tempPath);
}

DownloadHandler::~DownloadHandler() { Close(); }

// Bind before the first callback arrives: inspectStatus looks for the request a single time and
// does not retry if it finds none.
void DownloadHandler::BindRequest(const std::shared_ptr<engine::WebRequest>& request) { request_ = request; }

// May be called repeatedly; the -1 left in fileStream turns later calls into no-ops.
void DownloadHandler::Close() {
    if (fileStream < 0) return;
    ::close(fileStream);
    fileStream = -1;
}

// Clearing the callbacks silences later reports. The partial file stays on disk.
void DownloadHandler::Dispose() {
    Close();
    onCompleted = nullptr;
    onProgress = nullptr;
    onError = nullptr;
}

// failed_ is set before the callback runs, so from then on ReceiveData refuses data and
// CompleteContent ends without a second report.
void DownloadHandler::fail(ErrorCode code, const std::string& message) {
    failed_ = true;
    Close();
    if (firstByteSeen_ && currLength == 0) {
        // Made (or emptied) for this answer and nothing written: an empty partial file is no progress.
        ::unlink(tempPath.c_str());
        PartialValidator::Remove(tempPath);
    }
    Debug::LogError("DownloadHandler: " + taskName + ": " + message);
    ErrorEventHandler failedCallback = onError;  // a callback may dispose this handler
    if (failedCallback) failedCallback(code, message, taskName);
}

void DownloadHandler::inspectStatus() {
    if (statusInspected_) return;
    // Set before anything is examined, so the verdict is reached once even when the request has
    // already gone.
    statusInspected_ = true;
    std::shared_ptr<engine::WebRequest> request = request_.lock();
    if (!request) return;
    long status = request->responseCode();
    std::optional<engine::ContentRange> range =
        engine::ContentRange::Parse(request->GetResponseHeader("Content-Range"));
    answer_.etag = request->GetResponseHeader("ETag");
    answer_.lastModified = request->GetResponseHeader("Last-Modified");
    if (status == 200) {
        answer_.completeLength = parseLength(request->GetResponseHeader("Content-Length"));
    } else if (range && range->complete) {
        answer_.completeLength = static_cast<int64_t>(*range->complete);
    }

    if (status == 416 && range && range->complete && !range->first) {
        discardBody_ = true;
        auto complete = static_cast<int64_t>(*range->complete);
        if (currLength > 0 && complete == currLength) {
            alreadyComplete_ = true;
        } else if (complete < currLength) {
            Close();
            ::unlink(tempPath.c_str());
            PartialValidator::Remove(tempPath);
            // The old count is saved for the message while currLength drops to 0 to match the
            // deleted file.
            int64_t had = std::exchange(currLength, 0);
            fail(ErrorCode::PartialFileDropped, "the partial file (" + std::to_string(had) +
                                                    " bytes) is longer than the file (" + std::to_string(complete) +
                                                    " bytes); it was deleted, the next try starts from zero");
        }
        return;
    }
    if (status >= 300) {
        discardBody_ = true;  // the request reports it
        return;
    }
    // The server sent everything from byte zero. Old bytes stay on disk until prepareForFirstByte
    // has new ones to replace them with.
    if (status == 200) {
        wholeAnswer_ = true;
        if (answer_.completeLength >= 0) totalLength = answer_.completeLength;
        return;
    }
    // Other codes below 300, such as 204, end here.
    if (status != 206) {
        fail(ErrorCode::WrongAnswer, "the answer is not the file: " + std::to_string(status));
        return;
    }
    // Data is appended at the end of the partial file, so the range must start exactly there. With
    // 1000 bytes on disk, "bytes 1000-4999/5000" is accepted and "bytes 0-4999/5000" is refused.
    if (!range || !range->first || static_cast<int64_t>(*range->first) != currLength) {
        std::string from = range && range->first ? "byte " + std::to_string(*range->first) : "an unknown byte";
        fail(ErrorCode::WrongAnswer,
             "the server sent the file from " + from + ", not from byte " + std::to_string(currLength));
        return;
    }
    // Appending here would join pieces of two different versions in one file.
    if (stored_ && !stored_->Matches(answer_)) {
        Close();
        ::unlink(tempPath.c_str());
        PartialValidator::Remove(tempPath);
        currLength = 0;
        fail(ErrorCode::PartialFileDropped,
             "the file changed on the server since the partial file was fetched; it was deleted, the next try "
             "starts from zero");
        return;
    }
    if (answer_.completeLength >= 0) totalLength = answer_.completeLength;
}

void DownloadHandler::ReceiveContentLengthHeader(uint64_t contentLength_) {
    inspectStatus();
    if (discardBody_ || failed_) return;
    contentLength = static_cast<int64_t>(contentLength_);
    // Used only when inspectStatus found no total. The length of a 206 covers just the remainder,
    // so 1000 bytes on disk plus 4000 announced make 5000; a 200 already counts the whole file.
    if (totalLength <= 0) totalLength = contentLength + (wholeAnswer_ ? 0 : currLength);
}

bool DownloadHandler::prepareForFirstByte() {
    // Set ahead of the steps that can fail, because fail removes an empty partial file only when
    // this is true.
    firstByteSeen_ = true;
    if (fileStream < 0) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(tempPath).parent_path();
        // The error code is not examined: if the folder is still missing, the open below fails and
        // reports it.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        // Anything that appeared there meanwhile is not what this answer continues.
        fileStream = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fileStream < 0) {
            fail(ErrorCode::FileError, "cannot create " + tempPath + ": " + std::strerror(errno));
            return false;
        }
    }
    // Truncating does not move the write position; without the seek, new bytes would land at the
    // old offset behind a run of zeros.
    if (wholeAnswer_ && currLength > 0) {
        // Only now: the whole answer has a byte to replace the old ones with.
        if (::ftruncate(fileStream, 0) != 0 || ::lseek(fileStream, 0, SEEK_SET) < 0) {
            fail(ErrorCode::FileError, "cannot restart " + tempPath + ": " + std::strerror(errno));
            return false;
        }
        currLength = 0;
    }
    // The bytes about to be written are this answer's; from now on its validator describes them.
    if (wholeAnswer_ || !stored_) {
        std::string error;
        if (!PartialValidator::Write(tempPath, answer_, error)) {
            fail(ErrorCode::FileError, error);
            return false;
        }
    }
    return true;
}

bool DownloadHandler::ReceiveData(const uint8_t* data, size_t dataLength) {
    inspectStatus();
    if (discardBody_) return true;  // let the error page arrive; the request reports the status
    if (failed_) return false;
    if (data == nullptr || dataLength == 0) return false;
    if (!firstByteSeen_ && !prepareForFirstByte()) return false;
    // A write may take only part of the data. Counting after each one keeps currLength right if a
    // later write fails: with 100 of 300 bytes written, it has grown by exactly 100.
    for (size_t written = 0; written < dataLength;) {
        ssize_t n = ::write(fileStream, data + written, dataLength - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(ErrorCode::FileError, "cannot write " + tempPath + ": " + std::strerror(errno));
            return false;
        }
        written += static_cast<size_t>(n);
        currLength += n;
    }
    if (onProgress) {
        ProgressEventHandler progress = onProgress;  // a callback may dispose this handler
        float prg = totalLength > 0
                        ? static_cast<float>(static_cast<double>(currLength) / static_cast<double>(totalLength))
                        : 0.0f;
        progress(prg, currLength, totalLength, taskName);
    }
    return true;
}

void DownloadHandler::CompleteContent() {
    // An answer without a body or length header may reach this point uninspected.
    inspectStatus();
    Close();
    if (failed_) return;
    // Of the discarded answers, only the 416 that confirmed a full partial file goes on to the
    // move.
    if (discardBody_ && !alreadyComplete_) return;
    // Copies: a callback may dispose this handler or destroy its downloader.
    CompletedEventHandler completed = onCompleted;
    std::string name = taskName;

    if (alreadyComplete_) {
        // Makes GetProgress return 1, since no body was counted for this answer.
        totalLength = currLength;
    } else if (currLength == 0) {
        ErrorEventHandler failedCallback = onError;
        if (failedCallback) failedCallback(ErrorCode::DownloadContentEmpty, "下载内容长度为0", name);
        return;
    } else if (totalLength > 0 && currLength != totalLength) {
        // The partial file survives this: after 3000 of 5000 bytes, a new handler for the same
        // path starts with currLength at 3000. When the total is unknown, the end of the answer is
        // taken as the end of the file.
        fail(ErrorCode::WrongAnswer,
             "the answer ended at byte " + std::to_string(currLength) + " of " + std::to_string(totalLength));
        return;
    }
    if (!fileExists(tempPath)) {
        ErrorEventHandler failedCallback = onError;
        if (failedCallback) failedCallback(ErrorCode::TempFileMissing, "下载临时缓存文件丢失", name);
        return;
    }
    // ENOENT just means there was no earlier file to replace.
    if (::unlink(savePath.c_str()) != 0 && errno != ENOENT) {
        fail(ErrorCode::FileError, "cannot replace " + savePath + ": " + std::strerror(errno));
        return;
    }
    if (::rename(tempPath.c_str(), savePath.c_str()) != 0) {
        fail(ErrorCode::FileError, "cannot move " + tempPath + " to " + savePath + ": " + std::strerror(errno));
        return;
    }
    // Comes after the rename so that a failed move leaves the partial file and its validator
    // together.
    PartialValidator::Remove(tempPath);
    if (completed) completed("文件下载完成", name);
}

// Gives 0 while the total is unknown. The cap matters because ReceiveData does not compare
// currLength with totalLength; CompleteContent does that at the end.
float DownloadHandler::GetProgress() const {
    if (totalLength <= 0) return 0.0f;
    return static_cast<float>(std::min(1.0, static_cast<double>(currLength) / static_cast<double>(totalLength)));
}

}  // namespace game
