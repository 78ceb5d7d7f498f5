#pragma once
// The streaming receiver of a level-bundle download: writes the body straight into
// `savePath` + ".temp" as it arrives and, once the body is complete, moves the partial file to the
// final path. A partial file left by an interrupted download is resumed: the request asks for the
// bytes from its length (`Downloader`).
//
// What the response status means for the partial file (the handler reads it from the request it is
// bound to, before the first byte):
// - 200 to a range request (the server ignored the range): the partial file restarts from zero;
// - an error status (400 and above): nothing is written and neither callback runs (the caller sees
//   the error on the request);
// - 416 when the partial file already holds the whole resource (its length equals the length in
//   "Content-Range: bytes */N"): the partial file is complete and is moved into place.
// Main thread: the engine calls it from `WebRequestSystem::Pump`, and the callbacks run there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/DownloadHandlerScript.h"

namespace engine {
class WebRequest;
}

namespace game {

/// Why a download ended without its file.
enum class ErrorCode : int32_t { DownloadContentEmpty = 0, TempFileMissing = 1 };

/// (message, taskName): the file is complete at its final path.
using CompletedEventHandler = std::function<void(const std::string& message, const std::string& taskName)>;
/// (prg 0..1, bytes in the partial file, expected full length, taskName).
using ProgressEventHandler =
    std::function<void(float prg, int64_t currLength, int64_t totalLength, const std::string& taskName)>;
/// (errorCode, message, taskName).
using ErrorEventHandler = std::function<void(ErrorCode errorCode, const std::string& message, const std::string& taskName)>;

class DownloadHandler final : public engine::DownloadHandlerScript {
public:
    /// Opens (or creates, with its folder) the partial file `savePath` + ".temp" and positions at its
    /// end; `CurrLength()` is its length. `onProgress` may be empty.
    DownloadHandler(std::string taskName, std::string savePath, CompletedEventHandler onCompleted,
                    ProgressEventHandler onProgress, ErrorEventHandler onError);
    ~DownloadHandler() override;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    /// Lets the handler read the response status of `request` (which owns the handler).
    void BindRequest(const std::shared_ptr<engine::WebRequest>& request);

    /// Bytes in the partial file.
    int64_t CurrLength() const { return currLength; }
    /// Expected full length: the announced content length + the length at the start.
    int64_t TotalLength() const { return totalLength; }
    /// The content length the response announced (the missing tail); 0 before.
    int64_t ContentLength() const { return contentLength; }
    const std::string& TaskName() const { return taskName; }
    /// The final path, backslashes turned into forward slashes.
    const std::string& SavePath() const { return savePath; }
    /// The partial file: the path as passed, followed by ".temp".
    const std::string& TempPath() const { return tempPath; }

    /// Closes the partial file, if still open.
    void Close();
    /// Closes the partial file and forgets the callbacks.
    void Dispose();

    bool ReceiveData(const uint8_t* data, size_t dataLength) override;
    void ReceiveContentLengthHeader(uint64_t contentLength) override;
    void CompleteContent() override;
    float GetProgress() const override;

private:
    void inspectStatus();

    std::string taskName;
    std::string savePath;
    std::string tempPath;
    int64_t currLength = 0;
    int64_t totalLength = 0;
    int64_t contentLength = 0;
    int fileStream = -1;  // the partial file's descriptor, open for reading and writing
    CompletedEventHandler onCompleted;
    ProgressEventHandler onProgress;
    ErrorEventHandler onError;

    std::weak_ptr<engine::WebRequest> request_;
    bool statusInspected_ = false;
    bool discardBody_ = false;      // error status: the body is not the file
    bool alreadyComplete_ = false;  // 416 for a partial file that already holds the whole resource
    bool writeFailed_ = false;
};

}  // namespace game
