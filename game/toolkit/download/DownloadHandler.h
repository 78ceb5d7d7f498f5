#pragma once
// The streaming receiver of a level-bundle download: writes the body straight into
// `savePath` + ".temp" as it arrives and, once the body is complete, moves the partial file to the
// final path. A partial file left by an interrupted download is resumed: the request asks for the
// bytes from its length (`Downloader`), with the validator kept beside it as "If-Range".
//
// What the response means for the partial file (the handler reads it from the request it is bound
// to, before the first byte):
// - 200: the whole file; it replaces the partial file once its first byte arrives (an answer that
//   breaks off before its body leaves the partial file as it was);
// - 206: taken only when its Content-Range starts at the partial file's length; when its validator
//   or full length differs from the one kept for the partial file, that file is of another version:
//   it is dropped (`PartialFileDropped`) and the next start begins at zero;
// - 416 when the partial file already holds the whole resource (its length equals the length in
//   "Content-Range: bytes */N"): the partial file is complete and is moved into place; with a smaller
//   N the partial file can never match and is dropped (`PartialFileDropped`);
// - an error status (400 and above) or a redirect that was not followed: nothing is written and
//   neither callback runs (the caller sees it on the request);
// - any other answer (another 2xx, a 206 for other bytes): nothing is written, `WrongAnswer`.
// The partial file is only made once there is a byte to write. A body without an announced length
// (chunked, or ended by closing) is taken as it comes.
// Main thread: the engine calls it from `WebRequestSystem::Pump`, and the callbacks run there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/DownloadHandlerScript.h"
#include "game/toolkit/download/PartialValidator.h"

namespace engine {
class WebRequest;
}

namespace game {

/// Why a download ended without its file.
enum class ErrorCode : int32_t {
    DownloadContentEmpty = 0,
    TempFileMissing = 1,
    /// The partial or final file could not be made, written or moved; the message has the cause.
    FileError = 2,
    /// The answer showed the partial file to be of another version of the file, or longer than it; the
    /// partial file was deleted.
    PartialFileDropped = 3,
    /// The answer is not the file, or not the part of it that was asked for; nothing was written.
    WrongAnswer = 4,
};

/// (message, taskName): the file is complete at its final path.
using CompletedEventHandler = std::function<void(const std::string& message, const std::string& taskName)>;
/// (prg 0..1, bytes in the partial file, expected full length, taskName); prg is 0 while the length is
/// unknown.
using ProgressEventHandler =
    std::function<void(float prg, int64_t currLength, int64_t totalLength, const std::string& taskName)>;
/// (errorCode, message, taskName).
using ErrorEventHandler =
    std::function<void(ErrorCode errorCode, const std::string& message, const std::string& taskName)>;

class DownloadHandler final : public engine::DownloadHandlerScript {
public:
    /// Opens the partial file `savePath` + ".temp" if there is one and positions at its end;
    /// `CurrLength()` is its length. `onProgress` may be empty.
    DownloadHandler(std::string taskName, std::string savePath, CompletedEventHandler onCompleted,
                    ProgressEventHandler onProgress, ErrorEventHandler onError);
    ~DownloadHandler() override;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    /// Lets the handler read the response status of `request` (which owns the handler).
    void BindRequest(const std::shared_ptr<engine::WebRequest>& request);

    /// Bytes in the partial file.
    int64_t CurrLength() const { return currLength; }
    /// Expected full length: the resource's length once the response told it; 0 before or when unknown.
    int64_t TotalLength() const { return totalLength; }
    /// The content length the response announced (the missing tail); 0 before.
    int64_t ContentLength() const { return contentLength; }
    /// The "If-Range" value for resuming the partial file; "" when none was kept.
    std::string IfRange() const { return stored_ ? stored_->ifRange() : std::string(); }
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
    /// Ends the download without its file: nothing more is written, `onError` hears why.
    void fail(ErrorCode code, const std::string& message);
    /// Makes the partial file, or replaces it for a whole answer, before the first byte is written.
    bool prepareForFirstByte();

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
    std::optional<PartialValidator> stored_;  // what the partial file was fetched under
    PartialValidator answer_;                 // the response's validator and full length
    bool statusInspected_ = false;
    bool wholeAnswer_ = false;  // 200: the file from its first byte
    bool firstByteSeen_ = false;
    bool discardBody_ = false;      // error status: the body is not the file
    bool alreadyComplete_ = false;  // 416 for a partial file that already holds the whole resource
    bool failed_ = false;           // ended without its file, reported through `onError`
};

}  // namespace game
