/*
 * Runs web requests against local HTTP servers and checks their results, headers and handler
 * callbacks. A test typically publishes a file or a fault on the server, sends a request and then
 * calls WebRequestSystem::Pump in a loop until the request is done, because progress reaches the
 * request and its handler through that call. The request system is shared by the whole process, so
 * the fixture shuts it down after each test. Other tests check the table of libcurl functions and
 * what happens when the library cannot be loaded, and the last one leaves the pumping to the
 * engine's frame loop.
 */
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequestSystem.h"
#include "engine/net/detail/Curl.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using engine::WebRequest;
using engine::WebRequestSystem;
using testing_support::ScriptedHttpServer;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using namespace std::chrono_literals;

// A linear congruential generator with a fixed seed: the same size gives the same bytes in every
// run, so a test can rebuild or slice the expected body. The state wraps at 32 bits and its top
// byte is used because the low bits repeat after short periods. The first state is 3554416254,
// which gives the byte 0xD3. Zero bytes can occur, so the result must be handled by length.
std::string pattern(size_t size) {
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Records every receiver call in order, the way a streaming download handler sees them.
class Recorder : public engine::DownloadHandlerScript {
public:
    enum class Event { Length, Data, Complete };
    bool ReceiveData(const uint8_t* data, size_t length) override {
        events.push_back(Event::Data);
        body.append(reinterpret_cast<const char*>(data), length);
        // The piece is appended before the check, so a refused piece still counts in body. With
        // refuseAfter at 1, the first non-empty piece is refused, since its size is not below 1.
        return refuseAfter == 0 || body.size() < refuseAfter;
    }
    void ReceiveContentLengthHeader(uint64_t length) override {
        events.push_back(Event::Length);
        contentLength = length;
    }
    void CompleteContent() override { events.push_back(Event::Complete); }

    std::vector<Event> events;
    std::string body;
    uint64_t contentLength = 0;
    size_t refuseAfter = 0;  // refuse the piece that crosses this many bytes (0 = never)
};

class WebRequestTest : public ::testing::Test {
protected:
    // Stops requests that a failed test left running, so they cannot reach the next test. TearDown
    // runs before the fixture's members are destroyed, so the server is still there while the
    // transfers end.
    void TearDown() override { WebRequestSystem::Shutdown(); }

    // Pumps like frames until the request is done; false on a stuck request.
    static bool pumpUntilDone(const std::shared_ptr<WebRequest>& request, std::chrono::milliseconds limit = 10s,
                              std::chrono::milliseconds frame = 1ms) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
            WebRequestSystem::Pump();
            std::this_thread::sleep_for(frame);
        }
        // Asked again after the loop, so a request that finishes in the very last pump still
        // counts as done.
        return request->isDone();
    }

    // GoogleTest builds a new fixture for each test, so files, faults and recorded requests do not
    // carry over.
    TestHttpServer server;
};

TEST_F(WebRequestTest, GetFillsTheBufferAndReportsHeaders) {
    server.AddFile("/hello.txt", "hello, world");
    TestHttpServer::Fault fault;
    fault.headers = {{"X-Version", "7"}};
    server.SetFault("/hello.txt", fault);

    auto request = WebRequest::Get(server.url("/hello.txt"));
    request->SendWebRequest();
    // However quickly the server answers, sending must not complete the request by itself; no pump
    // has run yet, so it is still in progress.
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(request->result(), WebRequest::Result::InProgress);
    ASSERT_TRUE(pumpUntilDone(request));

    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), "hello, world");
    EXPECT_EQ(request->downloadedBytes(), 12u);
    EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
    // The server sends "X-Version" and the lookup asks for "x-version": header names are matched
    // without regard to case. A header that was not sent gives an empty string, not an error.
    EXPECT_EQ(request->GetResponseHeader("x-version"), "7");
    EXPECT_EQ(request->GetResponseHeader("Content-Length"), "12");
    EXPECT_EQ(request->GetResponseHeader("X-Missing"), "");
    EXPECT_EQ(WebRequestSystem::activeCount(), 0u);
}

TEST_F(WebRequestTest, HeadAnnouncesTheLengthWithoutABody) {
    server.AddFile("/bundle", pattern(12345));
    auto request = WebRequest::Head(server.url("/bundle"));
    auto recorder = std::make_shared<Recorder>();
    request->SetDownloadHandler(recorder);
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));

    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->GetResponseHeader("Content-Length"), "12345");
    EXPECT_EQ(recorder->contentLength, 12345u);
    // A HEAD answer carries the length the file would have, 12345, but no bytes. The handler is
    // therefore told the length and the completion with no data call between them.
    EXPECT_EQ(recorder->events, (std::vector<Recorder::Event>{Recorder::Event::Length, Recorder::Event::Complete}));
    EXPECT_EQ(server.lastRequest("/bundle")->method, "HEAD");
}

TEST_F(WebRequestTest, PostSendsTheFormUrlEncoded) {
    engine::WWWForm form;
    form.AddField("user_name", "Ann Lee");
    form.AddField("per_data", "{\"a\":1}&b=2");
    form.AddField("zh", "中");
    form.AddField("level", 3);
    auto request = WebRequest::Post(server.url("/userupdate"), form);
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));

    // Fields keep the order they were added in. A space becomes "+", while "&" and "=" inside a
    // value become %26 and %3D so they cannot be taken for separators. The Chinese character is
    // escaped as its three UTF-8 bytes, E4 B8 AD, and the number 3 is sent as decimal text.
    const std::string expected = "user_name=Ann+Lee&per_data=%7B%22a%22%3A1%7D%26b%3D2&zh=%E4%B8%AD&level=3";
    auto seen = server.lastRequest("/userupdate");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->body, expected);
    EXPECT_EQ(seen->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->text(), expected);  // the server echoes the body
}

TEST_F(WebRequestTest, StreamingReceiverGetsLengthThenBodyInOrderThenCompletion) {
    // The size is 3145745 bytes: large enough to arrive in many pieces, and with 17 extra bytes so
    // that it does not end on a round block boundary.
    const std::string file = pattern(3 * 1024 * 1024 + 17);
    server.AddFile("/level.bundle", file);
    auto recorder = std::make_shared<Recorder>();
    auto request = WebRequest::Get(server.url("/level.bundle"));
    request->SetDownloadHandler(recorder);
    request->SetRequestHeader("Range", "bytes=1000-");
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));

    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->responseCode(), 206);
    EXPECT_EQ(server.lastRequest("/level.bundle")->header("Range"), "bytes=1000-");
    // The announced length is that of the part asked for, not of the whole file: 3145745 - 1000 =
    // 3144745.
    EXPECT_EQ(recorder->contentLength, file.size() - 1000);
    // Three events are the least that can hold a length, one piece of data and a completion; the
    // checks on the first, middle and last events depend on it.
    ASSERT_GE(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events.front(), Recorder::Event::Length);
    EXPECT_EQ(recorder->events.back(), Recorder::Event::Complete);
    for (size_t i = 1; i + 1 < recorder->events.size(); ++i) EXPECT_EQ(recorder->events[i], Recorder::Event::Data);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(recorder->body == file.substr(1000));
    EXPECT_EQ(request->downloadedBytes(), file.size() - 1000);
}

TEST_F(WebRequestTest, RedirectIsFollowedAndOnlyTheFinalResponseReachesTheHandler) {
    server.AddFile("/cdn/level.bundle", "the real bundle");
    TestHttpServer::Fault moved;
    moved.redirectTo = "/cdn/level.bundle";
    server.SetFault("/level.bundle", moved);
    auto recorder = std::make_shared<Recorder>();
    auto request = WebRequest::Get(server.url("/level.bundle"));
    request->SetDownloadHandler(recorder);
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(recorder->body, "the real bundle");
    EXPECT_EQ(recorder->contentLength, 15u);
    // The redirect response has headers too, so a second length event would mean they had leaked
    // through to the handler. The one announced length is 15, the size of "the real bundle".
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), Recorder::Event::Length), 1);
}

TEST_F(WebRequestTest, EmptyBodyAnnouncesZeroAndCompletes) {
    server.AddFile("/empty", "");
    auto recorder = std::make_shared<Recorder>();
    auto request = WebRequest::Get(server.url("/empty"));
    request->SetDownloadHandler(recorder);
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    // An empty file is still announced, with length 0, and still completes. No data call with zero
    // bytes is made, so a handler must not wait for one before finishing.
    EXPECT_EQ(recorder->events, (std::vector<Recorder::Event>{Recorder::Event::Length, Recorder::Event::Complete}));
    EXPECT_EQ(recorder->contentLength, 0u);
}

// A slow consumer: the network side may run ahead by at most the queue bound, yet nothing is lost.
TEST_F(WebRequestTest, BodyLargerThanTheQueueBoundArrivesWhole) {
    const size_t previous = WebRequestSystem::queueLimit();
    WebRequestSystem::SetQueueLimit(256 * 1024);
    // Read back from the system, so the checks at the end use the bound actually in force.
    const size_t bound = WebRequestSystem::queueLimit();
    const std::string file = pattern(8 * 1024 * 1024);
    server.AddFile("/big", file);

    class Measuring : public Recorder {
    public:
        bool ReceiveData(const uint8_t* data, size_t length) override {
            thisPump += length;
            return Recorder::ReceiveData(data, length);
        }
        size_t thisPump = 0;
    };
    auto handler = std::make_shared<Measuring>();
    auto request = WebRequest::Get(server.url("/big"));
    request->SetDownloadHandler(handler);
    request->SendWebRequest();
    // Put back before any assertion can leave the test. The body is still to come at this point,
    // so the checks below count on the request keeping the limit it was sent with.
    WebRequestSystem::SetQueueLimit(previous);

    size_t mostInOnePump = 0;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
        // Cleared before every pump so that the count covers the bytes handed over by one call,
        // which shows how much had been queued since the last one.
        handler->thisPump = 0;
        WebRequestSystem::Pump();
        mostInOnePump = std::max(mostInOnePump, handler->thisPump);
        std::this_thread::sleep_for(5ms);  // long enough for the network side to hit the bound
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequest::Result::Success);
    EXPECT_TRUE(handler->body == file);
    // One piece may overshoot the bound (a piece is never split), never more.
    EXPECT_LE(mostInOnePump, bound + 256 * 1024);
    // The lower limit shows that the network side really ran ahead between pumps. Without it, a
    // trickle of tiny pieces would satisfy the upper limit and prove nothing about the bound.
    EXPECT_GE(mostInOnePump, bound / 2);
}

// One row of the failure table. The fault is always placed on "/file", whatever path the row
// fetches. A code of 0 means no response arrived, and an empty errorPart accepts any error text.
// The fields bytes and completes are separate because part of a body can be delivered without the
// transfer ever completing.
struct FailureCase {
    const char* name;
    std::string path;
    TestHttpServer::Fault fault;
    int timeout;
    WebRequest::Result result;
    long code;
    const char* errorPart;
    size_t bytes;    // body bytes delivered
    bool completes;  // CompleteContent is called
};

// Test names and failure lines show the case's name, not the struct's bytes (pointers among them).
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Takes the server, the pumping helper and the shutdown from the plain fixture, and adds GetParam
// for the table rows.
class WebRequestFailureTest : public WebRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebRequestFailureTest, EndsWithTheRightResult) {
    const FailureCase& c = GetParam();
    server.AddFile("/file", pattern(100000));
    server.SetFault("/file", c.fault);
    auto recorder = std::make_shared<Recorder>();
    auto request = WebRequest::Get(server.url(c.path));
    request->timeout = c.timeout;
    request->SetDownloadHandler(recorder);
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));

    EXPECT_EQ(request->result(), c.result);
    EXPECT_EQ(request->responseCode(), c.code);
    // Searching for an empty string succeeds at position 0, so rows with no expected wording pass
    // here.
    EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
    EXPECT_EQ(recorder->body.size(), c.bytes);
    EXPECT_EQ(request->downloadedBytes(), c.bytes);
    // The emptiness check must come first: a request that times out before any header may leave no
    // events, and back() on an empty vector is undefined.
    bool completed = !recorder->events.empty() && recorder->events.back() == Recorder::Event::Complete;
    EXPECT_EQ(completed, c.completes);
}

// This helper and the next two each change one field of a default fault, so that a table row can
// build its fault in a single expression.
TestHttpServer::Fault statusFault(int status) {
    TestHttpServer::Fault f;
    f.status = status;
    return f;
}
TestHttpServer::Fault cutFault(size_t after) {
    TestHttpServer::Fault f;
    f.cutAfter = after;
    return f;
}
TestHttpServer::Fault stallFault(std::chrono::milliseconds stall) {
    TestHttpServer::Fault f;
    f.stallBeforeHeaders = stall;
    return f;
}

// In CutBody the headers arrive, so the code is 200, but the connection ends after 1000 of 100000
// bytes: a connection error with a partial body and no completion. In TimeOut the server stays
// silent for 4 s against a timeout of 1, so there is no code at all; "imed out" matches with
// either a capital or a small t. Missing asks for a path that was never added, and its 9 bytes are
// the server's own error body. GoogleTest allows no spaces or dashes in the names.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestFailureTest,
    ::testing::Values(
        // Error pages reach the handler, as a readable body.
        FailureCase{"Missing", "/nothing-here", {}, 0, WebRequest::Result::ProtocolError, 404, "404", 9, true},
        FailureCase{"ServerError", "/file", statusFault(500), 0, WebRequest::Result::ProtocolError, 500, "500", 100000,
                    true},
        FailureCase{"CutBody", "/file", cutFault(1000), 0, WebRequest::Result::ConnectionError, 200, "", 1000, false},
        FailureCase{"TimeOut", "/file", stallFault(4s), 1, WebRequest::Result::ConnectionError, 0, "imed out", 0,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, RefusedConnectionIsAConnectionError) {
    int closedPort = 0;
    {
        // A server is started just to obtain a port number and destroyed at the end of the block,
        // so nothing is listening there when the request connects.
        TestHttpServer gone;
        closedPort = gone.port();
    }
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/x");
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_FALSE(request->error().empty());
}

TEST_F(WebRequestTest, OnlyWebAddressesAreFetchedUnlessLocalFilesAreAsked) {
    TempDir dir;
    const std::string local = dir.file("secret.txt");
    { std::ofstream(local) << "local data"; }
    auto plain = WebRequest::Get("file://" + local);
    plain->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(plain));
    // The file exists and is readable, so the failure comes from the scheme being refused, not
    // from a missing file.
    EXPECT_EQ(plain->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(plain->text(), "");

    auto asked = WebRequest::Get("file://" + local);
    // Permission is given per request and set before sending; the earlier request to the same file
    // did not have it.
    asked->allowLocalFiles = true;
    asked->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(asked));
    EXPECT_EQ(asked->result(), WebRequest::Result::Success) << asked->error();
    EXPECT_EQ(asked->text(), "local data");

    // A redirect never leads to a local file, asked for or not.
    TestHttpServer::Fault toFile;
    toFile.redirectTo = "file://" + local;
    server.SetFault("/moved", toFile);
    auto redirected = WebRequest::Get(server.url("/moved"));
    redirected->allowLocalFiles = true;
    redirected->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(redirected));
    EXPECT_EQ(redirected->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(redirected->text().find("local data"), std::string::npos);
}

TEST_F(WebRequestTest, ARedirectWithoutALocationIsAProtocolError) {
    ScriptedHttpServer scripted([](const ScriptedHttpServer::Request&) {
        return ScriptedHttpServer::Answer("302 Found", {{"Content-Type", "text/html"}}, "<html>moved</html>");
    });
    auto request = WebRequest::Get(scripted.url("/level.bundle"));
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));
    // With no Location there is nowhere to go, so the 302 itself becomes the final response and is
    // reported like any other unsuccessful status, not as a success with an HTML body.
    EXPECT_EQ(request->result(), WebRequest::Result::ProtocolError);
    EXPECT_EQ(request->responseCode(), 302);
    EXPECT_NE(request->error().find("302"), std::string::npos) << request->error();
}

TEST_F(WebRequestTest, ATransferSlowerThanTheLowSpeedLimitFails) {
    // 100 bytes every 100 ms is 1 KB/s, far below the limit; it would finish in 20 s without it.
    ScriptedHttpServer scripted([](const ScriptedHttpServer::Request&) {
        ScriptedHttpServer::Reply reply = ScriptedHttpServer::Answer("200 OK", {}, pattern(20'000));
        reply.dripBytes = 100;
        reply.dripEvery = 100ms;
        return reply;
    });
    auto request = WebRequest::Get(scripted.url("/slow"));
    // The reply runs at about 1000 bytes per second against a limit of 50000, so one second below
    // the limit is enough to end it.
    request->lowSpeedLimit = 50'000;
    request->lowSpeedTime = 1;
    request->SendWebRequest();
    // The wait of 15 s is shorter than the 20 s the whole reply would take, so a request that
    // ignored the limit would fail here instead of finishing normally.
    ASSERT_TRUE(pumpUntilDone(request, 15s));
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_LT(request->downloadedBytes(), 20'000u);
}

TEST(CurlOptionsTest, AnHttpsAddressOnlyFollowsRedirectsToHttps) {
    EXPECT_STREQ(engine::net_detail::RedirectProtocolsFor("https://cdn.example/level.bundle"), "https");
    EXPECT_STREQ(engine::net_detail::RedirectProtocolsFor("HTTPS://cdn.example/level.bundle"), "https");
    EXPECT_STREQ(engine::net_detail::RedirectProtocolsFor("http://cdn.example/level.bundle"), "http,https");
}

TEST(CurlLibraryTest, LoadsEveryFunctionTheEngineCallsOrSaysWhichLibraryIsMissing) {
    using engine::net_detail::CurlApi;
    CurlApi api;
    std::string error;
    ASSERT_TRUE(engine::net_detail::LoadCurlApi(engine::net_detail::kCurlLibrary, api, error)) << error;
    const void* slots[] = {
        reinterpret_cast<const void*>(api.global_init),      reinterpret_cast<const void*>(api.easy_init),
        reinterpret_cast<const void*>(api.easy_setopt),      reinterpret_cast<const void*>(api.easy_getinfo),
        reinterpret_cast<const void*>(api.easy_pause),       reinterpret_cast<const void*>(api.easy_cleanup),
        reinterpret_cast<const void*>(api.easy_strerror),    reinterpret_cast<const void*>(api.multi_init),
        reinterpret_cast<const void*>(api.multi_add_handle), reinterpret_cast<const void*>(api.multi_remove_handle),
        reinterpret_cast<const void*>(api.multi_perform),    reinterpret_cast<const void*>(api.multi_info_read),
        reinterpret_cast<const void*>(api.multi_poll),       reinterpret_cast<const void*>(api.multi_wakeup),
        reinterpret_cast<const void*>(api.multi_cleanup),    reinterpret_cast<const void*>(api.slist_append),
        reinterpret_cast<const void*>(api.slist_free_all)};
    // The 17 listed pointers must fill the struct exactly, so a function added to CurlApi but not
    // to this list stops the build. This relies on the struct holding nothing but function
    // pointers.
    static_assert(sizeof(slots) / sizeof(slots[0]) * sizeof(void*) == sizeof(CurlApi), "a slot is not checked");
    for (const void* slot : slots) EXPECT_NE(slot, nullptr);

    EXPECT_FALSE(engine::net_detail::LoadCurlApi("libcurl-not-installed.so.4", api, error));
    EXPECT_NE(error.find("libcurl could not be loaded"), std::string::npos) << error;
    EXPECT_NE(error.find("libcurl-not-installed.so.4"), std::string::npos) << error;
    // The same table was filled by the successful load above, so a null here shows that a failed
    // load clears the old pointers instead of leaving a half-valid table.
    EXPECT_EQ(api.easy_init, nullptr);
}

// In a process of its own (the library is opened once per process): without libcurl a web request
// fails as a connection error and the blocking client with an error, both giving the reason, which
// is logged once.
TEST(CurlLibraryDeathTest, WithoutTheLibraryEveryTransferFailsWithTheReason) {
    // The threadsafe style starts the test program afresh for the child. A plain fork would
    // inherit the libcurl that earlier tests had already opened, and the missing name would have
    // no effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 if the request and the blocking client both name the missing library
    // and the reason was logged exactly once. It prints both error texts to stderr because the
    // expected phrase is searched for there. Nothing needs to listen on the address, since no
    // transfer can start.
    EXPECT_EXIT(
        {
            engine::net_detail::UseCurlLibrary("libcurl-not-installed.so.4");
            int logged = 0;
            engine::Debug::SetConsoleEnabled(false);
            engine::Debug::AddListener([&logged](bool isError, std::string_view text) {
                if (isError && text.find("libcurl could not be loaded") != std::string_view::npos) ++logged;
            });
            auto request = WebRequest::Get("http://127.0.0.1:9/level.bundle");
            request->SendWebRequest();
            WebRequestSystem::Pump();
            engine::HttpClient::Result blocking = engine::HttpClient::Get("http://127.0.0.1:9/level.bundle", {},
                                                                          [](const uint8_t*, size_t) { return true; });
            const bool requestFailed = request->isDone() && request->result() == WebRequest::Result::ConnectionError &&
                                       request->error().find("libcurl-not-installed.so.4") != std::string::npos;
            const bool clientFailed =
                !blocking.ok && blocking.error.find("libcurl-not-installed.so.4") != std::string::npos;
            std::fprintf(stderr, "request: %s; client: %s; logged %d\n", request->error().c_str(),
                         blocking.error.c_str(), logged);
            std::exit(requestFailed && clientFailed && logged == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "web requests and downloads fail");
}

TEST_F(WebRequestTest, AbortStopsAtOnceAndSilencesTheHandler) {
    server.AddFile("/slow", pattern(200000));
    TestHttpServer::Fault drip;
    // At 1000 bytes every 20 ms the 200000 bytes take about 4 s, so the abort lands in the middle
    // of the body.
    drip.dripBytes = 1000;
    drip.dripEvery = 20ms;
    server.SetFault("/slow", drip);
    auto recorder = std::make_shared<Recorder>();
    auto request = WebRequest::Get(server.url("/slow"));
    request->SetDownloadHandler(recorder);
    request->SendWebRequest();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (recorder->body.empty() && std::chrono::steady_clock::now() < deadline) {
        WebRequestSystem::Pump();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(recorder->body.empty());

    request->Abort();
    // Abort takes effect within the call: the request is done and has its error before another
    // pump runs.
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
    const size_t events = recorder->events.size();
    // These pumps cover at least 100 ms, time for several more pieces from the server, so a late
    // delivery would show up as a change in the event count.
    for (int i = 0; i < 20; ++i) {
        WebRequestSystem::Pump();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(recorder->events.size(), events);
    EXPECT_EQ(WebRequestSystem::activeCount(), 0u);
}

TEST_F(WebRequestTest, RequestDroppedInFlightIsAbortedAndFreed) {
    server.AddFile("/slow", pattern(200000));
    TestHttpServer::Fault drip;
    drip.dripBytes = 1000;
    drip.dripEvery = 20ms;
    server.SetFault("/slow", drip);
    auto recorder = std::make_shared<Recorder>();
    // Watches the request without owning it, so the test can tell when the last owner lets go.
    std::weak_ptr<WebRequest> watch;
    {
        auto request = WebRequest::Get(server.url("/slow"));
        request->SetDownloadHandler(recorder);
        request->SendWebRequest();
        watch = request;
        // The caller still holds the request during this pump, so it must stay in flight; the next
        // pump is the first to run after the caller has dropped it.
        WebRequestSystem::Pump();
    }
    EXPECT_FALSE(watch.expired());  // the system holds it while in flight
    WebRequestSystem::Pump();
    EXPECT_TRUE(watch.expired());
    // Just the test's own pointer is left, so the freed request released its handler as well.
    EXPECT_EQ(recorder.use_count(), 1);
    EXPECT_EQ(WebRequestSystem::activeCount(), 0u);
}

TEST_F(WebRequestTest, HandlerRefusingDataStopsTheTransfer) {
    server.AddFile("/big", pattern(4 * 1024 * 1024));
    auto recorder = std::make_shared<Recorder>();
    recorder->refuseAfter = 1;
    auto request = WebRequest::Get(server.url("/big"));
    request->SetDownloadHandler(recorder);
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));
    EXPECT_EQ(request->result(), WebRequest::Result::DataProcessingError);
    // The body is 4 MiB, so more pieces would follow, yet none may be delivered after the refused
    // one. The result is a data processing error, which tells a handler's refusal apart from a
    // network failure.
    EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), Recorder::Event::Data), 1);
    EXPECT_NE(recorder->events.back(), Recorder::Event::Complete);
}

TEST_F(WebRequestTest, HeaderWithLineBreakIsRefused) {
    server.AddFile("/f", "x");
    auto request = WebRequest::Get(server.url("/f"));
    request->SetRequestHeader("X-Good", "1");
    // Sent as it stands, the line break would end this header and start a second one, X-Forged.
    // The whole header is left out, and the request still goes ahead with the others.
    request->SetRequestHeader("X-Bad", "1\r\nX-Forged: yes");
    request->SetRequestHeader("X-Good", "2");  // replaces, not duplicates
    request->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(request));
    auto seen = server.lastRequest("/f");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->headers.count("X-Good"), 1u);
    EXPECT_EQ(seen->header("X-Good"), "2");
    EXPECT_EQ(seen->header("X-Bad"), "");
    EXPECT_EQ(seen->header("X-Forged"), "");
}

TEST_F(WebRequestTest, ManyRequestsAtOnceAllComplete) {
    // The main panel starts a small check every frame; each must finish on its own. The frames are
    // a few milliseconds apart, as frames are: sixty connections in the same instant overflow the
    // test server's listen queue (5), and the ones dropped wait out TCP's retransmission back-off.
    server.AddFile("/protocol/tos.txt", "terms");
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int frame = 0; frame < 60; ++frame) {
        auto request = WebRequest::Get(server.url("/protocol/tos.txt"));
        request->SendWebRequest();
        requests.push_back(request);
        // Pumping between starts lets earlier requests advance while later ones are still being
        // created, as in a running game.
        WebRequestSystem::Pump();
        std::this_thread::sleep_for(2ms);
    }
    for (auto& request : requests) {
        // A pump serves every active request, not just the one waited for, so by the time the loop
        // reaches the later ones they may already be done.
        ASSERT_TRUE(pumpUntilDone(request));
        EXPECT_EQ(request->result(), WebRequest::Result::Success);
        EXPECT_EQ(request->text(), "terms");
    }
}

TEST_F(WebRequestTest, ShutdownAbortsWhatIsInFlight) {
    server.AddFile("/slow", pattern(100000));
    // The server holds back its headers for 5 s, so the request cannot have finished by itself
    // when the shutdown comes.
    server.SetFault("/slow", stallFault(5s));
    auto request = WebRequest::Get(server.url("/slow"));
    request->SendWebRequest();
    WebRequestSystem::Pump();
    WebRequestSystem::Shutdown();
    // Shutdown itself must finish the request. No pump follows that could do it, and code waiting
    // on isDone would otherwise wait for ever.
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "Request aborted");

    // And the system starts again for the next request.
    server.AddFile("/after", "ok");
    auto next = WebRequest::Get(server.url("/after"));
    next->SendWebRequest();
    ASSERT_TRUE(pumpUntilDone(next));
    EXPECT_EQ(next->text(), "ok");
}

}  // namespace

// A routine awaits a request directly; the frame loop pumps it without the test's help.
class Fetcher : public engine::MonoBehaviour {
public:
    std::string url;
    std::string body;
    bool finished = false;
    engine::Routine Fetch() {
        auto request = engine::WebRequest::Get(url);
        // The routine is suspended here until the request is done. The local pointer lives in the
        // coroutine's frame, so the request keeps an owner throughout and is not dropped as
        // abandoned.
        co_await request->SendWebRequest();
        body = request->text();
        // Set last, so whoever sees finished as true can already read the body.
        finished = true;
    }
};

TEST_F(WebRequestTest, ARoutineAwaitsTheRequestWhileFramesPumpIt) {
    server.AddFile("/version.json", "{\"v\":1}");
    // Starts from an empty engine, so objects left by earlier tests do not run in these frames.
    engine::Engine::Instance().Reset();
    auto* f = engine::GameObject::Create("F")->AddComponent<Fetcher>();
    f->url = server.url("/version.json");
    f->StartCoroutine(f->Fetch());
    // Nothing here calls Pump, so the routine can finish only if Step does the pumping. The loop
    // stops after 600 frames, and the short sleep gives the server real time to answer.
    for (int i = 0; i < 600 && !f->finished; ++i) {
        engine::Engine::Instance().Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f->finished);
    EXPECT_EQ(f->body, "{\"v\":1}");
    // Comes after the checks because f belongs to the engine and must not be used once the engine
    // has been reset.
    engine::Engine::Instance().Reset();
}
