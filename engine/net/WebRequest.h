#pragma once
// An asynchronous HTTP request, used from the main thread: build it, `SendWebRequest()`, then poll
// `isDone()` (or await it from a routine) and read the result. The transfer itself runs on the
// network thread; what arrives is handed to the download handler by `WebRequestSystem::Pump()` once
// per frame, so every handler call and every change of the state below happens on the main thread.
//
// Requests are held by std::shared_ptr. While a request is in flight the request system holds it too;
// once nobody else does, the next pump aborts it (nobody could read its result).
//
// A response with an HTTP error status (400 and above), or a redirect that could not be followed (no
// Location), still delivers its body to the handler, followed by `CompleteContent()`, and ends with
// `ProtocolError`: error pages are readable.
//
// Only http and https addresses are fetched (file:// too when `allowLocalFiles` is set); redirects
// lead only to http or https, and from https only to https.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/net/DownloadHandlerBuffer.h"
#include "engine/net/DownloadHandlerScript.h"
#include "engine/net/WWWForm.h"

namespace engine {

namespace net_detail {
struct Transfer;
}

class WebRequest : public std::enable_shared_from_this<WebRequest> {
    struct Private {};

public:
    enum class Result {
        InProgress,           ///< not sent yet, or running
        Success,              ///< the whole response arrived with a status below 300
        ConnectionError,      ///< no complete response: refused, DNS, time-out, too slow, cut, TLS, aborted,
                              ///< a scheme that is not allowed
        ProtocolError,        ///< the response arrived with a status of 300 or more
        DataProcessingError,  ///< the download handler refused a piece of the body
    };

    /// A GET with a `DownloadHandlerBuffer`.
    static std::shared_ptr<WebRequest> Get(std::string url);
    /// A HEAD without a download handler (read `responseCode()` and the headers).
    static std::shared_ptr<WebRequest> Head(std::string url);
    /// A POST of `form`, URL-encoded, with a `DownloadHandlerBuffer`.
    static std::shared_ptr<WebRequest> Post(std::string url, const WWWForm& form);

    WebRequest(Private, std::string method, std::string url);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    /// Adds a request header, e.g. ("Range", "bytes=100-"). Only before sending; names or values with
    /// line breaks are refused (they would forge headers).
    void SetRequestHeader(std::string_view name, std::string_view value);
    /// Seconds the whole transfer may take, 0 = no limit. Read by `SendWebRequest()`.
    int timeout = 0;
    /// The transfer fails when fewer than `lowSpeedLimit` bytes per second arrive on average over
    /// `lowSpeedTime` seconds (a trickle that is never quite silent); 0 = no limit. Read by
    /// `SendWebRequest()`.
    long lowSpeedLimit = 0;
    long lowSpeedTime = 0;
    /// Lets a file:// address be read: only for addresses the caller made from a local path itself,
    /// never for one that came from outside. Read by `SendWebRequest()`.
    bool allowLocalFiles = false;

    /// Replaces the download handler (only before sending). Null discards the body.
    void SetDownloadHandler(std::shared_ptr<DownloadHandlerScript> handler);
    const std::shared_ptr<DownloadHandlerScript>& downloadHandler() const { return handler_; }
    /// The handler when it is the default buffer, else null.
    DownloadHandlerBuffer* downloadBuffer() const { return dynamic_cast<DownloadHandlerBuffer*>(handler_.get()); }
    /// The buffered body as text; "" when the handler is not a buffer.
    std::string text() const;

    /// Starts the transfer; returns at once. A second call does nothing. Awaiting the result in a
    /// routine (`co_await request->SendWebRequest();`) resumes once the request is done.
    struct AsyncOperation {
        std::shared_ptr<WebRequest> request;
        bool isDone() const { return request->isDone(); }
        bool await_ready() const noexcept { return request->isDone(); }
        void await_suspend(Routine::Handle h) const {
            detail::SuspendUntil(h, [r = request] { return r->isDone(); });
        }
        void await_resume() const noexcept {}
    };
    AsyncOperation SendWebRequest();
    /// Stops a running transfer: the request is done at once with `ConnectionError` and
    /// "Request aborted", and its handler hears nothing more.
    void Abort();

    /// True once the result is final; cheap, so a routine may poll it every frame.
    bool isDone() const { return done_; }
    Result result() const { return result_; }
    /// The HTTP status, once the response headers have been pumped; 0 before, or without a response.
    long responseCode() const { return responseCode_; }
    /// Why the request failed; "" on success.
    const std::string& error() const { return error_; }
    /// Body bytes handed to the handler over the announced length, 0 to 1; 1 once done; 0 while the
    /// length is unknown.
    float downloadProgress() const;
    /// Body bytes handed to the handler so far.
    uint64_t downloadedBytes() const { return downloadedBytes_; }
    /// A response header by name (case-insensitive), "" when absent or not yet received.
    std::string GetResponseHeader(std::string_view name) const;

private:
    friend class WebRequestSystem;

    void finish(Result result, std::string error);

    std::string method_;
    std::string url_;
    std::vector<std::string> requestHeaders_;  // "Name: value" lines
    std::string body_;
    std::shared_ptr<DownloadHandlerScript> handler_;
    std::shared_ptr<net_detail::Transfer> transfer_;

    bool sent_ = false;
    bool done_ = false;
    bool headersSeen_ = false;
    Result result_ = Result::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::string statusLine_;
    int64_t contentLength_ = -1;
    uint64_t downloadedBytes_ = 0;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
};

}  // namespace engine
