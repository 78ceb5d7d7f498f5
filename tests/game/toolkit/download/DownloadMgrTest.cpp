/*
 * Drives download jobs and their manager against local HTTP servers that can cut, stall, drip or
 * misreport a transfer, then checks the files left on disk, the requests sent and the callbacks
 * made. Jobs are first run directly, where a call of Run blocks and counts as one attempt, then
 * through the blocking DownloadSync, and last through the queue, where workers transfer and
 * callbacks arrive while the main thread steps Update. Received bytes wait in a ".temp" file
 * beside the final path, which is how one attempt continues another. The manager is a single
 * shared instance, so it is shut down after each test.
 */
#include "game/toolkit/download/DownloadMgr.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/core/Application.h"
#include "game/toolkit/download/DownloadFileMac.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using game::DownloadFileMac;
using game::DownloadMacState;
using game::DownloadMgr;
using game::DownloadUnit;
using testing_support::ScriptedHttpServer;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using toolkit_test::Exists;
using toolkit_test::LogCapture;
using toolkit_test::Pattern;
using toolkit_test::ReadFile;
using toolkit_test::WriteFile;
using namespace std::chrono_literals;

// Gives the digest as lower-case hex, the form the job's exact comparison expects.
std::string md5Of(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two digits and the terminator. The %02x below keeps a leading zero, so the byte 10 becomes
    // "0a" and the text stays 32 characters long.
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Gives each test its own folder, server and log capture, with helpers to build units, to look up
// requests and to step the manager.
class DownloadMgrTest : public ::testing::Test {
protected:
    void TearDown() override {
        server.Stop();
        // The manager outlives the fixture, so it is stopped while the server, the folder and
        // whatever else its workers may touch still exist.
        DownloadMgr::Instance().Shutdown();
        // Reachability is process-wide. Restoring it here keeps the offline test from affecting
        // later ones even if it fails halfway.
        engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }

    // The path must begin with a slash: "/a.bin" gives the name "a.bin" and a save path ending in
    // "SaveData/a.bin". A size of 0 makes the job ask the server for the length, and an empty md5
    // means no digest is checked.
    std::shared_ptr<DownloadUnit> unit(const std::string& path, int32_t size = 0, std::string md5 = {}) {
        auto u = std::make_shared<DownloadUnit>();
        u->name = path.substr(1);
        u->downUrl = server.url(path);
        u->savePath = dir.file("SaveData" + path);
        u->size = size;
        u->md5 = std::move(md5);
        return u;
    }

    // Requests the server saw for `path`.
    std::vector<TestHttpServer::Request> seen(const std::string& path) const {
        std::vector<TestHttpServer::Request> out;
        // Keeps the order of the server's list, so tests can take [1] as the second request and
        // back() as the latest.
        for (auto& r : server.requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

    // Frames of the manager's per-frame step until `done`.
    bool stepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        // Update runs on the calling thread, so callbacks are delivered inside this wait. A false
        // result means the limit passed first.
        return toolkit_test::RunUntil(done, limit, false, [] { DownloadMgr::Instance().Update(); });
    }

    TempDir dir;
    TestHttpServer server;
    LogCapture log;
};

// --- one job ----------------------------------------------------------------------------------------

TEST_F(DownloadMgrTest, AJobAsksForTheLengthFetchesTheFileAndLeavesNoPartialFile) {
    const std::string content = Pattern(100000);
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin");
    DownloadFileMac job(u);
    job.Run();

    EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
    EXPECT_EQ(u->size, 100000);  // the answer is stored in the unit
    EXPECT_EQ(job.curSize(), 100000);
    EXPECT_EQ(job.allSize(), 100000);
    EXPECT_EQ(job.tryCount(), 1);
    EXPECT_EQ(ReadFile(u->savePath), content);
    EXPECT_FALSE(Exists(u->savePath + ".temp"));
    auto requests = seen("/a.bin");
    ASSERT_EQ(requests.size(), 2u);  // the length, then the file
    // There was no partial file, so the whole file is asked for.
    EXPECT_EQ(requests[1].header("Range"), "");
}

TEST_F(DownloadMgrTest, FinishedFilesNeedNoRequest) {
    server.AddFile("/a.bin", Pattern(5000));
    // A final file counts as done; a partial file as long as the unit's size is moved into place.
    auto finalUnit = unit("/a.bin", 5000);
    // These 12 bytes do not match the unit's size of 5000. The job completes all the same: for a
    // final file its presence is enough.
    WriteFile(finalUnit->savePath, "already here");
    DownloadFileMac finalJob(finalUnit);
    finalJob.Run();
    EXPECT_EQ(finalJob.state(), DownloadMacState::Complete);
    EXPECT_EQ(ReadFile(finalUnit->savePath), "already here");

    auto partialUnit = unit("/a.bin", 5000);
    partialUnit->savePath = dir.file("other/a.bin");
    // A different seed from the server's content, so equality below proves that the bytes came
    // from the partial file.
    const std::string whole = Pattern(5000, 9);
    WriteFile(partialUnit->savePath + ".temp", whole);
    DownloadFileMac partialJob(partialUnit);
    partialJob.Run();
    EXPECT_EQ(partialJob.state(), DownloadMacState::Complete);
    EXPECT_EQ(partialJob.curSize(), 5000);
    EXPECT_EQ(ReadFile(partialUnit->savePath), whole);
    EXPECT_FALSE(Exists(partialUnit->savePath + ".temp"));

    EXPECT_TRUE(seen("/a.bin").empty());
}

TEST_F(DownloadMgrTest, ACutTransferKeepsItsBytesAndTheNextAttemptAsksForTheRest) {
    const std::string content = Pattern(50000);
    server.AddFile("/a.bin", content);
    TestHttpServer::Fault cut;
    // The connection ends after 1000 body bytes of 50000.
    cut.cutAfter = 1000;
    server.SetFault("/a.bin", cut);
    auto u = unit("/a.bin", 50000);

    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);
    // rfind with position 0 tests for a prefix; the rest of the message may vary.
    EXPECT_EQ(job.error().rfind("Download Error ", 0), 0u) << job.error();
    EXPECT_TRUE(log.Has("下载出错：", true)) << log.Dump();
    EXPECT_EQ(ReadFile(u->savePath + ".temp"), content.substr(0, 1000));
    EXPECT_FALSE(Exists(u->savePath));

    server.ClearFault("/a.bin");
    // An Error state is not final: the same job can be run again and picks up from the partial
    // file, here at byte 1000.
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
    EXPECT_EQ(job.tryCount(), 2);
    EXPECT_EQ(seen("/a.bin").back().header("Range"), "bytes=1000-");
    EXPECT_EQ(ReadFile(u->savePath), content);
}

TEST_F(DownloadMgrTest, AServerThatIgnoresTheRangeStillGivesAnIdenticalFile) {
    const std::string content = Pattern(40000);
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin", 40000);
    // Appending the full answer to these 12345 bytes would give 52345, so the job has to notice
    // that its range was ignored and start the file over.
    WriteFile(u->savePath + ".temp", content.substr(0, 12345));
    TestHttpServer::Fault ignore;
    ignore.ignoreRange = true;
    server.SetFault("/a.bin", ignore);

    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
    EXPECT_EQ(seen("/a.bin").back().header("Range"), "bytes=12345-");
    EXPECT_EQ(ReadFile(u->savePath), content);
}

TEST_F(DownloadMgrTest, ACleanButShortResponseIsAFailureNotACompleteFile) {
    // The unit expects more than the server has: the body ends cleanly at 3000 of 5000 bytes.
    const std::string content = Pattern(3000);
    {
        // Without a length announced, the partial file keeps what came.
        ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) {
            return ScriptedHttpServer::Answer("200 OK", {}, content, false);
        });
        auto u = unit("/a.bin", 5000);
        u->downUrl = scripted.url("/a.bin");
        DownloadFileMac job(u);
        job.Run();
        EXPECT_EQ(job.state(), DownloadMacState::Error);
        // A clean end of the body proves nothing by itself; the count of received bytes is
        // compared with the unit's size.
        EXPECT_NE(job.error().find("3000 of 5000"), std::string::npos) << job.error();
        EXPECT_FALSE(Exists(u->savePath));
        EXPECT_EQ(ReadFile(u->savePath + ".temp"), content);
    }
    // An announced length that is not the unit's is another file: nothing of it is written.
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin", 5000);
    u->savePath = dir.file("announced/a.bin");
    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);
    EXPECT_NE(job.error().find("3000 bytes, not 5000"), std::string::npos) << job.error();
    EXPECT_FALSE(Exists(u->savePath));
    // With nothing written, a later attempt cannot continue from bytes of the wrong file.
    EXPECT_FALSE(Exists(u->savePath + ".temp"));
}

// Covers both phases: without a size the job already fails on the length request, with one it
// fails on the file itself. The error prefix tells which phase it was.
TEST_F(DownloadMgrTest, ErrorStatusesFailTheJobAndWriteNothing) {
    struct Case {
        int status;
        bool sizeKnown;
        const char* errorPrefix;
    };
    const Case cases[] = {
        {404, false, "Request File Length Error "},
        {500, false, "Request File Length Error "},
        {404, true, "Download Error "},
        {500, true, "Download Error "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << (c.sizeKnown ? " with size" : " without size"));
        // Each case has a path of its own, such as "/e404s", so faults and files of one case do
        // not reach another.
        const std::string path = "/e" + std::to_string(c.status) + (c.sizeKnown ? "s" : "");
        server.AddFile(path, Pattern(2000));
        TestHttpServer::Fault fault;
        fault.status = c.status;
        server.SetFault(path, fault);
        auto u = unit(path, c.sizeKnown ? 2000 : 0);
        // A partial file from earlier, which an error body must neither extend nor replace.
        WriteFile(u->savePath + ".temp", "abc");
        DownloadFileMac job(u);
        job.Run();
        EXPECT_EQ(job.state(), DownloadMacState::Error);
        EXPECT_EQ(job.error().rfind(c.errorPrefix, 0), 0u) << job.error();
        EXPECT_NE(job.error().find(std::to_string(c.status)), std::string::npos) << job.error();
        EXPECT_EQ(ReadFile(u->savePath + ".temp"), "abc");  // an error body is never written
        EXPECT_FALSE(Exists(u->savePath));
    }
}

TEST_F(DownloadMgrTest, ALengthOfZeroStopsTheJobInItsSizePhase) {
    server.AddFile("/empty.bin", "");
    auto u = unit("/empty.bin");
    DownloadFileMac job(u);
    job.Run();
    // In a unit, 0 stands for a size not known, so an answer of 0 gives the job nothing to go on
    // with. It stops neither complete nor failed, and with no error text.
    EXPECT_EQ(job.state(), DownloadMacState::ResetSize);
    EXPECT_EQ(job.error(), "");
    EXPECT_EQ(u->size, 0);
    EXPECT_EQ(seen("/empty.bin").size(), 1u);  // asked for the length only
    EXPECT_FALSE(Exists(u->savePath));
    // The blocking call returns true only for a completed file, so this unfinished state counts as
    // false.
    EXPECT_FALSE(DownloadMgr::Instance().DownloadSync(u));
}

TEST_F(DownloadMgrTest, AWrongDigestDownloadsTwiceAndDeletesTheFile) {
    const std::string content = Pattern(30000);
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin", 30000, std::string(32, '0'));
    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);
    EXPECT_EQ(job.error(), "Check MD5 Error ");
    EXPECT_EQ(log.Count("文件MD5校验出错：a.bin", true), 2) << log.Dump();
    // The size is known, so both requests are for the file: one Run fetches it a second time after
    // the first mismatch and then gives up.
    EXPECT_EQ(seen("/a.bin").size(), 2u);
    EXPECT_FALSE(Exists(u->savePath));
    // Neither file is left, so the next Run starts from the first byte and not from content that
    // already failed.
    EXPECT_FALSE(Exists(u->savePath + ".temp"));

    // Digests compare exactly: the right one in upper case is still wrong.
    std::string upper = md5Of(content);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    u->md5 = upper;
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);

    // The job reads the digest from the shared unit on each Run, so correcting the unit is enough
    // for the same job to succeed.
    u->md5 = md5Of(content);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Complete);
    EXPECT_EQ(ReadFile(u->savePath), content);
}

// The server falls silent once before its headers and once in the middle of the body. Both must
// end in a time-out that keeps what had arrived.
TEST_F(DownloadMgrTest, AStalledServerTimesOutAndTheNextAttemptResumes) {
    const std::string content = Pattern(20000);
    server.AddFile("/a.bin", content);
    struct Case {
        const char* name;
        TestHttpServer::Fault fault;
        // Bytes expected in the partial file after the time-out: none if no headers came, 4000 if
        // the body stalled there.
        size_t kept;
    };
    TestHttpServer::Fault headers;
    headers.stallBeforeHeaders = 7s;
    TestHttpServer::Fault body;
    body.stallAfterBytes = 4000;
    body.stallBody = 7s;
    const Case cases[] = {{"no answer", headers, 0}, {"no data", body, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto u = unit("/a.bin", 20000);
        u->savePath = dir.file(std::string(c.name) + "/a.bin");
        server.SetFault("/a.bin", c.fault);
        DownloadFileMac job(u);
        auto start = std::chrono::steady_clock::now();
        job.Run();
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(job.state(), DownloadMacState::Error);
        EXPECT_NE(job.error().find("time-out"), std::string::npos) << job.error();
        EXPECT_GE(took, 4900ms);
        // The server stalls for 7 s, so an end before 6.9 s shows that the job gave up by itself
        // and was not released by the server going on.
        EXPECT_LT(took, 6900ms);
        EXPECT_EQ(ReadFile(u->savePath + ".temp"), content.substr(0, c.kept));

        server.ClearFault("/a.bin");
        // The same job goes on after its time-out, so stalling does not use it up.
        job.Run();
        EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
        EXPECT_EQ(ReadFile(u->savePath), content);
    }
}

TEST_F(DownloadMgrTest, ASlowDripWithinTheTimeOutCompletes) {
    const std::string content = Pattern(24000);
    server.AddFile("/a.bin", content);
    TestHttpServer::Fault drip;
    drip.dripBytes = 2000;
    // 24000 bytes in pieces of 2000 make twelve pieces, roughly 0.36 s in all. The pauses between
    // them must not count as a stall.
    drip.dripEvery = 30ms;
    server.SetFault("/a.bin", drip);
    auto u = unit("/a.bin", 24000);
    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
    EXPECT_EQ(ReadFile(u->savePath), content);
}

// --- only the server's current file counts ----------------------------------------------------

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code argument, a folder that cannot be opened gives an empty list and no
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DownloadMgrTest, AnswersOtherThan200Or206AreFailuresInBothPhases) {
    const std::string page = "<html><body>Moved somewhere</body></html>";
    for (const char* status : {"302 Found", "301 Moved Permanently", "202 Accepted"}) {
        for (bool sizeKnown : {false, true}) {
            SCOPED_TRACE(testing::Message() << status << (sizeKnown ? " with size" : " without size"));
            ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) {
                return ScriptedHttpServer::Answer(status, {{"Content-Type", "text/html"}}, page);
            });
            // The size is set to the page's own length, so a check of the length would accept the
            // page. Only the status can refuse it.
            auto u = unit("/a.bin", sizeKnown ? static_cast<int32_t>(page.size()) : 0);
            u->downUrl = scripted.url("/a.bin");
            u->savePath = dir.file(std::string(status).substr(0, 3) + (sizeKnown ? "s" : "") + "/a.bin");
            DownloadFileMac job(u);
            job.Run();
            EXPECT_EQ(job.state(), DownloadMacState::Error);
            // The first three characters of the status line are its code, which the error must
            // mention.
            EXPECT_NE(job.error().find(std::string(status).substr(0, 3)), std::string::npos) << job.error();
            EXPECT_FALSE(Exists(u->savePath));
            EXPECT_FALSE(Exists(u->savePath + ".temp"));  // nothing was written, so no partial either
        }
    }
}

// Each answer here would damage the file if it were simply appended to the first 1,000,000 bytes,
// so the job must refuse it and leave the partial file as it was.
TEST_F(DownloadMgrTest, APartialAnswerMustContinueThePartialFileOfTheSameLength) {
    const std::string content = Pattern(3'000'000);
    const std::string kept = content.substr(0, 1'000'000);
    struct Case {
        const char* name;
        ScriptedHttpServer::Reply reply;
    };
    // In turn: a range that starts at 0 and not at 1,000,000; no statement of where the bytes
    // belong; the right range of a file of 4,000,000 bytes; and a whole file of 3,001,000 bytes
    // where the unit expects 3,000,000.
    const Case cases[] = {
        {"starts at zero",
         ScriptedHttpServer::Answer("206 Partial Content", {{"Content-Range", "bytes 0-2999999/3000000"}}, content)},
        {"no Content-Range", ScriptedHttpServer::Answer("206 Partial Content", {}, content.substr(1'000'000))},
        {"other total",
         ScriptedHttpServer::Answer("206 Partial Content", {{"Content-Range", "bytes 1000000-2999999/4000000"}},
                                    content.substr(1'000'000))},
        {"whole file longer", ScriptedHttpServer::Answer("200 OK", {}, content + Pattern(1000, 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every request gets the same reply, whatever it asks for, so trying again inside the job
        // would not help it.
        ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) { return c.reply; });
        auto u = unit("/a.bin", 3'000'000);
        u->downUrl = scripted.url("/a.bin");
        u->savePath = dir.file(std::string(c.name) + "/a.bin");
        WriteFile(u->savePath + ".temp", kept);
        DownloadFileMac job(u);
        job.Run();
        EXPECT_EQ(job.state(), DownloadMacState::Error);
        ASSERT_FALSE(scripted.requests().empty());
        // The job asked correctly for the rest, so the failure comes from the answer and not from
        // the request.
        EXPECT_EQ(scripted.requests()[0].header("Range"), "bytes=1000000-");
        EXPECT_FALSE(Exists(u->savePath));
        // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of content.
        EXPECT_TRUE(ReadFile(u->savePath + ".temp") == kept);
    }
}

TEST_F(DownloadMgrTest, AFileThatChangedBetweenAttemptsIsFetchedAgainWhole) {
    const std::string v1 = Pattern(50000, 1);
    // Same length as v1, so sizes cannot tell the two apart: 20000 old bytes and 30000 new ones
    // would add up to a file of the right length with mixed content.
    const std::string v2 = Pattern(50000, 2);
    struct Case {
        const char* name;
        std::string oldValidator;
        std::string newValidator;
        bool isEtag;
        bool ignoreIfRange;
    };
    const Case cases[] = {
        {"etag", "\"v1\"", "\"v2\"", true, false},
        {"last modified", "Tue, 01 Dec 2026 10:00:00 GMT", "Wed, 02 Dec 2026 10:00:00 GMT", false, false},
        {"server ignores If-Range", "\"v1\"", "\"v2\"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("/") + (c.isEtag ? "e" : "m") + (c.ignoreIfRange ? "i" : "");
        server.AddFile(path, v1);
        TestHttpServer::Fault first;
        // Leaves 20000 bytes of v1 on disk, together with the validator that the first answer
        // carried.
        first.cutAfter = 20000;
        (c.isEtag ? first.etag : first.lastModified) = c.oldValidator;
        server.SetFault(path, first);
        auto u = unit(path, 50000);
        u->savePath = dir.file("changed" + path + "/a.bin");
        DownloadFileMac job(u);
        job.Run();
        ASSERT_EQ(job.state(), DownloadMacState::Error);
        ASSERT_EQ(ReadFile(u->savePath + ".temp"), v1.substr(0, 20000));

        server.AddFile(path, v2);
        TestHttpServer::Fault changed;
        (c.isEtag ? changed.etag : changed.lastModified) = c.newValidator;
        // A server that ignores If-Range does not fall back to the whole file by itself. The new
        // validator in its answer is then what shows the job that the file has changed.
        changed.ignoreIfRange = c.ignoreIfRange;
        server.SetFault(path, changed);
        job.Run();
        EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
        // The size is known, so the first Run made one request and [1] is the opening request of
        // the second Run. It must carry the validator of the bytes already held.
        EXPECT_EQ(seen(path)[1].header("If-Range"), c.oldValidator);
        EXPECT_TRUE(ReadFile(u->savePath) == v2);
        // Nothing of the attempts is left beside the file.
        EXPECT_EQ(folderEntries(std::filesystem::path(u->savePath).parent_path()),
                  (std::vector<std::string>{std::filesystem::path(u->savePath).filename()}));
    }
}

TEST_F(DownloadMgrTest, APartialFileLongerThanTheFileIsNeverTakenAsComplete) {
    const std::string content = Pattern(5000);
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin", 5000);
    // 6000 bytes for a file of 5000: treating "at least as long" as finished would move wrong
    // content into place.
    WriteFile(u->savePath + ".temp", Pattern(6000, 9));
    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
    EXPECT_EQ(ReadFile(u->savePath), content);
    ASSERT_FALSE(seen("/a.bin").empty());
    // No range was asked for, so the oversized partial file was given up and the file fetched from
    // its first byte.
    EXPECT_EQ(seen("/a.bin").back().header("Range"), "");
}

TEST_F(DownloadMgrTest, A416ForAShorterFileDropsThePartialFile) {
    // The unit's size is out of date: the server's file shrank below what the partial file holds.
    const std::string content = Pattern(3000);
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin", 5000);
    // The job takes this for 4000 of 5000 bytes and asks for the rest from 4000, which lies past
    // the end of the server's 3000 bytes.
    WriteFile(u->savePath + ".temp", Pattern(4000, 4));
    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);
    // The message carries the server's real length, which shows that the unit's size is what is
    // out of date.
    EXPECT_NE(job.error().find("3000"), std::string::npos) << job.error();
    EXPECT_FALSE(Exists(u->savePath + ".temp"));
    EXPECT_FALSE(Exists(u->savePath));

    // With the size corrected and the partial file gone, the same job fetches the file from the
    // start.
    u->size = 3000;
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Complete) << job.error();
    EXPECT_EQ(ReadFile(u->savePath), content);
}

TEST_F(DownloadMgrTest, AWholeFileAnswerToAResumeKeepsThePartialFileUntilItsBytesArrive) {
    const std::string content = Pattern(40000);
    server.AddFile("/a.bin", content);
    auto u = unit("/a.bin", 40000);
    WriteFile(u->savePath + ".temp", content.substr(0, 12345));
    TestHttpServer::Fault cutAtOnce;
    cutAtOnce.ignoreRange = true;
    // The server answers with the whole file but closes before the first body byte. Emptying the
    // partial file on the headers alone would lose 12345 good bytes for nothing.
    cutAtOnce.cutAfter = 0;
    server.SetFault("/a.bin", cutAtOnce);
    DownloadFileMac job(u);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);
    EXPECT_EQ(ReadFile(u->savePath + ".temp"), content.substr(0, 12345));

    TestHttpServer::Fault cutLater = cutAtOnce;
    cutLater.cutAfter = 5000;
    server.SetFault("/a.bin", cutLater);
    job.Run();
    EXPECT_EQ(job.state(), DownloadMacState::Error);
    // 5000 bytes and not 12345: the old file is cut back when new bytes arrive, not overwritten in
    // place with its old tail left standing.
    EXPECT_EQ(ReadFile(u->savePath + ".temp"), content.substr(0, 5000));  // the new bytes replaced the old
}

// --- blocking mode --------------------------------------------------------------------------------

TEST_F(DownloadMgrTest, DownloadSyncTriesThreeTimesAndCallsNoCallback) {
    int callbacks = 0;
    // Counts all three kinds of callback, so the final check for 0 covers the failing units as
    // well as the successful one.
    auto wire = [&](DownloadUnit& u) {
        u.errorFun = [&](DownloadUnit&, const std::string&) { ++callbacks; };
        u.progressFun = [&](DownloadUnit&, int32_t, int32_t) { ++callbacks; };
        u.completeFun = [&](DownloadUnit&) { ++callbacks; };
    };
    server.AddFile("/broken", "x");
    TestHttpServer::Fault fault;
    fault.status = 500;
    server.SetFault("/broken", fault);
    auto broken = unit("/broken");
    wire(*broken);
    EXPECT_FALSE(DownloadMgr::Instance().DownloadSync(broken));
    // Each of the three attempts ends at its length request, so attempts and requests are equal in
    // number.
    EXPECT_EQ(seen("/broken").size(), 3u);

    // No network at all: a port where nothing listens.
    auto offline = unit("/a.bin");
    offline->downUrl = "http://127.0.0.1:1/a.bin";
    wire(*offline);
    EXPECT_FALSE(DownloadMgr::Instance().DownloadSync(offline));

    const std::string content = Pattern(7000);
    server.AddFile("/a.bin", content);
    // The size is left out and the digest given, so the blocking call goes through the length
    // request, the transfer and the check.
    auto good = unit("/a.bin", 0, md5Of(content));
    wire(*good);
    EXPECT_TRUE(DownloadMgr::Instance().DownloadSync(good));
    EXPECT_EQ(ReadFile(good->savePath), content);

    // A null unit is refused with false.
    EXPECT_FALSE(DownloadMgr::Instance().DownloadSync(nullptr));
    EXPECT_EQ(callbacks, 0);
}

TEST_F(DownloadMgrTest, TempLengthAndExistenceQueries) {
    const std::string path = dir.file("q/file");
    // A missing partial file counts as length 0, not as an error.
    EXPECT_EQ(DownloadMgr::checkTempLength(path), 0);
    EXPECT_FALSE(DownloadMgr::checkFileExists(path));
    WriteFile(path + ".temp", Pattern(321));
    // The query takes the final path and adds the suffix itself.
    EXPECT_EQ(DownloadMgr::checkTempLength(path), 321);
    // A partial file alone does not make the file exist.
    EXPECT_FALSE(DownloadMgr::checkFileExists(path));
    WriteFile(path, "x");
    EXPECT_TRUE(DownloadMgr::checkFileExists(path));
}

// --- queued mode ----------------------------------------------------------------------------------

TEST_F(DownloadMgrTest, DownloadAsyncWithTwentyWorkersCompletesEveryUnitOnce) {
    constexpr int kUnits = 60;
    std::vector<std::string> contents;
    std::vector<std::shared_ptr<DownloadUnit>> units;
    // Plain ints are enough because callbacks are expected on the main thread only; offThread
    // counts those that are not.
    std::vector<int> completions(kUnits, 0);
    std::vector<int> finalProgress(kUnits, 0);
    std::vector<int> badProgress(kUnits, 0);
    std::thread::id mainThread = std::this_thread::get_id();
    int offThread = 0;
    for (int i = 0; i < kUnits; ++i) {
        std::string path = "/u" + std::to_string(i);
        // Lengths run from 20000 to 78823 and each unit has its own seed, so content saved under
        // another unit's path would show.
        contents.push_back(Pattern(20000 + static_cast<size_t>(i) * 997, static_cast<uint32_t>(i + 1)));
        server.AddFile(path, contents.back());
        // Half know their size, half ask the server; every third has its digest checked.
        auto u = unit(path, i % 2 == 0 ? static_cast<int32_t>(contents.back().size()) : 0,
                      i % 3 == 0 ? md5Of(contents.back()) : std::string());
        u->completeFun = [&, i](DownloadUnit&) {
            ++completions[static_cast<size_t>(i)];
            if (std::this_thread::get_id() != mainThread) ++offThread;
        };
        u->progressFun = [&, i](DownloadUnit& unit, int32_t cur, int32_t all) {
            // Counts reports that give the full, correct total. Each unit needs at least one,
            // including those that had to ask for their size.
            if (cur == all && all == static_cast<int32_t>(contents[static_cast<size_t>(i)].size()))
                ++finalProgress[static_cast<size_t>(i)];
            // Progress may not pass the total, nor be reported before a total is known.
            if (cur > all || all <= 0) ++badProgress[static_cast<size_t>(i)];
            if (std::this_thread::get_id() != mainThread) ++offThread;
        };
        u->errorFun = [&](DownloadUnit&, const std::string&) { ADD_FAILURE() << "unexpected error"; };
        units.push_back(u);
    }
    for (auto& u : units) DownloadMgr::Instance().DownloadAsync(u);
    size_t mostWorkers = DownloadMgr::Instance().workerCount();
    // Queuing sixty units starts workers up to the cap of twenty; the other forty units wait their
    // turn.
    EXPECT_EQ(mostWorkers, 20u);

    bool done = stepUntil([&] {
        // Sampled after each step, so a worker started beyond the cap while the queue drains would
        // be noticed.
        mostWorkers = std::max(mostWorkers, DownloadMgr::Instance().workerCount());
        return std::all_of(completions.begin(), completions.end(), [](int n) { return n > 0; });
    });
    ASSERT_TRUE(done) << log.Dump();
    // Further steps after the last completion give a repeated report the chance to show up.
    for (int i = 0; i < 10; ++i) DownloadMgr::Instance().Update();

    EXPECT_LE(mostWorkers, 20u);
    EXPECT_EQ(offThread, 0);
    for (int i = 0; i < kUnits; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(completions[static_cast<size_t>(i)], 1);
        EXPECT_GE(finalProgress[static_cast<size_t>(i)], 1);
        EXPECT_EQ(badProgress[static_cast<size_t>(i)], 0);
        EXPECT_TRUE(units[static_cast<size_t>(i)]->isDelete);  // reported once, then counts as deleted
        EXPECT_EQ(ReadFile(units[static_cast<size_t>(i)]->savePath), contents[static_cast<size_t>(i)]);
    }
    // Idle workers end by themselves once the queue is empty.
    EXPECT_TRUE(stepUntil([] { return DownloadMgr::Instance().workerCount() == 0; }));
}

TEST_F(DownloadMgrTest, AFailingJobIsReportedAfterItsThirdTenthAndHundredthAttemptOnly) {
    server.AddFile("/gone", "x");
    TestHttpServer::Fault fault;
    fault.status = 404;
    server.SetFault("/gone", fault);
    auto u = unit("/gone");
    std::vector<size_t> attemptsAtReport;
    std::vector<std::string> messages;
    u->errorFun = [&](DownloadUnit&, const std::string& message) {
        // Without a size each attempt stops at its length request, so the number of requests is
        // the number of attempts.
        attemptsAtReport.push_back(seen("/gone").size());
        messages.push_back(message);
    };
    DownloadMgr::Instance().DownloadAsync(u);
    // Waits a little past the hundredth attempt so that the third report has been raised. The job
    // would go on retrying by itself, which is why it is deleted next.
    ASSERT_TRUE(stepUntil([&] { return seen("/gone").size() >= 103; }, 60s)) << seen("/gone").size();
    DownloadMgr::Instance().DeleteDownload(u);
    for (int i = 0; i < 5; ++i) DownloadMgr::Instance().Update();

    // A worker goes on retrying while its report waits for the main thread's step, so the server may
    // have seen a few more attempts by the time a report arrives: the attempt each report is about is
    // pinned on the job below, here only that there are three, late enough and in order.
    ASSERT_EQ(attemptsAtReport.size(), 3u);
    EXPECT_GE(attemptsAtReport[0], 3u);
    // The upper bounds show that each report came before the next threshold, so the three did not
    // simply arrive together at the end.
    EXPECT_LT(attemptsAtReport[0], 10u);
    EXPECT_GE(attemptsAtReport[1], 10u);
    EXPECT_LT(attemptsAtReport[1], 100u);
    EXPECT_GE(attemptsAtReport[2], 100u);
    for (const auto& m : messages) EXPECT_EQ(m.rfind("Request File Length Error ", 0), 0u) << m;
}

// Runs the job without the manager, so that no worker can race ahead and the exact attempt behind
// each report can be checked.
TEST_F(DownloadMgrTest, OnlyTheThirdTenthAndHundredthFailedAttemptsAskForAReport) {
    server.AddFile("/gone", "x");
    TestHttpServer::Fault fault;
    fault.status = 404;
    server.SetFault("/gone", fault);
    DownloadFileMac job(unit("/gone"));
    std::vector<int> reported;
    // Goes one past 100 to show that the attempt after the last threshold asks for nothing.
    for (int attempt = 1; attempt <= 101; ++attempt) {
        job.Run();
        ASSERT_EQ(job.state(), DownloadMacState::Error) << attempt;
        if (job.IsNeedErrorCall()) reported.push_back(attempt);
    }
    EXPECT_EQ(reported, (std::vector<int>{3, 10, 100}));
}

TEST_F(DownloadMgrTest, NoWorkerIsStartedWhileTheDeviceIsOffline) {
    server.AddFile("/gone", "x");
    TestHttpServer::Fault fault;
    fault.status = 404;
    server.SetFault("/gone", fault);
    auto u = unit("/gone");
    engine::Application::SetInternetReachability(engine::NetworkReachability::NotReachable);
    DownloadMgr::Instance().DownloadAsync(u);  // queuing itself starts a worker
    // The worker makes its one attempt, fails and ends, where an online worker would have gone on
    // retrying.
    ASSERT_TRUE(stepUntil([&] { return DownloadMgr::Instance().workerCount() == 0; }));
    for (int i = 0; i < 30; ++i) {
        DownloadMgr::Instance().Update();
        std::this_thread::sleep_for(2ms);
    }
    // Thirty steps spread over at least 60 ms brought no further request, so Update starts no
    // worker while offline.
    EXPECT_EQ(seen("/gone").size(), 1u);
    // The failed job is still queued, so it can go on once the device is back.
    EXPECT_EQ(DownloadMgr::Instance().queuedCount(), 1u);

    // A mobile connection is enough to start again, and no new DownloadAsync call is needed.
    engine::Application::SetInternetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(stepUntil([&] { return seen("/gone").size() >= 3; }));
}

TEST_F(DownloadMgrTest, DeletedUnitsGetNoCallbacks) {
    // Twenty slow jobs hold every worker, so a twenty-first waits in the queue.
    TestHttpServer::Fault drip;
    drip.dripBytes = 1000;
    // 8000 bytes at 1000 every 40 ms take about 0.3 s, long enough for the deletions below to
    // happen while the jobs still run.
    drip.dripEvery = 40ms;
    std::vector<std::shared_ptr<DownloadUnit>> slow;
    int slowCompleted = 0;
    for (int i = 0; i < 20; ++i) {
        std::string path = "/slow" + std::to_string(i);
        server.AddFile(path, Pattern(8000, static_cast<uint32_t>(i)));
        server.SetFault(path, drip);
        auto u = unit(path, 8000);
        u->completeFun = [&](DownloadUnit&) { ++slowCompleted; };
        slow.push_back(u);
        DownloadMgr::Instance().DownloadAsync(u);
    }
    server.AddFile("/queued", Pattern(100));
    auto queued = unit("/queued", 100);
    int queuedCalls = 0;
    queued->completeFun = [&](DownloadUnit&) { ++queuedCalls; };
    queued->progressFun = [&](DownloadUnit&, int32_t, int32_t) { ++queuedCalls; };
    DownloadMgr::Instance().DownloadAsync(queued);
    // Deleted while it is still waiting, before a worker could take it.
    DownloadMgr::Instance().DeleteDownload(queued);

    // One of the running jobs is deleted mid-transfer: it finishes its file but reports nothing more.
    auto running = slow[0];
    int runningCallsAfterDelete = 0;
    // Once the server has seen the request the job is certainly running, so this deletion is a
    // different case from the queued one.
    ASSERT_TRUE(stepUntil([&] { return !seen("/slow0").empty(); }));
    DownloadMgr::Instance().DeleteDownload(running);
    // Set only after the deletion, so whatever they count was delivered too late.
    running->completeFun = [&](DownloadUnit&) { ++runningCallsAfterDelete; };
    running->progressFun = [&](DownloadUnit&, int32_t, int32_t) { ++runningCallsAfterDelete; };

    // Nineteen, because the deleted job finishes without reporting. The wait for all workers to
    // end makes sure its file is complete before it is looked for.
    ASSERT_TRUE(stepUntil([&] { return slowCompleted == 19 && DownloadMgr::Instance().workerCount() == 0; }))
        << slowCompleted;
    EXPECT_TRUE(Exists(running->savePath));
    EXPECT_EQ(runningCallsAfterDelete, 0);
    EXPECT_EQ(queuedCalls, 0);
    EXPECT_TRUE(seen("/queued").empty());  // dropped when a worker took it
}

TEST_F(DownloadMgrTest, ClearAllDownloadsCancelsQueuedAndRunningJobs) {
    TestHttpServer::Fault drip;
    drip.dripBytes = 1000;
    drip.dripEvery = 30ms;
    int calls = 0;
    std::vector<std::shared_ptr<DownloadUnit>> units;
    // Five more units than there are workers, so the call below meets running jobs as well as
    // waiting ones.
    for (int i = 0; i < 25; ++i) {
        std::string path = "/c" + std::to_string(i);
        server.AddFile(path, Pattern(4000, static_cast<uint32_t>(i)));
        server.SetFault(path, drip);
        auto u = unit(path, 4000);
        u->completeFun = [&](DownloadUnit&) { ++calls; };
        u->progressFun = [&](DownloadUnit&, int32_t, int32_t) { ++calls; };
        units.push_back(u);
        DownloadMgr::Instance().DownloadAsync(u);
    }
    // No step has run since the units were queued, so no callback can have been delivered yet, and
    // the count must still be exactly 0 at the end.
    DownloadMgr::Instance().ClearAllDownloads();
    // The steps in this wait would deliver anything the running workers had left to report.
    ASSERT_TRUE(stepUntil([] { return DownloadMgr::Instance().workerCount() == 0; }));
    EXPECT_EQ(calls, 0);
    for (auto& u : units) EXPECT_TRUE(u->isDelete);
}

}  // namespace
