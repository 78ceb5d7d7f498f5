#include "game/toolkit/download/DownloadHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/net/WebRequest.h"

namespace game {

namespace {

using engine::Debug;

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The full length N of "bytes */N" (or "bytes a-b/N"); -1 when absent or unreadable.
int64_t completeLengthOf(const std::string& contentRange) {
    size_t slash = contentRange.rfind('/');
    if (slash == std::string::npos) return -1;
    int64_t n = -1;
    const char* begin = contentRange.data() + slash + 1;
    const char* end = contentRange.data() + contentRange.size();
    auto [at, ec] = std::from_chars(begin, end, n);
    return ec == std::errc() && at == end ? n : -1;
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

    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(tempPath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    fileStream = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fileStream < 0) {
        Debug::LogError("DownloadHandler: cannot open " + tempPath + ": " + std::strerror(errno));
        return;
    }
    off_t end = ::lseek(fileStream, 0, SEEK_END);
    currLength = end > 0 ? static_cast<int64_t>(end) : 0;
}

DownloadHandler::~DownloadHandler() { Close(); }

void DownloadHandler::BindRequest(const std::shared_ptr<engine::WebRequest>& request) { request_ = request; }

void DownloadHandler::Close() {
    if (fileStream < 0) return;
    ::close(fileStream);
    fileStream = -1;
}

void DownloadHandler::Dispose() {
    Close();
    onCompleted = nullptr;
    onProgress = nullptr;
    onError = nullptr;
}

void DownloadHandler::inspectStatus() {
    if (statusInspected_) return;
    statusInspected_ = true;
    std::shared_ptr<engine::WebRequest> request = request_.lock();
    if (!request) return;
    long status = request->responseCode();
    if (status >= 400) {
        discardBody_ = true;
        if (status == 416 && currLength > 0 &&
            completeLengthOf(request->GetResponseHeader("Content-Range")) == currLength)
            alreadyComplete_ = true;
        return;
    }
    if (status == 200 && currLength > 0 && fileStream >= 0) {
        // The whole file is coming: appending it would put a second copy behind the old bytes.
        if (::ftruncate(fileStream, 0) != 0 || ::lseek(fileStream, 0, SEEK_SET) < 0) {
            Debug::LogError("DownloadHandler: cannot restart " + tempPath + ": " + std::strerror(errno));
            writeFailed_ = true;
            return;
        }
        currLength = 0;
    }
}

void DownloadHandler::ReceiveContentLengthHeader(uint64_t contentLength_) {
    inspectStatus();
    if (discardBody_) return;
    contentLength = static_cast<int64_t>(contentLength_);
    totalLength = contentLength + currLength;
}

bool DownloadHandler::ReceiveData(const uint8_t* data, size_t dataLength) {
    inspectStatus();
    if (discardBody_) return true;  // let the error page arrive; the request reports the status
    if (data == nullptr || dataLength == 0 || contentLength <= 0) return false;
    if (fileStream < 0 || writeFailed_) return false;
    for (size_t written = 0; written < dataLength;) {
        ssize_t n = ::write(fileStream, data + written, dataLength - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            Debug::LogError("DownloadHandler: cannot write " + tempPath + ": " + std::strerror(errno));
            writeFailed_ = true;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    currLength += static_cast<int64_t>(dataLength);
    if (onProgress) {
        ProgressEventHandler progress = onProgress;  // a callback may dispose this handler
        progress(static_cast<float>(static_cast<double>(currLength) / static_cast<double>(totalLength)), currLength,
                 totalLength, taskName);
    }
    return true;
}

void DownloadHandler::CompleteContent() {
    inspectStatus();
    Close();
    // Copies: a callback may dispose this handler or destroy its downloader.
    CompletedEventHandler completed = onCompleted;
    ErrorEventHandler failed = onError;
    std::string name = taskName;
    if (discardBody_ && !alreadyComplete_) return;

    if (contentLength > 0 || alreadyComplete_) {
        if (!fileExists(tempPath)) {
            if (failed) failed(ErrorCode::TempFileMissing, "下载临时缓存文件丢失", name);
            return;
        }
        if (alreadyComplete_) totalLength = currLength;
        if (::unlink(savePath.c_str()) != 0 && errno != ENOENT) {
            Debug::LogError("DownloadHandler: cannot replace " + savePath + ": " + std::strerror(errno));
            return;
        }
        if (::rename(tempPath.c_str(), savePath.c_str()) != 0) {
            Debug::LogError("DownloadHandler: cannot move " + tempPath + " to " + savePath + ": " + std::strerror(errno));
            return;
        }
        if (completed) completed("文件下载完成", name);
        return;
    }
    if (failed) failed(ErrorCode::DownloadContentEmpty, "下载内容长度为0", name);
}

float DownloadHandler::GetProgress() const {
    if (totalLength <= 0) return 0.0f;
    return static_cast<float>(std::min(1.0, static_cast<double>(currLength) / static_cast<double>(totalLength)));
}

}  // namespace game
