// content_server: serves a folder over HTTP for development, standing in for the content server that
// hosts version files and level bundles. GET and HEAD with Content-Length, single byte ranges
// ("bytes=N-", "bytes=N-M", "bytes=-N": 206 with Content-Range, 416 when out of range). Paths that
// would leave the folder, by ".." or by a symbolic link pointing outside, are refused with 403.
//
//   content_server --root DIR [--port N] [--host 127.0.0.1] [--cut-after BYTES]
//
// --cut-after plays a dropped connection: the first answer for each file whose body is longer than
// BYTES stops after BYTES bytes of it and the connection is closed (the header still announces the
// whole length); every later request for that file is served in full, ranges included. Each cut is
// logged as "cut PATH after BYTES bytes".
//
// Port 0 picks a free port; the address actually listened on is printed as the first line:
//   Serving DIR at http://HOST:PORT/

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/ByteRange.h"

namespace fs = std::filesystem;

namespace {

enum class Lookup { Found, Missing, Forbidden };

// Maps a request path (already percent-decoded) to a regular file inside `root` (canonical).
Lookup resolve(const fs::path& root, const std::string& requestPath, fs::path& out) {
    if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string::npos)
        return Lookup::Forbidden;
    fs::path relative;
    size_t start = 1;
    while (start <= requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string::npos) end = requestPath.size();
        std::string segment = requestPath.substr(start, end - start);
        if (segment == "..") return Lookup::Forbidden;
        if (!segment.empty() && segment != ".") relative /= segment;
        start = end + 1;
    }
    std::error_code ec;
    fs::path target = fs::canonical(root / relative, ec);  // follows every symbolic link
    if (ec) return Lookup::Missing;
    auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end()) return Lookup::Forbidden;
    if (!fs::is_regular_file(target, ec)) return Lookup::Missing;
    out = target;
    return Lookup::Found;
}

std::string contentType(const fs::path& file) {
    static const std::vector<std::pair<std::string, std::string>> types = {
        {".txt", "text/plain; charset=utf-8"},
        {".json", "application/json"},
        {".xml", "application/xml"},
        {".html", "text/html; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ogg", "audio/ogg"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".zip", "application/zip"},
    };
    std::string ext = file.extension().string();
    for (const auto& [e, type] : types)
        if (e == ext) return type;
    return "application/octet-stream";
}

// Which files have had their one cut answer (see --cut-after); shared by the server's threads.
class Cuts {
public:
    explicit Cuts(uint64_t after) : after_(after) {}
    /// The number of body bytes after which this answer stops, or 0 to send it whole.
    uint64_t claim(const fs::path& file, uint64_t bodyLength) {
        if (after_ == 0 || bodyLength <= after_) return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        return cut_.insert(file).second ? after_ : 0;
    }

private:
    const uint64_t after_;
    std::mutex mutex_;
    std::set<fs::path> cut_;
};

struct OpenFile {
    int fd = -1;
    explicit OpenFile(const fs::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

void serveFile(const fs::path& root, Cuts& cuts, const httplib::Request& req, httplib::Response& res) {
    fs::path path;
    switch (resolve(root, req.path, path)) {
    case Lookup::Forbidden:
        res.status = 403;
        res.set_content("Forbidden\n", "text/plain");
        return;
    case Lookup::Missing:
        res.status = 404;
        res.set_content("Not Found\n", "text/plain");
        return;
    case Lookup::Found: break;
    }
    auto file = std::make_shared<OpenFile>(path);
    std::error_code ec;
    uint64_t size = fs::file_size(path, ec);
    if (file->fd < 0 || ec) {
        res.status = 403;
        res.set_content("Forbidden\n", "text/plain");
        return;
    }
    res.set_header("Accept-Ranges", "bytes");
    uint64_t first = 0;
    uint64_t length = size;
    res.status = 200;
    if (req.has_header("Range")) {
        engine::ByteRange range = engine::ByteRange::Parse(req.get_header_value("Range"), size);
        if (range.kind == engine::ByteRange::Kind::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        if (range.kind == engine::ByteRange::Kind::Partial) {
            res.status = 206;
            first = range.first;
            length = range.length();
            res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                                "/" + std::to_string(size));
        }
    }
    if (length == 0) {
        res.set_content("", contentType(path));
        return;
    }
    // Streamed from the file in blocks: bundles are far too big to load per request.
    auto buffer = std::make_shared<std::vector<char>>(256 * 1024);
    const uint64_t cutAt = req.method == "GET" ? cuts.claim(path, length) : 0;  // a HEAD has no body to cut
    res.set_content_provider(
        static_cast<size_t>(length), contentType(path),
        [file, buffer, first, cutAt, name = req.path](size_t offset, size_t left, httplib::DataSink& sink) {
            if (cutAt > 0 && offset >= cutAt) {
                std::printf("cut %s after %llu bytes\n", name.c_str(), static_cast<unsigned long long>(cutAt));
                std::fflush(stdout);
                return false;  // the connection is dropped here
            }
            size_t want = std::min(left, buffer->size());
            if (cutAt > 0) want = std::min<size_t>(want, cutAt - offset);
            ssize_t got = ::pread(file->fd, buffer->data(), want, static_cast<off_t>(first + offset));
            if (got <= 0) return false;  // the file shrank: cut the connection
            return sink.write(buffer->data(), static_cast<size_t>(got));
        });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Serves a folder over HTTP with byte ranges, for development"};
    std::string rootArg;
    int port = 8080;
    std::string host = "127.0.0.1";
    app.add_option("--root", rootArg, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    app.add_option("--port", port, "Port to listen on; 0 picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--host", host, "Address to listen on");
    bool quiet = false;
    app.add_flag("--quiet", quiet, "Do not log each request");
    uint64_t cutAfter = 0;
    app.add_option("--cut-after", cutAfter,
                   "Development: drop the connection of the first answer for each file longer than this many "
                   "bytes after that many bytes of its body; later requests are served whole")
        ->check(CLI::PositiveNumber);
    CLI11_PARSE(app, argc, argv);

    std::error_code ec;
    const fs::path root = fs::canonical(rootArg, ec);
    if (ec) {
        std::cerr << "content_server: cannot use " << rootArg << ": " << ec.message() << "\n";
        return 1;
    }

    // SIGINT/SIGTERM are taken by one thread, which stops the server (blocked before any thread starts).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server server;
    // Room for a download manager's twenty workers, each holding a kept-alive connection.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // Ranges are answered by serveFile; httplib must not cut the body a second time.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    Cuts cuts(cutAfter);
    server.Get(
        ".*", [&root, &cuts](const httplib::Request& req, httplib::Response& res) { serveFile(root, cuts, req, res); });
    if (!quiet) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::string range = req.get_header_value("Range");
            std::printf("%s %s %d%s%s\n", req.method.c_str(), req.path.c_str(), res.status, range.empty() ? "" : " ",
                        range.c_str());
            std::fflush(stdout);
        });
    }

    int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "content_server: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    std::printf("Serving %s at http://%s:%d/\n", root.c_str(), host.c_str(), bound);
    std::fflush(stdout);

    std::thread stopper([&server, signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    bool ok = server.listen_after_bind();
    // Stopped from outside the signal thread (listen failed): wake it so it can end.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return ok ? 0 : 1;
}
