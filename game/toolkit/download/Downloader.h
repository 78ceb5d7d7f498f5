#pragma once
// One streaming download with its web request: `Start` sends a GET that asks for the bytes from the
// partial file's length ("range: bytes=N-", with "If-Range" when a validator was kept for the partial
// file) and streams the body into the partial file through a `DownloadHandler`, which reports
// progress, completion and its own errors. Network and HTTP errors and time-outs are not reported by
// callback: the caller polls `request` for them. Only http and https addresses are fetched. Main
// thread.

#include <memory>
#include <string>

#include "game/toolkit/download/DownloadHandler.h"

namespace engine {
class WebRequest;
}

namespace game {

class Downloader {
public:
    /// Stores the arguments; nothing starts. `onProgress` may be empty.
    Downloader(std::string taskName, std::string url, std::string savePath, CompletedEventHandler onCompleted,
               ProgressEventHandler onProgress, ErrorEventHandler onError);
    /// Disposes.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    /// Sends the request; `timeout` in seconds for the whole transfer (0 = none). Returns at once.
    void Start(int timeout);
    /// The same, failing a transfer slower than `lowSpeedLimit` bytes per second over `lowSpeedTime`
    /// seconds (0 = no such limit).
    void Start(int timeout, long lowSpeedLimit, long lowSpeedTime);
    /// Forgets the callbacks, aborts the request if it still runs and releases it.
    void Dispose();

    std::string taskName;
    std::string url;
    std::string savePath;
    /// The request, once started; null after `Dispose`.
    std::shared_ptr<engine::WebRequest> request;
    /// The receiver, once started (the request holds it too).
    std::shared_ptr<DownloadHandler> downloadHandler;
    CompletedEventHandler onCompleted;
    ProgressEventHandler onProgress;
    ErrorEventHandler onError;
};

}  // namespace game
