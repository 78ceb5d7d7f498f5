/*
 * Runs the HTTP client against small local servers that can be told to misbehave, and compares
 * both the result and the bytes passed to the data callback. A transfer hands its body over in
 * pieces and then returns a result with the status, lengths, validators and error text. The tests
 * pin what a resuming downloader relies on: bytes count only when they belong to the resource and
 * offset asked for, a failure still reports what had arrived, and concurrent calls do not mix
 * their data.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using engine::HttpClient;
using testing_support::ScriptedHttpServer;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using namespace std::chrono_literals;

// Makes repeatable bytes: the same size and seed give the same content, so a test can rebuild or
// slice what it expects. Different seeds give different content, which shows when two bodies are
// mixed up.
std::string pattern(size_t size, uint32_t seed = 7) {
    std::string s(size, '\0');
    for (auto& c : s) {
        // Unsigned arithmetic wraps at 2^32 by definition, so the sequence is the same on every
        // platform. From seed 7 the first state is 3429651764, and its top byte, 204, becomes the
        // first character.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

class HttpClientTest : public ::testing::Test {
protected:
    // GET into a string.
    HttpClient::Result fetch(const std::string& path, const HttpClient::Options& options, std::string& body) {
        // The callback gets the body piece by piece, so it appends; returning true lets the
        // transfer go on.
        return HttpClient::Get(server.url(path), options, [&](const uint8_t* data, size_t length) {
            body.append(reinterpret_cast<const char*>(data), length);
            return true;
        });
    }

    TestHttpServer server;
    const std::string file = pattern(300000);
};

TEST_F(HttpClientTest, GetsTheWholeFile) {
    server.AddFile("/version.json", file);
    std::string body;
    auto result = fetch("/version.json", {}, body);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.statusCode, 200);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.contentLength, static_cast<int64_t>(file.size()));
    EXPECT_EQ(result.bytesReceived, file.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes of noise.
    EXPECT_TRUE(body == file);
    // With no rangeFrom set, the request must carry no Range value.
    EXPECT_EQ(server.lastRequest("/version.json")->header("Range"), "");
}

TEST_F(HttpClientTest, RangeFromAnOffsetGetsTheTail) {
    server.AddFile("/f", file);
    std::string body;
    HttpClient::Options options;
    options.rangeFrom = 1000;
    auto result = fetch("/f", options, body);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.statusCode, 206);
    EXPECT_EQ(server.lastRequest("/f")->header("Range"), "bytes=1000-");
    // The length is that of the part: 300000 - 1000 = 299000. The size of the whole file is
    // reported apart from it, as completeLength.
    EXPECT_EQ(result.contentLength, static_cast<int64_t>(file.size() - 1000));
    EXPECT_TRUE(body == file.substr(1000));
}

TEST_F(HttpClientTest, ServerIgnoringTheRangeIsVisibleInTheStatus) {
    server.AddFile("/f", file);
    TestHttpServer::Fault fault;
    // The server answers with the whole file although a range was asked for. That is a success for
    // the client, so the status is the only sign that the bytes start at 0.
    fault.ignoreRange = true;
    server.SetFault("/f", fault);
    std::string body;
    HttpClient::Options options;
    options.rangeFrom = 1000;
    auto result = fetch("/f", options, body);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.statusCode, 200);  // the caller must start over rather than append
    EXPECT_EQ(body.size(), file.size());
}

TEST_F(HttpClientTest, ContentLengthWithoutTheBody) {
    server.AddFile("/f", file);
    auto head = HttpClient::Head(server.url("/f"), {});
    EXPECT_TRUE(head.ok) << head.error;
    EXPECT_EQ(head.contentLength, static_cast<int64_t>(file.size()));
    EXPECT_EQ(head.bytesReceived, 0u);

    HttpClient::Options options;
    // Still a GET on the wire, as the method check below confirms, but the transfer ends after the
    // headers: the length is known and the callback receives nothing.
    options.headersOnly = true;
    std::string body;
    auto get = fetch("/f", options, body);
    EXPECT_TRUE(get.ok) << get.error;
    EXPECT_EQ(get.contentLength, static_cast<int64_t>(file.size()));
    EXPECT_EQ(server.lastRequest("/f")->method, "GET");
    EXPECT_TRUE(body.empty());
}

struct Failure {
    const char* name;
    std::string path;
    TestHttpServer::Fault fault;
    HttpClient::Options options;
    // 0 when no answer arrived, as when the headers time out.
    long status;
    uint64_t bytes;  // received before the failure
    // Text that the error must contain. An empty string is found in any text, so CutBody accepts
    // whatever wording the error has.
    const char* errorPart;
};

// Test names and failure lines show the case's name, not the struct's bytes (pointers among them).
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

// Takes the server and the file from the base fixture and one table row as its parameter.
class HttpClientFailureTest : public HttpClientTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(HttpClientFailureTest, ReportsTheFailureWithTheBytesSoFar) {
    const Failure& c = GetParam();
    // Set up for each row, whatever path it asks for; "/missing" is never added, which is how that
    // row gets its 404.
    server.AddFile("/f", file);
    server.SetFault("/f", c.fault);
    std::string body;
    auto result = fetch(c.path, c.options, body);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.statusCode, c.status);
    EXPECT_EQ(result.bytesReceived, c.bytes);
    // The callback must have seen exactly the bytes the result counts. For the 404 and 500 rows
    // that is 0: an error page's body is not passed on as if it were the file.
    EXPECT_EQ(body.size(), c.bytes);
    EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
}

// Ends the connection after that many body bytes, short of the length announced, so the client has
// a 200 and some data but an incomplete file.
TestHttpServer::Fault cut(size_t after) {
    TestHttpServer::Fault f;
    f.cutAfter = after;
    return f;
}
// Stalls for 4 s before any header, against a response time-out of 300 ms in the table.
TestHttpServer::Fault stallHeaders() {
    TestHttpServer::Fault f;
    f.stallBeforeHeaders = 4s;
    return f;
}
// Needs both fields: where in the body the server pauses, and for how long. The first 1000 bytes
// arrive, so the row expects a 200 with 1000 bytes.
TestHttpServer::Fault stallBody(size_t after) {
    TestHttpServer::Fault f;
    f.stallAfterBytes = after;
    f.stallBody = 4s;
    return f;
}
TestHttpServer::Fault status(int code) {
    TestHttpServer::Fault f;
    f.status = code;
    return f;
}
// Sets the wait for an answer apart from the wait between data. The ReadTimeOut row allows 5000 ms
// for the first, longer than the 4 s stall, so only the 300 ms read limit can end it.
HttpClient::Options timeouts(int responseMs, int readMs) {
    HttpClient::Options o;
    o.responseTimeoutMs = responseMs;
    o.readTimeoutMs = readMs;
    return o;
}

// Each stall lasts far longer than its time-out: without the time-out the transfer would succeed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientFailureTest,
    ::testing::Values(Failure{"CutBody", "/f", cut(1000), {}, 200, 1000, ""},
                      Failure{"ResponseTimeOut", "/f", stallHeaders(), timeouts(300, 0), 0, 0, "Response time-out"},
                      Failure{"ReadTimeOut", "/f", stallBody(1000), timeouts(5000, 300), 200, 1000, "Read time-out"},
                      Failure{"NotFound", "/missing", {}, {}, 404, 0, "404"},
                      Failure{"ServerError", "/f", status(500), {}, 500, 0, "500"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- only the resource asked for is delivered -----------------------------------------------------

// GET from a scripted server into `body`.
HttpClient::Result fetchScripted(const ScriptedHttpServer::Reply& reply, const HttpClient::Options& options,
                                 std::string& body) {
    // The server lives only for this call and its handler refers to the caller's reply. Both hold
    // because Get returns only when the transfer is over.
    ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) { return reply; });
    return HttpClient::Get(scripted.url("/f"), options, [&](const uint8_t* data, size_t length) {
        body.append(reinterpret_cast<const char*>(data), length);
        return true;
    });
}

TEST(HttpClientAnswerTest, OnlyA200Or206CarriesTheBody) {
    const std::string page = "<html>moved</html>";
    const std::string file = pattern(100'000);
    struct Case {
        const char* name;
        ScriptedHttpServer::Reply reply;
        bool ok;
        long status;
    };
    // The first three rows carry a page that is not the file, under statuses that are neither 200
    // nor 206. The last two deliver the real file with its end marked by chunks or by the
    // connection closing.
    const Case cases[] = {
        {"redirect without a Location", ScriptedHttpServer::Answer("302 Found", {}, page), false, 302},
        {"multiple choices", ScriptedHttpServer::Answer("300 Multiple Choices", {}, page), false, 300},
        {"accepted", ScriptedHttpServer::Answer("202 Accepted", {}, page), false, 202},
        {"chunked", ScriptedHttpServer::Chunked("200 OK", {}, file, 3000), true, 200},
        {"ended by closing", ScriptedHttpServer::Answer("200 OK", {}, file, false), true, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        auto result = fetchScripted(c.reply, {}, body);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(result.statusCode, c.status);
        if (c.ok) {
            EXPECT_TRUE(body == file);
        } else {
            // The page must not reach the callback at all: a caller writing to disk would
            // otherwise save it as file content. The error names the status instead.
            EXPECT_EQ(body, "");
            EXPECT_NE(result.error.find(std::to_string(c.status)), std::string::npos) << result.error;
        }
    }
}

TEST(HttpClientAnswerTest, A206MustStartAtTheRequestedByte) {
    const std::string file = pattern(10'000);
    struct Case {
        const char* name;
        std::optional<uint64_t> rangeFrom;
        std::string contentRange;
        std::string body;
        bool ok;
    };
    // Only the first row may pass. In the second the server starts at 0, and appending that at
    // offset 4000 would corrupt the file without any error. A missing or unreadable Content-Range
    // leaves the start unknown, and a 206 that nobody asked for is refused as well.
    const Case cases[] = {
        {"right start", 4000, "bytes 4000-9999/10000", file.substr(4000), true},
        {"from zero instead", 4000, "bytes 0-9999/10000", file, false},
        {"no Content-Range", 4000, "", file.substr(4000), false},
        {"unreadable Content-Range", 4000, "bytes 4000-9999", file.substr(4000), false},
        {"not asked for", std::nullopt, "bytes 4000-9999/10000", file.substr(4000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> headers;
        // An empty text in the table means that the header is left out, not sent empty.
        if (!c.contentRange.empty()) headers.emplace_back("Content-Range", c.contentRange);
        HttpClient::Options options;
        options.rangeFrom = c.rangeFrom;
        std::string body;
        auto result = fetchScripted(ScriptedHttpServer::Answer("206 Partial Content", headers, c.body), options, body);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(result.statusCode, 206);
        // All or nothing: a refused answer must deliver no bytes, not even those that came before
        // the check.
        EXPECT_TRUE(body == (c.ok ? c.body : std::string()));
        if (c.ok) {
            // Taken from behind the slash in Content-Range; the body itself is only 6000 bytes.
            EXPECT_EQ(result.completeLength, 10'000);
        }
    }
}

TEST_F(HttpClientTest, IfRangeIsSentAndTheValidatorsAreReported) {
    server.AddFile("/f", file);
    TestHttpServer::Fault fault;
    // The server holds "v2" while the request below names "v1", so it must send the whole file
    // instead of the tail from 1000. The quotes are part of the validator and have to travel with
    // it.
    fault.etag = "\"v2\"";
    fault.lastModified = "Wed, 02 Dec 2026 10:00:00 GMT";
    server.SetFault("/f", fault);
    HttpClient::Options options;
    options.rangeFrom = 1000;
    options.ifRange = "\"v1\"";
    std::string body;
    auto result = fetch("/f", options, body);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(server.lastRequest("/f")->header("If-Range"), "\"v1\"");
    EXPECT_EQ(result.statusCode, 200);  // the validator no longer matches: the whole file
    EXPECT_EQ(result.etag, "\"v2\"");
    EXPECT_EQ(result.lastModified, "Wed, 02 Dec 2026 10:00:00 GMT");
    // With a 200 the complete length equals the body's, so callers can read this field for either
    // status.
    EXPECT_EQ(result.completeLength, static_cast<int64_t>(file.size()));
    EXPECT_TRUE(body == file);
}

TEST_F(HttpClientTest, TheResponseCallbackSeesTheAnswerBeforeTheBodyAndMayRefuseIt) {
    server.AddFile("/f", file);
    std::string body;
    HttpClient::Options options;
    long seenStatus = 0;
    // Called with the status known and before any data. The text it returns refuses the answer and
    // becomes the result's error, so a caller can reject a wrong file before writing a byte.
    options.onResponse = [&](const HttpClient::Result& response) {
        seenStatus = response.statusCode;
        EXPECT_TRUE(body.empty());
        return std::string("not the expected file");
    };
    auto result = fetch("/f", options, body);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(seenStatus, 200);
    EXPECT_EQ(result.error, "not the expected file");
    EXPECT_TRUE(body.empty());
}

TEST(HttpClientSchemeTest, OnlyWebAddressesAreFetched) {
    TempDir dir;
    // The file really exists and can be read, so an empty body shows that the scheme was refused
    // and not that the path was wrong.
    const std::string local = dir.file("secret.txt");
    { std::ofstream(local) << "local data"; }
    std::string body;
    auto result = HttpClient::Get("file://" + local, {}, [&](const uint8_t* data, size_t length) {
        body.append(reinterpret_cast<const char*>(data), length);
        return true;
    });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(body, "");

    TestHttpServer server;
    TestHttpServer::Fault toFile;
    // The same target reached through a redirect: the first address is a web one, so the scheme
    // has to be checked again for each place the server sends the client to.
    toFile.redirectTo = "file://" + local;
    server.SetFault("/moved", toFile);
    result = HttpClient::Get(server.url("/moved"), {}, [&](const uint8_t* data, size_t length) {
        body.append(reinterpret_cast<const char*>(data), length);
        return true;
    });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(body, "");
}

TEST(HttpClientSpeedTest, ATransferSlowerThanTheLowSpeedLimitFails) {
    // 100 bytes every 100 ms is 1 KB/s; without the limit it would finish in 20 s.
    ScriptedHttpServer::Reply reply = ScriptedHttpServer::Answer("200 OK", {}, pattern(20'000));
    reply.dripBytes = 100;
    reply.dripEvery = 100ms;
    HttpClient::Options options;
    options.readTimeoutMs = 5000;  // never silent that long: only the speed limit can stop it
    // About 1000 bytes arrive per second against a limit of 50000, and one second below the limit
    // is enough to fail, long before the 20 s that the body would take.
    options.lowSpeedLimit = 50'000;
    options.lowSpeedTimeSeconds = 1;
    std::string body;
    auto result = fetchScripted(reply, options, body);
    EXPECT_FALSE(result.ok);
    // Some bytes may arrive before the limit acts, but not the whole body.
    EXPECT_LT(body.size(), 20'000u);
    EXPECT_NE(result.error.find("too slow"), std::string::npos) << result.error;
}

TEST_F(HttpClientTest, RefusedConnectionFails) {
    int closedPort = 0;
    {
        // Borrows a port from a server that is gone by the end of the block, so nothing listens
        // there when the client connects.
        TestHttpServer gone;
        closedPort = gone.port();
    }
    auto result = HttpClient::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/f", timeouts(2000, 2000),
                                  [](const uint8_t*, size_t) { return true; });
    EXPECT_FALSE(result.ok);
    // No answer came, so there is no status; the error text is all the caller has to go on.
    EXPECT_EQ(result.statusCode, 0);
    EXPECT_FALSE(result.error.empty());
}

TEST_F(HttpClientTest, CallbackRefusingStopsTheTransfer) {
    // 2 MiB, so that the body comes in more than one piece; the callback has to be called twice
    // for the refusal to happen.
    server.AddFile("/f", pattern(2 * 1024 * 1024));
    int calls = 0;
    // The first call returns true (1 < 2) and the second false. A count of exactly 2 shows that no
    // more data is handed over after a refusal.
    auto result = HttpClient::Get(server.url("/f"), {}, [&](const uint8_t*, size_t) { return ++calls < 2; });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(result.error.empty());
}

TEST_F(HttpClientTest, TwentyThreadsAtOnce) {
    constexpr int kThreads = 20;
    std::vector<std::string> files;
    for (int i = 0; i < kThreads; ++i) {
        // Each file has its own seed, so a body that received another transfer's bytes cannot
        // match.
        files.push_back(pattern(200000, static_cast<uint32_t>(i + 1)));
        server.AddFile("/file" + std::to_string(i), files.back());
        // Slow enough that all transfers overlap.
        TestHttpServer::Fault drip;
        // 200000 bytes in pieces of 20000 make 10 pieces, 10 ms apart, so each transfer lasts
        // roughly a tenth of a second.
        drip.dripBytes = 20000;
        drip.dripEvery = 10ms;
        server.SetFault("/file" + std::to_string(i), drip);
    }
    // Sized before the threads start and not resized while they run. Each thread touches only its
    // own element, so no lock is needed.
    std::vector<std::string> bodies(kThreads);
    std::vector<HttpClient::Result> results(kThreads);
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // `i` is copied because the loop goes on changing it; the rest is shared by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            HttpClient::Options options;
            options.rangeFrom = static_cast<uint64_t>(i);  // each its own offset
            options.responseTimeoutMs = 5000;
            options.readTimeoutMs = 2000;
            results[i] = HttpClient::Get(server.url("/file" + std::to_string(i)), options,
                                         [&, i](const uint8_t* data, size_t length) {
                                             // Still empty means this is the transfer's first
                                             // piece, so each transfer is counted once, and only
                                             // when data really flows.
                                             if (bodies[i].empty()) {
                                                 int now = ++inFlight;
                                                 int seen = mostInFlight.load();
                                                 // Raises the maximum without a lock. A failed
                                                 // exchange reloads `seen`, so the loop tries again
                                                 // or gives up if another thread stored a higher
                                                 // value: with now = 3 and seen reloaded as 4, it
                                                 // stops. The weak form may fail for no reason, which
                                                 // the loop also absorbs.
                                                 while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
                                                 }
                                             }
                                             bodies[i].append(reinterpret_cast<const char*>(data), length);
                                             return true;
                                         });
            // Undoes the count only if a first piece raised it; a transfer that failed without
            // data never did.
            if (!bodies[i].empty()) --inFlight;
        });
    }
    // The results and bodies may be read only after this, when no thread can write to them any
    // more.
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(results[i].ok) << i << ": " << results[i].error;
        // Transfer i started at byte i, so its body must equal file i without its first i bytes. A
        // mix-up of either the offsets or the files would show.
        EXPECT_TRUE(bodies[i] == files[i].substr(static_cast<size_t>(i))) << i;
    }
    // Transfers really overlapped. How many at once depends on the test server's thread pool and on
    // the machine's cores, so only concurrency itself is pinned.
    EXPECT_GT(mostInFlight.load(), 1);
}

}  // namespace
