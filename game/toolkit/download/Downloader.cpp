/*
 * Builds and sends one GET request and ties its lifetime to this object. With a save path, a
 * handler is created first, because the length of the partial file it opens decides which bytes
 * are asked for. Without one, the request goes out with no handler and none of the limits.
 * Disposal aborts a request that is still running.
 */
#include "game/toolkit/download/Downloader.h"

#include "engine/net/WebRequest.h"

namespace game {

Downloader::Downloader(std::string taskName_, std::string url_, std::string savePath_,
                       CompletedEventHandler onCompleted_, ProgressEventHandler onProgress_, ErrorEventHandler onError_)
    : taskName(std::move(taskName_)),
      url(std::move(url_)),
      savePath(std::move(savePath_)),
      onCompleted(std::move(onCompleted_)),
      onProgress(std::move(onProgress_)),
      onError(std::move(onError_)) {}

Downloader::~Downloader() { Dispose(); }

void Downloader::Start(int timeout) { Start(timeout, 0, 0); }

void Downloader::Start(int timeout, long lowSpeedLimit, long lowSpeedTime) {
    if (request) return;  // started already
    request = engine::WebRequest::Get(url);
    if (!savePath.empty()) {
        request->timeout = timeout;
        request->lowSpeedLimit = lowSpeedLimit;
        request->lowSpeedTime = lowSpeedTime;
        downloadHandler = std::make_shared<DownloadHandler>(taskName, savePath, onCompleted, onProgress, onError);
        // A partial file of 1000 bytes gives "bytes=1000-"; with none, "bytes=0-" asks for
        // everything.
        request->SetRequestHeader("range", "bytes=" + std::to_string(downloadHandler->CurrLength()) + "-");
        // A server whose file changed since the partial file was fetched then sends the new one whole.
        if (std::string ifRange = downloadHandler->IfRange(); !ifRange.empty() && downloadHandler->CurrLength() > 0)
            request->SetRequestHeader("If-Range", ifRange);
        // Bound before sending, since the handler reads the response status through the request.
        // It keeps only a weak pointer, so the two do not own each other.
        downloadHandler->BindRequest(request);
        request->SetDownloadHandler(downloadHandler);  // released together with the request
    }
    request->SendWebRequest();
}

// Can be called repeatedly, as the request is null after the first call. The handler pointer is
// kept, so its lengths stay readable.
void Downloader::Dispose() {
    onCompleted = nullptr;
    onProgress = nullptr;
    onError = nullptr;
    if (request) {
        if (!request->isDone()) request->Abort();
        request.reset();
    }
}

}  // namespace game
