#pragma once
// A loopback HTTP server for tests: serves in-memory files on an ephemeral port of 127.0.0.1, with
// byte ranges and If-Range, and misbehaves on demand per path (cut bodies, ignored ranges, stalls, error statuses,
// slow drips, extra headers). It records every request it sees so a test can check what was sent.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testing_support {

class TestHttpServer {
public:
    /// How one path misbehaves. Every field at its default means "behave".
    struct Fault {
        /// Answer with this status instead of 200/206 (the file, or a short text, is the body).
        int status = 0;
        /// Close the connection after this many body bytes, having announced the full length.
        std::optional<size_t> cutAfter;
        /// Answer a range request with 200 and the whole file.
        bool ignoreRange = false;
        /// Wait this long before sending the status line (a response time-out).
        std::chrono::milliseconds stallBeforeHeaders{0};
        /// After `stallAfterBytes` body bytes, wait `stallBody` (a read time-out).
        size_t stallAfterBytes = 0;
        std::chrono::milliseconds stallBody{0};
        /// Send the body `dripBytes` at a time with `dripEvery` between pieces (0 = all at once).
        size_t dripBytes = 0;
        std::chrono::milliseconds dripEvery{0};
        /// Answer 302 with this Location (a path of this server or a full address).
        std::string redirectTo;
        /// Extra response headers.
        std::vector<std::pair<std::string, std::string>> headers;
        /// Validators sent with the file ("ETag", "Last-Modified"); a range request whose "If-Range"
        /// matches neither gets 200 and the whole file, as a server whose file changed answers.
        std::string etag;
        std::string lastModified;
        /// Answer ranges without looking at "If-Range" (still sending the validators).
        bool ignoreIfRange = false;
    };

    /// What the server saw of one request.
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::multimap<std::string, std::string> headers;  ///< names as sent
        /// The first value of header `name` (case-insensitive), or "" when absent.
        std::string header(const std::string& name) const;
    };

    /// Starts listening at once; the port is ready when the constructor returns.
    TestHttpServer();
    /// Stops the server, cutting stalls short.
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:<port>" + `path` (path starts with '/').
    std::string url(const std::string& path) const;

    /// Serves `content` at `path` for GET and HEAD. POST to any path answers 200 with the request body.
    void AddFile(const std::string& path, std::string content);
    void SetFault(const std::string& path, Fault fault);
    void ClearFault(const std::string& path);

    /// Every request so far, in arrival order (a copy).
    std::vector<Request> requests() const;
    /// The latest request for `path`, if any.
    std::optional<Request> lastRequest(const std::string& path) const;

    /// Stops early (the destructor calls it too); idempotent.
    void Stop();

private:
    void handle(const httplib::Request& req, httplib::Response& res);
    /// Sleeps up to `duration`; false when the server is stopping.
    bool pause(std::chrono::milliseconds duration);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    std::map<std::string, Fault> faults_;
    std::vector<Request> requests_;
};

}  // namespace testing_support
