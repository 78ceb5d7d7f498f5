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

// Replaces `target` with `partial`.
bool moveIntoPlace(const std::string& partial, const std::string& target, std::string& error) {
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        error = target + ": " + lastError();
        return false;
    }
    if (::rename(partial.c_str(), target.c_str()) != 0) {
        error = partial + " -> " + target + ": " + lastError();
        return false;
    }
    return true;
}

// Moves the `length` bytes at `from` to the start of the file and cuts it there: what a server that
// ignored the range sent after the old data is the file from its first byte.
bool moveToStart(int fd, int64_t from, int64_t length, std::string& error) {
    std::vector<uint8_t> block(DownloadFileMac::oneReadLen);
    for (int64_t done = 0; done < length;) {
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), length - done));
        ssize_t n = ::pread(fd, block.data(), want, from + done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            error = n == 0 ? "unexpected end of the partial file" : lastError();
            return false;
        }
        size_t got = static_cast<size_t>(n);
        for (size_t written = 0; written < got;) {
            ssize_t w = ::pwrite(fd, block.data() + written, got - written, done + static_cast<int64_t>(written));
            if (w < 0) {
                if (errno == EINTR) continue;
                error = lastError();
                return false;
            }
            written += static_cast<size_t>(w);
        }
        done += n;
    }
    if (::ftruncate(fd, length) != 0 || ::lseek(fd, length, SEEK_SET) < 0) {
        error = lastError();
        return false;
    }
    return true;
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

    struct stat info {};
    if (::stat(unit.savePath.c_str(), &info) == 0) {
        _curSize = unit.size;
        return true;
    }

    int64_t length = 0;
    int fd = -1;
    if (::stat(partial.c_str(), &info) == 0) {
        fd = ::open(partial.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return fileError(partial + ": " + lastError());
        length = ::lseek(fd, 0, SEEK_END);
        if (length < 0) {
            ::close(fd);
            return fileError(partial + ": " + lastError());
        }
        if (length >= unit.size) {
            ::close(fd);
            std::string error;
            if (!moveIntoPlace(partial, unit.savePath, error)) return fileError(error);
            _curSize = clampSize(length);
            return true;
        }
    } else {
        std::error_code ec;
        fs::path folder = fs::path(partial).parent_path();
        if (!folder.empty()) fs::create_directories(folder, ec);
        if (ec) return fileError(folder.string() + ": " + ec.message());
        fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return fileError(partial + ": " + lastError());
    }
    _curSize = clampSize(length);

    engine::HttpClient::Options options;
    options.responseTimeoutMs = TimeOutWait;
    options.readTimeoutMs = TimeOutWait;
    const int64_t resumeFrom = length;
    if (resumeFrom > 0) options.rangeFrom = static_cast<uint64_t>(resumeFrom);
    std::string writeError;
    engine::HttpClient::Result result =
        engine::HttpClient::Get(unit.downUrl, options, [&](const uint8_t* data, size_t n) {
            if (!writeAll(fd, data, n)) {
                writeError = lastError();
                return false;
            }
            length += static_cast<int64_t>(n);
            _curSize = clampSize(length);
            return true;
        });

    if (resumeFrom > 0 && result.statusCode == 200) {
        // The server ignored the range and sent the file from its start, after the old bytes.
        Debug::Log("Range ignored by the server, restarting " + unit.name + " from zero");
        std::string error;
        if (!moveToStart(fd, resumeFrom, length - resumeFrom, error)) {
            ::close(fd);
            return fileError(partial + ": " + error);
        }
        length -= resumeFrom;
        _curSize = clampSize(length);
    }
    if (!writeError.empty()) {
        ::close(fd);
        return transferError("write " + partial + ": " + writeError);
    }
    if (!result.ok) {
        ::close(fd);
        return transferError(result.error);
    }
    if (length < unit.size) {
        // A response that ends cleanly but short is not the file; the partial file keeps what came.
        ::close(fd);
        return transferError("the response ended after " + std::to_string(length) + " of " +
                             std::to_string(unit.size) + " bytes");
    }
    if (::close(fd) != 0) return fileError(partial + ": " + lastError());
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
