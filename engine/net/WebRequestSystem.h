#pragma once
// Runs the engine's web requests: one network thread drives every transfer through a libcurl multi
// handle, and `Pump()` hands what has arrived to the requests on the main thread, once per frame.
// Each transfer queues at most `queueLimit()` received bytes; beyond that it is paused until a pump
// drains the queue, so a slow handler holds back the server rather than filling memory.

#include <cstddef>
#include <memory>

namespace engine {

class WebRequest;

class WebRequestSystem {
public:
    /// Main thread, once per frame (the frame loop calls it after LateUpdate): delivers content
    /// lengths, body pieces and completions to the handlers and sets results. Never waits on the
    /// network.
    static void Pump();
    /// Aborts every request in flight ("Request aborted") and stops the network thread. A later
    /// request starts it again.
    static void Shutdown();

    /// Requests sent and not yet done.
    static size_t activeCount();

    /// The most received bytes one transfer may queue between pumps (default 32 MiB, enough for a
    /// frame of a fast link). Applies to requests sent afterwards.
    static void SetQueueLimit(size_t bytes);
    static size_t queueLimit();

private:
    friend class WebRequest;
    static void Send(const std::shared_ptr<WebRequest>& request);
    static void Cancel(WebRequest& request);
};

}  // namespace engine
