/*
 * Serves in-memory files over loopback through httplib, with the listener on its own thread and
 * httplib's workers calling handle() for requests. handle() records the request and copies out its
 * file and fault under one short lock, then builds the reply without the mutex, so a slow reply
 * holds up neither the test nor other replies. Stalls and drips wait in pause(), which Stop()
 * wakes through the shared flag and condition variable. Bodies are shared immutable strings, so a
 * reply being sent outlives an AddFile() that replaces its file.
 */
#include "support/TestHttpServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "engine/net/ByteRange.h"

namespace testing_support {
namespace {

// Sizes are compared first because this form of std::equal reads as many characters from b as a
// has. The casts matter because std::tolower is undefined for the negative values a plain char can
// hold.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The map orders keys by exact spelling, so find() would miss "range" when asked for "Range";
// hence the scan.
std::string TestHttpServer::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name)) return value;
    return {};
}

TestHttpServer::TestHttpServer() : server_(std::make_unique<httplib::Server>()) {
    // Enough workers for many clients at once, each possibly held by a stall.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: an idle kept-alive connection would hold Stop() for seconds.
    server_->set_keep_alive_max_count(1);
    server_->set_write_timeout(30, 0);
    // Ranges are answered here (faults need to ignore or cut them), so httplib must not apply them again.
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // Only the parsed ranges are dropped; the "Range" header itself stays for handle() to
        // read.
        const_cast<httplib::Request&>(req).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        stopped_ = true;  // nothing to stop; requests to port() fail to connect
        return;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens, so early connections queue; waiting keeps Stop() simple.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() { Stop(); }

// The flag is set under the mutex so that a pause() about to wait cannot miss it. The lock must be
// released before join(), because workers finishing their replies may need the mutex in handle()
// or pause(). A later call finds stopped_ set and returns.
void TestHttpServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::AddFile(const std::string& path, std::string content) {
    std::lock_guard lock(mutex_);
    files_[path] = std::make_shared<const std::string>(std::move(content));
}

// Replaces the whole fault of the path, not single fields; replies already under way keep their
// own copy.
void TestHttpServer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = std::move(fault);
}

void TestHttpServer::ClearFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<TestHttpServer::Request> TestHttpServer::lastRequest(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (it->path == path) return *it;
    return std::nullopt;
}

// wait_for returns the predicate's value, so a stop gives false and a full wait gives true.
// Waiting releases the mutex, so other requests go on meanwhile.
bool TestHttpServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stopping_.wait_for(lock, duration, [this] { return stopped_; });
}

void TestHttpServer::handle(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<const std::string> file;
    Fault fault;
    {
        // Recorded before any stall, so a test finds the request even if its client gave up
        // waiting.
        std::lock_guard lock(mutex_);
        Request seen{req.method, req.path, req.body, {}};
        for (const auto& [key, value] : req.headers) seen.headers.emplace(key, value);
        requests_.push_back(std::move(seen));
        if (auto it = files_.find(req.path); it != files_.end()) file = it->second;
        if (auto it = faults_.find(req.path); it != faults_.end()) fault = it->second;
    }
    if (fault.stallBeforeHeaders.count() > 0 && !pause(fault.stallBeforeHeaders)) {
        res.status = 503;
        return;
    }

    if (!fault.redirectTo.empty()) {
        res.status = 302;
        res.set_header("Location", fault.redirectTo.front() == '/' ? url(fault.redirectTo) : fault.redirectTo);
        res.set_content("Moved", "text/plain");  // a body the client must not take for the file
        return;
    }

    std::shared_ptr<const std::string> body = file;
    int status = 200;
    // A POST echoes its own body even where a file is stored at the path.
    if (req.method == "POST") {
        body = std::make_shared<const std::string>(req.body);
    } else if (!file) {
        status = 404;
        body = std::make_shared<const std::string>("Not Found");
    }
    size_t offset = 0;
    size_t length = body->size();
    // A forced status keeps the file as the body and skips range handling. Without a file the
    // short text replaces the body, an echoed POST included.
    if (fault.status != 0) {
        status = fault.status;
        if (!file) body = std::make_shared<const std::string>("Error " + std::to_string(status));
        length = body->size();
    } else if (status == 200 && req.method != "POST" && req.has_header("Range") && !fault.ignoreRange &&
               (fault.ignoreIfRange || !req.has_header("If-Range") ||
                (!fault.etag.empty() && req.get_header_value("If-Range") == fault.etag) ||
                (!fault.lastModified.empty() && req.get_header_value("If-Range") == fault.lastModified))) {
        // Reached when "If-Range" is absent, ignored by the fault, or exactly equal to a validator
        // that is set; otherwise the whole file goes out with 200.
        engine::ByteRange range = engine::ByteRange::Parse(req.get_header_value("Range"), body->size());
        if (range.kind == engine::ByteRange::Kind::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(body->size()));
            return;
        }
        // For a 1000-byte file, "bytes=200-299" gives offset 200, length 100 and "bytes
        // 200-299/1000".
        if (range.kind == engine::ByteRange::Kind::Partial) {
            status = 206;
            offset = static_cast<size_t>(range.first);
            length = static_cast<size_t>(range.length());
            res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                                                "/" + std::to_string(body->size()));
        }
    }
    res.status = status;
    if (!fault.etag.empty()) res.set_header("ETag", fault.etag);
    if (!fault.lastModified.empty()) res.set_header("Last-Modified", fault.lastModified);
    for (const auto& [key, value] : fault.headers) res.set_header(key, value);
    // An empty body has no pieces to provide, so cuts, body stalls and drips do not apply to it.
    if (length == 0) {
        res.set_content("", "application/octet-stream");
        return;
    }
    res.set_content_provider(
        length, "application/octet-stream",
        [this, body, offset, fault, stalled = false](size_t at, size_t left, httplib::DataSink& sink) mutable {
            // `at` counts from the start of this reply's body, not of the file. With cutAfter at
            // 100000 and a longer body, the calls send 65536 and 34464 bytes and the next one ends
            // the connection.
            if (fault.cutAfter && at >= *fault.cutAfter) return false;  // closes the connection
            size_t piece = fault.dripBytes > 0 ? fault.dripBytes : size_t{64} * 1024;
            piece = std::min(piece, left);
            if (fault.cutAfter) piece = std::min(piece, *fault.cutAfter - at);
            if (fault.stallBody.count() > 0 && !stalled) {
                // The piece before the stall is trimmed to end at stallAfterBytes, so a later call
                // starts exactly there and waits once; 0 stalls before the first body byte.
                if (at >= fault.stallAfterBytes) {
                    stalled = true;
                    if (!pause(fault.stallBody)) return false;
                } else {
                    piece = std::min(piece, fault.stallAfterBytes - at);
                }
            }
            // The first piece goes out without a drip delay; the waits fall between pieces.
            if (fault.dripBytes > 0 && at > 0 && !pause(fault.dripEvery)) return false;
            return sink.write(body->data() + offset + at, piece);
        });
}

}  // namespace testing_support
