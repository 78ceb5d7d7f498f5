/*
 * Runs web requests on one network thread and delivers their results on the main thread. `Send`
 * copies a request's settings into a `Transfer` and posts it to `NetworkThread`, whose loop drives
 * the transfers through one libcurl multi handle. The callbacks there queue headers and body
 * pieces in the `Transfer` under its mutex; `Pump` takes them out, calls the download handler and
 * finishes the request. A full queue pauses its transfer until the next pump has emptied it.
 * `Shutdown` finishes open requests before it stops the thread, and a later `Send` starts the
 * thread again.
 */
#include "engine/net/WebRequestSystem.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
#include "engine/net/detail/Curl.h"
#include "engine/net/detail/Transfer.h"

namespace engine {
namespace {

using net_detail::Transfer;

constexpr size_t kChunkBytes = 256 * 1024;
// Buffers kept for reuse per transfer: enough for a frame of a fast link without fresh page faults,
// few enough that a drained transfer does not sit on the whole queue bound.
constexpr size_t kSpareChunks = 32;
constexpr const char* kAborted = "Request aborted";

// Atomic because it is read and set without a lock. `Send` copies it into each transfer, so a
// change affects only requests sent later.
std::atomic<size_t> g_queueLimit{32u * 1024 * 1024};

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// --- network thread callbacks ------------------------------------------------------------------

// Makes the latest header block the response's; caller holds the transfer's mutex.
void publishHeadersLocked(Transfer& t, long code) {
    // `headersReady` tells `Pump` that the fields below are valid; they are written under the same
    // lock, so it never sees half of them.
    t.headersReady = true;
    t.responseCode = code;
    t.statusLine = t.pendingStatus;
    t.headers = t.pendingHeaders;
    t.contentLength = -1;
    for (const auto& [name, value] : t.headers) {
        if (!equalsIgnoreCase(name, "Content-Length")) continue;
        int64_t length = -1;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        // A value that is not entirely a non-negative number leaves the length unknown instead of
        // using its leading digits.
        if (ec == std::errc() && end == value.data() + value.size() && length >= 0) t.contentLength = length;
    }
    if (t.contentLength < 0) {
        // Local files have no headers but a known size.
        curl_off_t length = -1;
        if (t.curl->easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
            t.contentLength = length;
    }
}

size_t onHeader(char* buffer, size_t size, size_t count, void* user) {
    // `pendingStatus` and `pendingHeaders` are used on the network thread only, so they are filled
    // without the lock; only publishing them takes it.
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line = trim(std::string_view(buffer, n));
    if (line.substr(0, 5) == "HTTP/") {
        // A new response (after an interim 1xx or a followed redirect) replaces the previous block.
        t.pendingStatus = std::string(line);
        t.pendingHeaders.clear();
    } else if (line.empty()) {
        long code = 0;
        t.curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        bool interim = code >= 100 && code < 200;
        // libcurl follows a redirect that has a Location, so its headers are not the response's.
        // Without a Location the 3xx is final and gets published.
        bool followed = code >= 300 && code < 400 &&
                        std::any_of(t.pendingHeaders.begin(), t.pendingHeaders.end(),
                                    [](const auto& h) { return equalsIgnoreCase(h.first, "Location"); });
        if (!interim && !followed) {
            std::lock_guard lock(t.mutex);
            // The first final block stays: `Pump` copies the headers once and would miss a later
            // change.
            if (!t.headersReady) publishHeadersLocked(t, code);
        }
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Names keep their spelling and repeated headers stay separate entries in order of
        // arrival. A line without a colon is skipped.
        t.pendingHeaders.emplace_back(std::string(trim(line.substr(0, colon))),
                                      std::string(trim(line.substr(colon + 1))));
    }
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    // Relaxed order is enough, as the flag guards no other data. It stops the body even before the
    // network thread has handled the `Remove` command.
    if (t.cancelled.load(std::memory_order_relaxed)) return 0;  // anything but n stops the transfer
    if (n == 0) return 0;
    std::lock_guard lock(t.mutex);
    // A body can begin with no header block published. Publishing here lets `Pump` pass on the
    // length before the first piece.
    if (!t.headersReady) {
        long code = 0;
        t.curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        publishHeadersLocked(t, code);
    }
    // An empty queue takes a piece of any size, or one larger than the limit would pause forever.
    // With a limit of 262144 and 250000 bytes queued, a piece of 16384 would make 266384, so the
    // transfer pauses.
    if (t.queuedBytes > 0 && t.queuedBytes + n > t.queueLimit) {
        // libcurl keeps this piece and offers it again after curl_easy_pause(CURLPAUSE_CONT).
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Pieces are packed into the last chunk while they fit its capacity, so appending never
    // reallocates it and the handler gets fewer, larger pieces.
    if (t.chunks.empty() || t.chunks.back().size() + n > t.chunks.back().capacity()) {
        std::vector<uint8_t> chunk;
        if (!t.spare.empty()) {
            chunk = std::move(t.spare.back());
            t.spare.pop_back();
        }
        // Small answers (most requests) get a buffer of their size, not a full chunk.
        size_t want = kChunkBytes;
        // For an announced 1000 bytes with none received, `want` is 1000; pieces of 600 and 400
        // then share one buffer. An unknown length, or one already reached, keeps the full chunk
        // size.
        if (t.contentLength >= 0 && static_cast<uint64_t>(t.contentLength) > t.received)
            want = static_cast<size_t>(
                std::min<uint64_t>(kChunkBytes, static_cast<uint64_t>(t.contentLength) - t.received));
        // `n` can exceed `want`, when a piece is larger than a chunk or the body outruns its
        // announced length.
        chunk.reserve(std::max(n, want));
        t.chunks.push_back(std::move(chunk));
    }
    auto& back = t.chunks.back();
    back.insert(back.end(), reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + n);
    t.queuedBytes += n;
    // Unlike `queuedBytes`, which each pump resets, this total only grows; it serves to size the
    // next chunk.
    t.received += n;
    return n;
}

// --- the network thread ------------------------------------------------------------------------

struct Command {
    // `Add` starts a transfer, `Unpause` resumes one that hit its queue limit, and `Remove` ends
    // one early. The latter two may arrive after the transfer has ended and then do nothing.
    enum class Kind { Add, Unpause, Remove } kind;
    std::shared_ptr<Transfer> transfer;
};

// Owns the thread and the multi handle. The easy handles are created, driven and freed on that
// thread only; other threads hand it commands through `commands_` and wake it.
class NetworkThread {
public:
    ~NetworkThread() { Stop(); }

    void Post(Command command) {
        {
            std::lock_guard lock(mutex_);
            // The thread starts with the first command, and again with the first one after a
            // `Stop`.
            if (!running_) Start();
            commands_.push_back(std::move(command));
        }
        // Ends the loop's wait in `multi_poll`, so the command is handled now and not up to a
        // second later.
        curl_->multi_wakeup(multi_);
    }

    // Only posts when running: a stopped thread has already dropped every transfer.
    void PostIfRunning(Command command) {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;
            commands_.push_back(std::move(command));
        }
        curl_->multi_wakeup(multi_);
    }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;
            stop_ = true;
        }
        // Without the wake-up, `join` could wait for the rest of the poll interval. The lock is
        // released by now because `Run` needs it to read `stop_`; joining while holding it would
        // deadlock.
        curl_->multi_wakeup(multi_);
        thread_.join();
        std::lock_guard lock(mutex_);
        // Only after the join, as `Run` still detaches its live transfers from the multi handle on
        // its way out.
        curl_->multi_cleanup(multi_);
        multi_ = nullptr;
        // Commands the loop never took are dropped; an `Add` among them never got an easy handle,
        // so there is nothing to free.
        commands_.clear();
        running_ = false;
        stop_ = false;
    }

private:
    // Caller holds mutex_.
    void Start() {
        curl_ = net_detail::Curl();  // loaded by Send before anything is posted
        multi_ = curl_->multi_init();
        running_ = true;
        thread_ = std::thread([this] { Run(); });
    }

    void Run() {
        // These references keep each transfer alive while libcurl holds raw pointers to it, even
        // when its request is already gone.
        std::unordered_map<Transfer*, std::shared_ptr<Transfer>> live;
        std::vector<Command> batch;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                // Swapping keeps the lock short, so a poster never waits for network work.
                batch.swap(commands_);
            }
            for (auto& command : batch) {
                Transfer* t = command.transfer.get();
                switch (command.kind) {
                case Command::Kind::Add:
                    // `Begin` returning false means the transfer already carries its error for the
                    // pump, so it is not kept here.
                    if (Begin(*t)) live.emplace(t, std::move(command.transfer));
                    break;
                case Command::Kind::Unpause:
                    // libcurl may call `onWrite` with the kept piece from inside this call;
                    // `onWrite` takes the transfer's mutex, so that must not be held here.
                    if (t->easy != nullptr) curl_->easy_pause(t->easy, CURLPAUSE_CONT);
                    break;
                case Command::Kind::Remove:
                    // A null handle means the transfer finished on its own, or never began, before
                    // the command was handled.
                    if (t->easy != nullptr) {
                        End(*t);
                        live.erase(t);
                    }
                    break;
                }
            }
            batch.clear();

            int stillRunning = 0;
            curl_->multi_perform(multi_, &stillRunning);
            int left = 0;
            while (CURLMsg* message = curl_->multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                // Copied out first, because the message is no longer valid once `End` has removed
                // the handle.
                CURLcode code = message->data.result;
                Transfer* t = nullptr;
                curl_->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
                // Must come before `End`, which frees the handle that the response code is read
                // from.
                Complete(*t, code);
                End(*t);
                // This may drop the last reference, so `t` must not be used after it.
                live.erase(t);
            }
            curl_->multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Ends the rest without marking them finished; `Shutdown` has already finished their
        // requests by then.
        for (auto& [t, keep] : live) End(*t);
    }

    bool Begin(Transfer& t) {
        CURL* easy = curl_->easy_init();
        if (easy == nullptr) {
            std::lock_guard lock(t.mutex);
            // `Pump` sees this like any failed transfer and ends the request with
            // `ConnectionError`.
            t.finished = true;
            t.code = CURLE_OUT_OF_MEMORY;
            t.error = "Could not create the transfer";
            return false;
        }
        t.easy = easy;
        net_detail::ApplyCommonOptions(*curl_, easy, t.url, t.allowLocalFiles);
        net_detail::ApplyLowSpeedLimit(*curl_, easy, t.lowSpeedLimit, t.lowSpeedTime);
        // Lets `Run` find the transfer again from the handle in a completion message.
        curl_->easy_setopt(easy, CURLOPT_PRIVATE, &t);
        curl_->easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_->easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
        curl_->easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        if (t.timeoutSeconds > 0) curl_->easy_setopt(easy, CURLOPT_TIMEOUT, t.timeoutSeconds);
        if (t.method == "HEAD") {
            curl_->easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (t.method == "POST") {
            // The size is given explicitly because a body may hold zero bytes; libcurl would
            // otherwise measure it as a C string.
            curl_->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
            curl_->easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data());  // t.body outlives the handle
            // No "Expect: 100-continue" round trip: servers that ignore it cost a second per post.
            t.headerList = curl_->slist_append(t.headerList, "Expect:");
        }
        for (const auto& line : t.requestHeaders) t.headerList = curl_->slist_append(t.headerList, line.c_str());
        // libcurl keeps a pointer to the list instead of copying it, so it stays in the transfer
        // until `End`.
        if (t.headerList != nullptr) curl_->easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);
        curl_->multi_add_handle(multi_, easy);
        return true;
    }

    void Complete(Transfer& t, CURLcode code) {
        long responseCode = 0;
        t.curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &responseCode);
        std::lock_guard lock(t.mutex);
        // A transfer that failed early or had no body may have published nothing; this gives the
        // pump a status and, if known, a length before the end.
        if (!t.headersReady) publishHeadersLocked(t, responseCode);
        t.finished = true;
        t.code = code;
        if (code != CURLE_OK) t.error = net_detail::ErrorText(*curl_, code, t.errorBuffer);
    }

    void End(Transfer& t) {
        // The order is required: detach from the multi handle, free the easy handle, then free the
        // header list it refers to. The null handle afterwards tells late commands that the
        // transfer is over.
        curl_->multi_remove_handle(multi_, t.easy);
        curl_->easy_cleanup(t.easy);
        t.easy = nullptr;
        curl_->slist_free_all(t.headerList);
        t.headerList = nullptr;
    }

    std::mutex mutex_;
    std::vector<Command> commands_;
    bool running_ = false;
    bool stop_ = false;
    const net_detail::CurlApi* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    std::thread thread_;
};

// --- main thread state -------------------------------------------------------------------------

struct System {
    NetworkThread network;
    std::vector<std::shared_ptr<WebRequest>> active;
    // True while `Pump` runs; it blocks a nested pump, and a `Shutdown` from inside a handler.
    bool pumping = false;
};

System& system() {
    static System instance;
    return instance;
}

}  // namespace

// At least one chunk, so 0 becomes 262144 bytes and not a queue that pauses after each piece.
void WebRequestSystem::SetQueueLimit(size_t bytes) { g_queueLimit = std::max<size_t>(bytes, kChunkBytes); }

size_t WebRequestSystem::queueLimit() { return g_queueLimit; }

size_t WebRequestSystem::activeCount() {
    const auto& active = system().active;
    // An aborted request stays in the list until the next pump, so finished ones are left out of
    // the count.
    return static_cast<size_t>(std::count_if(active.begin(), active.end(), [](const auto& r) { return !r->isDone(); }));
}

namespace {
// Joins the frame loop's pump stage the first time a request is sent; an engine reset aborts
// whatever is in flight.
class PumpStage final : public Subsystem {
public:
    void Pump() override { WebRequestSystem::Pump(); }
    void Reset() override { WebRequestSystem::Shutdown(); }
};

void joinFrameLoop() {
    // Static, because the engine is handed its address and uses it for later frames.
    static PumpStage stage;
    static bool joined = false;
    if (joined) return;
    joined = true;
    Engine::Instance().AddSubsystem(&stage, SubsystemOrder::WebRequests);
}
}  // namespace

void WebRequestSystem::Send(const std::shared_ptr<WebRequest>& request) {
    joinFrameLoop();
    // The network thread works from this copy and never touches the `WebRequest`, which belongs to
    // the main thread.
    auto transfer = std::make_shared<Transfer>();
    transfer->method = request->method_;
    transfer->url = request->url_;
    transfer->body = request->body_;
    transfer->requestHeaders = request->requestHeaders_;
    // Negative limits become 0, which means no limit.
    transfer->timeoutSeconds = std::max(0, request->timeout);
    transfer->lowSpeedLimit = std::max(0L, request->lowSpeedLimit);
    transfer->lowSpeedTime = std::max(0L, request->lowSpeedTime);
    transfer->allowLocalFiles = request->allowLocalFiles;
    transfer->queueLimit = g_queueLimit;
    request->transfer_ = transfer;
    // Listed before libcurl is checked, so that a load failure is also reported by a pump and
    // never from inside `Send`.
    system().active.push_back(request);
    transfer->curl = net_detail::Curl();
    if (transfer->curl == nullptr) {
        // Without libcurl the request fails in the next pump, as one that could not connect.
        transfer->finished = true;
        transfer->code = CURLE_FAILED_INIT;
        transfer->error = net_detail::CurlLoadError();
        return;
    }
    system().network.Post({Command::Kind::Add, std::move(transfer)});
}

void WebRequestSystem::Cancel(WebRequest& request) {
    if (!request.transfer_) return;
    // The flag stops further body data at once; the command then frees the handle. The request's
    // own state is left to the caller, which finishes it.
    request.transfer_->cancelled = true;
    system().network.PostIfRunning({Command::Kind::Remove, request.transfer_});
}

void WebRequestSystem::Shutdown() {
    System& s = system();
    if (s.pumping) {
        // The pump holds the requests it is delivering to; stopping under it would strand them.
        Debug::LogError("WebRequestSystem::Shutdown called from inside Pump; ignored");
        return;
    }
    std::vector<std::shared_ptr<WebRequest>> active;
    active.swap(s.active);
    // The requests must be finished here, since stopping the thread drops their transfers without
    // a result that a later pump could deliver.
    for (auto& request : active) {
        if (request->isDone()) continue;
        request->transfer_->cancelled = true;
        request->finish(WebRequest::Result::ConnectionError, kAborted);
    }
    s.network.Stop();
}

void WebRequestSystem::Pump() {
    System& s = system();
    // A handler that pumps again would see pieces out of order.
    if (s.pumping) return;
    s.pumping = true;
    std::vector<std::shared_ptr<WebRequest>> list;
    // Handlers may send new requests during the loop; these go to the emptied `s.active`, so the
    // list being walked does not change.
    list.swap(s.active);

    for (auto& request : list) {
        WebRequest& r = *request;
        if (r.done_) continue;
        // A count of 1 means that only `list` still holds the request. This is why the list is
        // swapped and not copied: a second copy would hide it.
        if (request.use_count() == 1) {
            // Dropped by everyone else while in flight: nobody can read it any more.
            Cancel(r);
            r.finish(WebRequest::Result::ConnectionError, kAborted);
            continue;
        }
        // A local owner: a handler that aborts the request releases r.transfer_ mid-pump.
        std::shared_ptr<Transfer> transfer = r.transfer_;
        Transfer& t = *transfer;
        std::deque<std::vector<uint8_t>> chunks;
        bool resume = false;
        bool newHeaders = false;
        bool finished = false;
        CURLcode code = CURLE_OK;
        std::string error;
        {
            std::lock_guard lock(t.mutex);
            // Taking the queue, resetting its count and clearing `paused` belong in one locked
            // step. The lock is released before any handler runs, so a slow handler does not block
            // the network thread.
            chunks.swap(t.chunks);
            t.queuedBytes = 0;
            resume = std::exchange(t.paused, false);
            if (t.headersReady && !r.headersSeen_) {
                newHeaders = true;
                r.headersSeen_ = true;
                r.responseCode_ = t.responseCode;
                r.responseHeaders_ = t.headers;
                r.contentLength_ = t.contentLength;
                r.statusLine_ = t.statusLine;
            }
            // Read under the same lock as the chunks: if the transfer is finished, `chunks` holds
            // the last of its body, so completion cannot overtake data.
            finished = t.finished;
            code = t.code;
            if (finished && code != CURLE_OK) error = t.error;
        }
        // If the transfer pauses again before this is handled, the worst case is that the piece is
        // offered early and paused once more.
        if (resume) s.network.PostIfRunning({Command::Kind::Unpause, transfer});

        DownloadHandlerScript* handler = r.handler_.get();
        if (newHeaders && handler != nullptr && r.contentLength_ >= 0) {
            handler->ReceiveContentLengthHeader(static_cast<uint64_t>(r.contentLength_));
            if (r.done_) continue;  // aborted from the handler
        }
        bool refused = false;
        for (auto& chunk : chunks) {
            // Counted before the handler sees it, so a refused piece is included. Without a
            // handler the bytes are counted and discarded.
            r.downloadedBytes_ += chunk.size();
            if (handler != nullptr && !handler->ReceiveData(chunk.data(), chunk.size())) {
                refused = true;
                break;
            }
            // The handler aborted the request, so the remaining pieces must not reach it.
            if (r.done_) break;
        }
        if (!chunks.empty()) {
            std::lock_guard lock(t.mutex);
            for (auto& chunk : chunks) {
                if (t.spare.size() >= kSpareChunks) break;
                // `clear` keeps the capacity, which is what makes the buffer worth reusing in
                // `onWrite`. This also runs after a refusal or an abort.
                chunk.clear();
                t.spare.push_back(std::move(chunk));
            }
        }
        if (r.done_) continue;
        if (refused) {
            Cancel(r);
            r.finish(WebRequest::Result::DataProcessingError, "Download handler refused the data");
            continue;
        }
        // The request stays in progress and goes back into `s.active` below for the next pump.
        if (!finished) continue;
        // Pieces that arrived before the failure have been delivered by now, but `CompleteContent`
        // is not called for them.
        if (code != CURLE_OK) {
            r.finish(WebRequest::Result::ConnectionError, error);
            continue;
        }
        if (handler != nullptr) {
            handler->CompleteContent();
            if (r.done_) continue;
        }
        // A local file has no HTTP status, so its 0 counts as success.
        if (r.responseCode_ >= 300) {
            // A redirect that was not followed (it had no Location) is no more the resource than an
            // error page. The status line reads best ("HTTP/1.1 404 Not Found"); HTTP/2 has no reason phrase.
            r.finish(WebRequest::Result::ProtocolError,
                     r.statusLine_.empty() ? "HTTP " + std::to_string(r.responseCode_) : r.statusLine_);
        } else {
            r.finish(WebRequest::Result::Success, {});
        }
    }

    // Requests sent during the pump were appended to s.active; keep the older ones first.
    std::vector<std::shared_ptr<WebRequest>> sentDuringPump;
    // `s.active` is emptied first so that it can be rebuilt in sending order, leaving out the
    // requests that are done.
    sentDuringPump.swap(s.active);
    for (auto& request : list)
        if (!request->done_) s.active.push_back(std::move(request));
    for (auto& request : sentDuringPump)
        if (!request->done_) s.active.push_back(std::move(request));
    s.pumping = false;
}

}  // namespace engine
