/*
 * Serves HTTP on a loopback port from a background thread, answering with whatever bytes a script
 * returns. The constructor opens the port and starts serve(), which takes one connection at a time
 * and passes it to answer(); that reads the request head, records it, runs the script and sends
 * the reply, after which the connection is closed. Answer() and Chunked() build replies for
 * scripts to return. mutex_ guards the script and the recorded requests, which the test's thread
 * and the server's share; stopping_ and wake_ end the thread.
 */
#include "support/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace testing_support {
namespace {

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    size_t end = s.find_last_not_of(" \t\r");
    // For "\r" alone begin is 0 and end is npos, so the length wraps to 0 and the result is still
    // empty.
    return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
}

// Leaves out the closing blank line, so that callers can still add the header that says how the
// body is framed.
std::string head(const std::string& status, const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string out = "HTTP/1.1 " + status + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n";
    return out;
}

bool sendAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a SIGPIPE
        // that would end the test program.
        ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Names are stored in lower case by answer(), hence lower() here; a missing header and an empty
// one both give "".
std::string ScriptedHttpServer::Request::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

ScriptedHttpServer::Reply ScriptedHttpServer::Answer(const std::string& status,
                                                     const std::vector<std::pair<std::string, std::string>>& headers,
                                                     const std::string& body, bool withLength) {
    Reply reply;
    reply.bytes = head(status, headers);
    // Without a length the client can tell the body's end only by the connection closing.
    if (withLength) reply.bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    reply.bytes += "\r\n" + body;
    return reply;
}

ScriptedHttpServer::Reply ScriptedHttpServer::Chunked(const std::string& status,
                                                      const std::vector<std::pair<std::string, std::string>>& headers,
                                                      const std::string& body, size_t chunk) {
    Reply reply;
    reply.bytes = head(status, headers) + "Transfer-Encoding: chunked\r\n\r\n";
    // Ten bytes with a chunk of 4 go out as 4, 4 and 2, sizes in hex; chunk must be above 0, being
    // the loop's step.
    for (size_t at = 0; at < body.size(); at += chunk) {
        size_t n = std::min(chunk, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        reply.bytes += size + body.substr(at, n) + "\r\n";
    }
    reply.bytes += "0\r\n\r\n";
    return reply;
}

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, which getsockname() then reads back for url().
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return;  // port() stays 0: requests fail to connect
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    {
        // Setting the flag under the lock keeps pause() from missing the wake-up between its check
        // and its sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before the socket is closed, because serve() polls it until it ends.
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
}

std::string ScriptedHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ScriptedHttpServer::Request> ScriptedHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedHttpServer::SetScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

// True when the whole time has passed, false as soon as the server is stopping.
bool ScriptedHttpServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void ScriptedHttpServer::serve() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;  // wakes often enough to notice the stop
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(fd);
        ::close(fd);
    }
}

void ScriptedHttpServer::answer(int fd) {
    // Reads up to the blank line; request bodies are not part of any script.
    std::string received;
    char buffer[4096];
    while (received.find("\r\n\r\n") == std::string::npos && received.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        // Five seconds of silence drop the client without a reply or a recorded request.
        if (stopping_ || ::poll(&p, 1, 5000) <= 0) return;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        received.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    size_t lineEnd = received.find("\r\n");
    std::string requestLine = received.substr(0, lineEnd);
    size_t space1 = requestLine.find(' ');
    size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = requestLine.substr(0, space1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from 4.
    request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    for (size_t at = lineEnd + 2; at < received.size();) {
        size_t end = received.find("\r\n", at);
        if (end == std::string::npos || end == at) break;
        std::string line = received.substr(at, end - at);
        if (size_t colon = line.find(':'); colon != std::string::npos)
            request.headers.emplace(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
        at = end + 2;
    }
    // The script is copied and run outside the lock, so it may itself call requests() or
    // SetScript(). The request is recorded first, so a test that has its reply finds the request
    // listed.
    Script script;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        script = script_;
    }
    Reply reply = script ? script(request) : Answer("500 No Script", {}, "");
    // Ten bytes with dripBytes 4 go out as 4, 4 and 2 with a pause before the second and third;
    // dripBytes 0 sends all at once.
    size_t piece = reply.dripBytes > 0 ? reply.dripBytes : reply.bytes.size();
    for (size_t at = 0; at < reply.bytes.size(); at += piece) {
        if (at > 0 && !pause(reply.dripEvery)) return;
        if (!sendAll(fd, reply.bytes.data() + at, std::min(piece, reply.bytes.size() - at))) return;
    }
    ::shutdown(fd, SHUT_WR);
}

}  // namespace testing_support
