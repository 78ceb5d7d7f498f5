#include "game/toolkit/download/DownloadFileMac.h"
#include "game/toolkit/tools/detail/FileDigest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/net/HttpClient.h"
#include "game/toolkit/download/PartialValidator.h"

namespace game {

namespace fs = std::filesystem;

namespace {

using engine::Debug;

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();

std::string lastError() { return std::strerror(errno); }

bool writeAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Replaces `target` with `partial`; what was kept beside the partial file goes with it.
bool moveIntoPlace(const std::string& partial, const std::string& target, std::string& error) {
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        error = "cannot replace " + target + ": " + lastError();
        return false;
    }
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        error = "cannot move " + partial + " to " + target + ": " + lastError();
        return false;
    }
    PartialValidator::Remove(partial);
    return true;
}

// Deletes the partial file and what is kept beside it.
void dropPartial(const std::string& partial) {
    ::unlink(partial.c_str());
    PartialValidator::Remove(partial);
}

std::optional<std::string> md5Hex(const std::string& path) {
    return detail::FileDigestHex(path, EVP_md5(), DownloadFileMac::Md5ReadLen);
}

int32_t clampSize(int64_t n) { return static_cast<int32_t>(std::min(n, kMaxSize)); }

}  // namespace

const char* DownloadMacStateName(DownloadMacState state) {
    switch (state) {
    case DownloadMacState::None: return "None";
    case DownloadMacState::ResetSize: return "ResetSize";
    case DownloadMacState::Download: return "Download";
    case DownloadMacState::Md5: return "Md5";
    case DownloadMacState::Complete: return "Complete";
    case DownloadMacState::Error: return "Error";
    }
    return "Unknown";
}

DownloadFileMac::DownloadFileMac(std::shared_ptr<DownloadUnit> unit) : _downUnit(std::move(unit)) {}

bool DownloadFileMac::IsNeedErrorCall() const {
    int32_t n = _tryCount.load();
    return n == 3 || n == 10 || n == 100;
}

std::string DownloadFileMac::error() const {
    std::lock_guard lock(errorMutex_);
    return _error;
}

void DownloadFileMac::ClearError() {
    std::lock_guard lock(errorMutex_);
    _error.clear();
}

void DownloadFileMac::setError(std::string text) {
    std::lock_guard lock(errorMutex_);
    _error = std::move(text);
}

void DownloadFileMac::Run() {
    DownloadUnit& unit = *_downUnit;
    _state = DownloadMacState::ResetSize;
    ++_tryCount;

    if (unit.size <= 0) {
        unit.size = GetWebFileSize();
        if (unit.size <= 0) return;
    }
    _curSize = 0;
    _allSize = unit.size;

    _state = DownloadMacState::Download;
    if (!Download()) return;

    _state = DownloadMacState::Md5;
    if (!CheckMd5()) {
        // A wrong digest deleted the file; one fresh transfer may repair a corrupted copy.
        _state = DownloadMacState::Download;
        if (!Download()) return;
        _state = DownloadMacState::Md5;
        if (!CheckMd5()) return;
    }
    _state = DownloadMacState::Complete;
}

int32_t DownloadFileMac::GetWebFileSize() {
    engine::HttpClient::Options options;
    options.responseTimeoutMs = TimeOutWait;
    options.readTimeoutMs = ReadWriteTimeOut;
    options.headersOnly = true;
    engine::HttpClient::Result result =
        engine::HttpClient::Get(_downUnit->downUrl, options, [](const uint8_t*, size_t) { return true; });
    if (!result.ok) {
        _state = DownloadMacState::Error;
        setError("Request File Length Error " + result.error);
        return 0;
    }
    // Unknown (-1) and lengths past the 32-bit field count as no answer, like 0.
    if (result.contentLength <= 0 || result.contentLength > kMaxSize) {
        if (result.contentLength != 0)
            Debug::LogError("Request File Length unusable for " + _downUnit->name + ": " +
                            std::to_string(result.contentLength));
        return 0;
    }
    return static_cast<int32_t>(result.contentLength);
}

bool DownloadFileMac::Download() {
    const DownloadUnit& unit = *_downUnit;
    struct stat info {};
    if (::stat(unit.savePath.c_str(), &info) == 0) {
        _curSize = unit.size;
        return true;
    }
    // An answer that shows the partial file belongs to another version of the file drops it; the file is
    // then fetched once more from its first byte.
    bool startOver = false;
    if (transferOnce(startOver)) return true;
    if (!startOver) return false;
    const std::string partial = unit.savePath + ".temp";
    Debug::Log("Dropping the partial file of " + unit.name + " and starting over: " + error());
    dropPartial(partial);
    _curSize = 0;
    _state = DownloadMacState::Download;
    ClearError();
    // Without a partial file there is nothing left to drop: this is the last request of the attempt.
    startOver = false;
    return transferOnce(startOver);
}

bool DownloadFileMac::transferOnce(bool& startOver) {
    const DownloadUnit& unit = *_downUnit;
    const std::string partial = unit.savePath + ".temp";
    auto fileError = [](const std::string& message) {
        Debug::LogError("临时文件操作出错：" + message);
        return false;
    };
    auto transferError = [this](const std::string& message) {
        Debug::LogError("下载出错：" + message);
        _state = DownloadMacState::Error;
        setError("Download Error " + message);
        return false;
    };

    int64_t length = 0;
    int fd = -1;
    struct stat info {};
    if (::stat(partial.c_str(), &info) == 0) {
        fd = ::open(partial.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return fileError(partial + ": " + lastError());
        length = ::lseek(fd, 0, SEEK_END);
        if (length < 0) {
            ::close(fd);
            return fileError(partial + ": " + lastError());
        }
        if (length == unit.size) {
            ::close(fd);
            std::string error;
            if (!moveIntoPlace(partial, unit.savePath, error)) return fileError(error);
            _curSize = clampSize(length);
            return true;
        }
        if (length > unit.size) {
            // No prefix of the file is longer than the file: these bytes are of another version.
            ::close(fd);
            Debug::Log("The partial file of " + unit.name + " is longer than the file; starting over");
            dropPartial(partial);
            fd = -1;
            length = 0;
        }
    }
    _curSize = clampSize(length);

    const int64_t resumeFrom = length;
    std::optional<PartialValidator> stored;
    if (resumeFrom > 0) stored = PartialValidator::Read(partial);
    engine::HttpClient::Options options;
    options.responseTimeoutMs = TimeOutWait;
    options.readTimeoutMs = TimeOutWait;
    options.lowSpeedLimit = LowSpeedLimit;
    options.lowSpeedTimeSeconds = LowSpeedTime;
    if (resumeFrom > 0) {
        options.rangeFrom = static_cast<uint64_t>(resumeFrom);
        if (stored) options.ifRange = stored->ifRange();
    }
    bool wholeAnswer = false;  // a 200: the file from its first byte, which replaces the partial file
    bool changed = false;      // a 206 under a different validator: the partial file is of another version
    PartialValidator answer;
    options.onResponse = [&](const engine::HttpClient::Result& response) -> std::string {
        answer = {response.etag, response.lastModified, response.completeLength};
        if (response.completeLength >= 0 && response.completeLength != unit.size)
            return "the server's file is " + std::to_string(response.completeLength) + " bytes, not " +
                   std::to_string(unit.size);
        wholeAnswer = response.statusCode == 200;
        if (!wholeAnswer && stored && !stored->Matches(answer)) {
            changed = true;
            return "the file changed on the server since the partial file was fetched";
        }
        return {};
    };

    std::string writeError;
    bool firstPiece = true;
    engine::HttpClient::Result result =
        engine::HttpClient::Get(unit.downUrl, options, [&](const uint8_t* data, size_t n) {
            if (firstPiece) {
                // Only now is there something to keep: the partial file is made, or replaced by a whole
                // answer, here and not when the answer arrived (it may still break off before its body).
                firstPiece = false;
                if (fd < 0) {
                    std::error_code ec;
                    fs::path folder = fs::path(partial).parent_path();
                    if (!folder.empty()) fs::create_directories(folder, ec);
                    fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                    if (fd < 0) {
                        writeError = lastError();
                        return false;
                    }
                }
                if (wholeAnswer && length > 0) {
                    Debug::Log("Whole file sent for the resume of " + unit.name + ", restarting it from zero");
                    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
                        writeError = lastError();
                        return false;
                    }
                    length = 0;
                    _curSize = 0;
                }
                // The bytes about to be written are this answer's; from now on its validator describes them.
                if ((wholeAnswer || !stored) && !PartialValidator::Write(partial, answer, writeError)) return false;
            }
            if (length + static_cast<int64_t>(n) > unit.size) {
                writeError = "more than the file's " + std::to_string(unit.size) + " bytes arrived";
                return false;
            }
            if (!writeAll(fd, data, n)) {
                writeError = lastError();
                return false;
            }
            length += static_cast<int64_t>(n);
            _curSize = clampSize(length);
            return true;
        });
    if (fd >= 0) ::close(fd);

    if (!writeError.empty()) {
        // Made (or emptied) for this answer and nothing written: an empty partial file is no progress.
        if (!firstPiece && length == 0) dropPartial(partial);
        return transferError("write " + partial + ": " + writeError);
    }
    if (changed) {
        startOver = true;
        return transferError(result.error);
    }
    bool shorterThanPartial = result.completeLength >= 0 && result.completeLength < resumeFrom;
    if (result.statusCode == 416 && resumeFrom > 0 && shorterThanPartial) {
        startOver = true;
        return transferError("the server's file is " + std::to_string(result.completeLength) +
                             " bytes, shorter than the partial file's " + std::to_string(resumeFrom));
    }
    if (!result.ok) return transferError(result.error);
    if (length < unit.size) {
        // A response that ends cleanly but short is not the file; the partial file keeps what came.
        return transferError("the response ended after " + std::to_string(length) + " of " + std::to_string(unit.size) +
                             " bytes");
    }
    std::string error;
    if (!moveIntoPlace(partial, unit.savePath, error)) return fileError(error);
    return _state != DownloadMacState::Error;
}

bool DownloadFileMac::CheckMd5() {
    const DownloadUnit& unit = *_downUnit;
    if (unit.md5.empty()) return true;
    std::optional<std::string> digest = md5Hex(unit.savePath);
    if (digest && *digest == unit.md5) return true;
    ::unlink(unit.savePath.c_str());
    Debug::LogError("文件MD5校验出错：" + unit.name);
    _state = DownloadMacState::Error;
    setError("Check MD5 Error ");
    return false;
}

}  // namespace game
