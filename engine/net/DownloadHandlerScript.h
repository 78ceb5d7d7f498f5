#pragma once
// The receiver of a web request's body. Derive from it to stream a body somewhere (a file, a parser)
// without holding it whole; `DownloadHandlerBuffer` is the engine's own receiver that keeps it in
// memory. Every call comes on the main thread, from `WebRequestSystem::Pump`, in this order: the
// content length (once, when the response announced one), the body in order, then completion.

#include <cstddef>
#include <cstdint>

namespace engine {

class DownloadHandlerScript {
public:
    virtual ~DownloadHandlerScript() = default;

    /// A piece of the body; `data` is valid during the call only. Answer false to stop the transfer
    /// (the request then ends with `DataProcessingError`).
    virtual bool ReceiveData(const uint8_t* data, size_t length) { return true; }
    /// The length the response announced for its body (for a range request: the bytes still to come).
    virtual void ReceiveContentLengthHeader(uint64_t contentLength) {}
    /// The whole body has arrived (also for an HTTP error status). Not called after a connection
    /// error, an abort or a refused piece.
    virtual void CompleteContent() {}
    /// The receiver's own idea of its progress, 0 to 1.
    virtual float GetProgress() const { return 0.0f; }
};

}  // namespace engine
