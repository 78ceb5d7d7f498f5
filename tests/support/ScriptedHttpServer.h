#pragma once
// A raw-socket loopback server for tests that need answers a well-behaved HTTP library will not
// give: every reply is written byte for byte as the test scripts it (any status line, headers that
// contradict the body, chunked or close-delimited bodies, slow trickles). Listens on an ephemeral port
// of 127.0.0.1, serves one connection at a time and closes each after its reply.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class ScriptedHttpServer {
public:
    /// What the server saw of one request.
    struct Request {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> headers;  ///< names in lower case
        /// The first value of header `name` (any case), or "" when absent.
        std::string header(const std::string& name) const;
    };

    /// One answer, written as it is and followed by closing the connection.
    struct Reply {
        std::string bytes;
        /// Write `dripBytes` at a time with `dripEvery` between pieces (0 = all at once).
        size_t dripBytes = 0;
        std::chrono::milliseconds dripEvery{0};
    };

    using Script = std::function<Reply(const Request& request)>;

    /// "HTTP/1.1 <status>", the headers, "Content-Length" for the body unless `withLength` is false
    /// (then the body ends with the connection), and the body.
    static Reply Answer(const std::string& status, const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& body, bool withLength = true);
    /// The same body sent with "Transfer-Encoding: chunked", `chunk` bytes per chunk.
    static Reply Chunked(const std::string& status, const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body, size_t chunk = 1000);

    /// Starts listening at once; `script` answers every request (it runs on the server's thread).
    explicit ScriptedHttpServer(Script script);
    /// Stops the server, cutting drips short.
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    int port() const { return port_; }
    /// "http://127.0.0.1:<port>" + `path`.
    std::string url(const std::string& path) const;
    /// Every request so far, in arrival order (a copy).
    std::vector<Request> requests() const;
    /// Replaces the script for the requests that follow.
    void SetScript(Script script);

private:
    void serve();
    void answer(int fd);
    /// Sleeps up to `duration`; false when the server is stopping.
    bool pause(std::chrono::milliseconds duration);

    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Script script_;
    std::vector<Request> requests_;
};

}  // namespace testing_support
