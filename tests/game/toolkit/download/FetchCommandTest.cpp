/*
 * Runs RunFetch end to end against loopback HTTP servers and judges each run by its exit code, the
 * text in the progress stream and the files on disk. A download grows in a sibling of the output
 * path with ".temp" appended, and a later run can pick up from it, so most tests look at both
 * paths. TestHttpServer serves a stored file and can be told to misbehave, while
 * ScriptedHttpServer sends a hand-built reply where the exact status or framing matters. Contents
 * come from Pattern, so bytes resumed at a wrong offset fail the comparison.
 */
#include "game/toolkit/download/FetchCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/net/WebRequestSystem.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using game::FetchOptions;
using game::RunFetch;
using testing_support::ScriptedHttpServer;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using toolkit_test::Exists;
using toolkit_test::Pattern;
using toolkit_test::ReadFile;
using toolkit_test::WriteFile;
using namespace std::chrono_literals;

class FetchCommandTest : public ::testing::Test {
protected:
    // GoogleTest calls this before the fixture's members are destroyed, so the web request system
    // shuts down while the server and the folder still exist.
    void TearDown() override { engine::WebRequestSystem::Shutdown(); }

    TempDir dir;
    TestHttpServer server;
    // Has to stay below dir: members are initialised in declaration order, and this initializer
    // calls dir.file().
    std::string out = dir.file("bundles/city");
};

TEST_F(FetchCommandTest, FetchesTheFileAndShowsOneUpdatingLineOnATerminal) {
    const std::string content = Pattern(3'000'000);
    server.AddFile("/city", content);
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, true), 0) << progress.str();
    EXPECT_TRUE(ReadFile(out) == content);
    EXPECT_FALSE(Exists(out + ".temp"));

    const std::string text = progress.str();
    // In terminal mode an update begins with a carriage return, which moves the cursor back to the
    // start of the line, so "\r" must stand directly before the path.
    EXPECT_NE(text.find("\r" + out + ": 100%"), std::string::npos) << text;
    // Everything up to the closing line is one line rewritten in place.
    size_t closing = text.find("Saved " + out + " (3000000 bytes)");
    // Has to be fatal: with npos the iterator computed below would point far outside the text.
    ASSERT_NE(closing, std::string::npos) << text;
    // The one newline allowed before "Saved" is the one that ends the progress line. An update
    // printed on a line of its own would raise the count.
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(closing), '\n'), 1);
}

TEST_F(FetchCommandTest, PlainOutputIsWholeLinesAndResumesFromThePartialFile) {
    const std::string content = Pattern(2'000'000);
    server.AddFile("/city", content);
    // A true prefix of the served file, 500000 of its 2000000 bytes, with no validator stored
    // beside it. The run is still expected to resume.
    WriteFile(out + ".temp", content.substr(0, 500'000));
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 0) << progress.str();
    // Offsets count from zero, so byte 500000 is the first one missing after a 500000-byte prefix.
    // The range is left open at its end.
    EXPECT_EQ(server.lastRequest("/city")->header("Range"), "bytes=500000-");
    EXPECT_TRUE(ReadFile(out) == content);

    const std::string text = progress.str();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find("Resuming " + out + " from byte 500000\n"), std::string::npos) << text;
    EXPECT_NE(text.find(out + ": 100% (2000000 / 2000000 bytes)\n"), std::string::npos) << text;
    // An upper bound rather than an exact count: plain output must not print a line for each piece
    // of data that arrives.
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 13) << text;
}

// The cases share one output path and run in order, so a ".temp" file left by one is the starting
// point of the next. The final run depends on that leftover.
TEST_F(FetchCommandTest, FailuresExitNonZeroWithTheErrorAndKeepThePartialFile) {
    const std::string content = Pattern(400'000);
    server.AddFile("/city", content);

    struct Case {
        const char* name;
        std::string url;
        TestHttpServer::Fault fault;
        const char* expected;
    };
    TestHttpServer::Fault notFound;
    notFound.status = 404;
    TestHttpServer::Fault cut;
    cut.cutAfter = 100'000;
    TestHttpServer::Fault stall;
    // The server goes quiet for 10 s after 50000 bytes, while the run tolerates 1 s of silence, so
    // the time-out fires well before the body could go on.
    stall.stallAfterBytes = 50'000;
    stall.stallBody = 10s;
    // The "refused" case talks to port 1, where the test starts no server, so the fault set for it
    // plays no part.
    const Case cases[] = {
        {"missing", server.url("/city"), notFound, "404"},
        {"refused", "http://127.0.0.1:1/city", {}, "fetch failed"},
        {"cut", server.url("/city"), cut, "fetch failed"},
        {"stall", server.url("/city"), stall, "no data for 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetFault("/city", c.fault);
        std::ostringstream progress;
        FetchOptions options;
        // The "no data for 1 s" text expected in the table repeats this number, so change both
        // together.
        options.stallTimeoutSeconds = 1;
        EXPECT_EQ(RunFetch(c.url, out, progress, false, options), 1);
        EXPECT_NE(progress.str().find(c.expected), std::string::npos) << progress.str();
        EXPECT_FALSE(Exists(out));
    }
    // The cut and the stall left a prefix behind; a last run completes the same file.
    EXPECT_GT(std::filesystem::file_size(out + ".temp"), 0u);
    // The loop ends with the stall still set for this path, and the last run would hit it again.
    server.ClearFault("/city");
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 0) << progress.str();
    EXPECT_TRUE(ReadFile(out) == content);
}

// Each reply carries an HTML body, so a client that stored a body regardless of the status would
// leave a file behind and be noticed.
TEST_F(FetchCommandTest, AnswersThatAreNotTheFileFailWithoutWritingAnything) {
    const std::string page = "<html>moved</html>";
    struct Case {
        const char* name;
        ScriptedHttpServer::Reply reply;
        const char* expected;
    };
    const Case cases[] = {
        {"redirect without a Location", ScriptedHttpServer::Answer("302 Found", {}, page), "302"},
        {"accepted", ScriptedHttpServer::Answer("202 Accepted", {}, page), "202"},
        {"not found", ScriptedHttpServer::Answer("404 Not Found", {}, page), "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler refers to c, which is fine because the server is local to the loop body and
        // is gone before the next case begins.
        ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) { return c.reply; });
        std::ostringstream progress;
        EXPECT_EQ(RunFetch(scripted.url("/city"), out, progress, false), 1) << progress.str();
        EXPECT_NE(progress.str().find(c.expected), std::string::npos) << progress.str();
        // The "bytes kept" note belongs to failures that leave a partial file, and here there is
        // none.
        EXPECT_EQ(progress.str().find("bytes kept"), std::string::npos) << progress.str();
        EXPECT_FALSE(Exists(out));
        EXPECT_FALSE(Exists(out + ".temp"));
    }
    std::ostringstream progress;
    // The same rule where no reply arrives at all: a refused connection must not leave an empty
    // partial file.
    EXPECT_EQ(RunFetch("http://127.0.0.1:1/city", out, progress, false), 1);
    EXPECT_FALSE(Exists(out + ".temp"));
}

// Neither reply announces its size. The chunked body marks its own end, while for the other the
// closing connection is the end, so there a close must count as success and not as a cut.
TEST_F(FetchCommandTest, BodiesWithoutALengthAreTakenWhole) {
    const std::string content = Pattern(300'000);
    struct Case {
        const char* name;
        ScriptedHttpServer::Reply reply;
    };
    const Case cases[] = {
        {"chunked", ScriptedHttpServer::Chunked("200 OK", {}, content, 7000)},
        {"ended by closing", ScriptedHttpServer::Answer("200 OK", {}, content, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases save to the same path. Without this, the second comparison could pass on the
        // first case's file. On the first pass nothing is there, and remove() just returns false.
        std::filesystem::remove(out);
        ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) { return c.reply; });
        std::ostringstream progress;
        EXPECT_EQ(RunFetch(scripted.url("/city"), out, progress, false), 0) << progress.str();
        EXPECT_TRUE(ReadFile(out) == content);
        // No length was announced, so the 300000 has to come from the bytes that arrived.
        EXPECT_NE(progress.str().find("Saved " + out + " (300000 bytes)"), std::string::npos) << progress.str();
    }
}

// Both versions are 1000000 bytes long and differ only in their seed, so the size cannot reveal
// the change. Only the ETag remembered with the partial file can, and mixing the two versions
// would fail the final comparison.
TEST_F(FetchCommandTest, AFileChangedSinceThePartialFileIsFetchedAgainWhole) {
    const std::string v1 = Pattern(1'000'000, 1);
    const std::string v2 = Pattern(1'000'000, 2);
    // A server that honours If-Range sends the new file whole. One that ignores it goes on serving
    // a part of v2, which must not be appended to the 300000 bytes of v1.
    for (bool serverIgnoresIfRange : {false, true}) {
        SCOPED_TRACE(serverIgnoresIfRange ? "If-Range ignored" : "If-Range honoured");
        std::filesystem::remove(out);
        server.AddFile("/city", v1);
        TestHttpServer::Fault first;
        first.cutAfter = 300'000;
        first.etag = "\"v1\"";
        server.SetFault("/city", first);
        std::ostringstream failed;
        // Fatal, because the second half proves nothing unless this run has left a v1 partial file
        // to resume from.
        ASSERT_EQ(RunFetch(server.url("/city"), out, failed, false), 1);
        ASSERT_NE(failed.str().find("300000 bytes kept"), std::string::npos) << failed.str();

        server.AddFile("/city", v2);
        TestHttpServer::Fault changed;
        changed.etag = "\"v2\"";
        changed.ignoreIfRange = serverIgnoresIfRange;
        server.SetFault("/city", changed);
        std::ostringstream progress;
        EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 0) << progress.str();
        // When If-Range is honoured, one request brings the whole file, so the header is on the
        // last one. When it is ignored, the client has to notice the other ETag and ask again,
        // which puts the header on the request before the last.
        EXPECT_EQ(server.requests()[server.requests().size() - (serverIgnoresIfRange ? 2 : 1)].header("If-Range"),
                  "\"v1\"");
        EXPECT_TRUE(ReadFile(out) == v2);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("bundles")),
                                std::filesystem::directory_iterator()),
                  1);  // only the file: neither the partial file nor its validator is left
    }
}

TEST_F(FetchCommandTest, APartialFileLongerThanTheFileIsDroppedAndTheFetchStartsOver) {
    const std::string content = Pattern(300'000);
    server.AddFile("/city", content);
    // 400000 bytes against a 300000-byte file: a resume would ask for data past the end. The other
    // seed makes stale bytes visible if they were kept.
    WriteFile(out + ".temp", Pattern(400'000, 5));
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 0) << progress.str();
    EXPECT_TRUE(ReadFile(out) == content);
    // Starting over still sends a Range header, now from byte 0.
    EXPECT_EQ(server.lastRequest("/city")->header("Range"), "bytes=0-");
}

// Ignoring the range means the whole file is sent from its start, so the partial bytes are due to
// be replaced. The connection ends before the first body byte, and until new data arrives the old
// 250000 bytes must stay.
TEST_F(FetchCommandTest, AWholeFileAnswerThatBreaksOffAtOnceKeepsThePartialFile) {
    const std::string content = Pattern(800'000);
    server.AddFile("/city", content);
    WriteFile(out + ".temp", content.substr(0, 250'000));
    TestHttpServer::Fault fault;
    fault.ignoreRange = true;
    fault.cutAfter = 0;
    server.SetFault("/city", fault);
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(server.url("/city"), out, progress, false), 1);
    EXPECT_NE(progress.str().find("; 250000 bytes kept in " + out + ".temp"), std::string::npos) << progress.str();
    EXPECT_TRUE(ReadFile(out + ".temp") == content.substr(0, 250'000));
}

TEST_F(FetchCommandTest, OnlyWebAddressesAreFetched) {
    const std::string local = dir.file("secret.txt");
    WriteFile(local, "local data");
    // The second element is spelled as std::string because a braced list in a range-for needs one
    // common element type.
    for (const std::string& url : {"file://" + local, std::string("ftp://127.0.0.1:1/city")}) {
        SCOPED_TRACE(url);
        std::ostringstream progress;
        EXPECT_EQ(RunFetch(url, out, progress, false), 1) << progress.str();
        EXPECT_NE(progress.str().find("fetch failed"), std::string::npos) << progress.str();
        EXPECT_FALSE(Exists(out));
        EXPECT_FALSE(Exists(out + ".temp"));
    }
}

TEST_F(FetchCommandTest, FileErrorsAreShownWithTheirCause) {
    const std::string content = Pattern(200'000);
    server.AddFile("/city", content);

    // The output path is a folder: the complete partial file cannot take its place.
    std::filesystem::create_directories(out);
    std::ostringstream blocked;
    EXPECT_EQ(RunFetch(server.url("/city"), out, blocked, false), 1);
    EXPECT_NE(blocked.str().find("cannot replace " + out + ": Is a directory"), std::string::npos) << blocked.str();
    // The download itself is complete and only the last step failed, so all 200000 bytes remain in
    // the partial file.
    EXPECT_NE(blocked.str().find("; 200000 bytes kept in " + out + ".temp"), std::string::npos) << blocked.str();
    std::filesystem::remove(out);
    // create_symlink fails on a path that is already taken, so the partial file from the first
    // half has to go.
    std::filesystem::remove(out + ".temp");

    // A full disk, without privileges: the partial file is a link to /dev/full.
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", out + ".temp");
    std::ostringstream full;
    EXPECT_EQ(RunFetch(server.url("/city"), out, full, false), 1);
    EXPECT_NE(full.str().find("No space left on device"), std::string::npos) << full.str();
    EXPECT_EQ(full.str().find("bytes kept"), std::string::npos) << full.str();
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(out + ".temp"));  // nothing could be written: no partial file is left
    // Cleaning up must remove the link and not follow it to its target.
    EXPECT_TRUE(Exists("/dev/full"));
}

TEST_F(FetchCommandTest, ATrickleBelowTheLowSpeedLimitFailsAndKeepsWhatArrived) {
    // 200 bytes every 100 ms is never silent for the stall time-out, and would take 50 s in all.
    const std::string content = Pattern(100'000);
    ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) {
        ScriptedHttpServer::Reply reply = ScriptedHttpServer::Answer("200 OK", {}, content);
        reply.dripBytes = 200;
        reply.dripEvery = 100ms;
        return reply;
    });
    FetchOptions options;
    options.stallTimeoutSeconds = 5;
    // 200 bytes every 100 ms is 2000 bytes per second, a tenth of this limit. One second below it
    // ends the run, long before the 50 s the body would need.
    options.lowSpeedLimit = 20'000;
    options.lowSpeedTimeSeconds = 1;
    std::ostringstream progress;
    EXPECT_EQ(RunFetch(scripted.url("/city"), out, progress, false, options), 1);
    EXPECT_NE(progress.str().find("too slow"), std::string::npos) << progress.str();
    EXPECT_EQ(progress.str().find("no data for"), std::string::npos) << progress.str();
    EXPECT_FALSE(Exists(out));
    // How much arrives in that time depends on the machine, so the checks ask for a non-empty,
    // incomplete and exact prefix instead of a fixed size.
    const std::string kept = ReadFile(out + ".temp");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), content.size());
    EXPECT_TRUE(kept == content.substr(0, kept.size()));
    // Ties the number in the message to the real size of the file on disk.
    EXPECT_NE(progress.str().find("; " + std::to_string(kept.size()) + " bytes kept"), std::string::npos)
        << progress.str();
}

}  // namespace
