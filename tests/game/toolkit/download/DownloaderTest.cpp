/*
 * Runs Downloader through whole transfers against test HTTP servers and checks three views of
 * each: the callbacks that fired, the files on disk and the state of the request. Bytes gather in
 * the save path plus ".temp", and that file moves to the save path once the download completes.
 * The length of a leftover partial file decides where the next request starts, so many tests plant
 * one or cut a first transfer to make one. A test prepares the server, builds a Downloader, calls
 * Start and then pumps until the request is done. The task map and the web request system are
 * shared by the whole process, so the fixture resets both after each test.
 */
#include "game/toolkit/download/Downloader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/net/WebRequest.h"
#include "game/toolkit/download/DownloadManager.h"
#include "game/toolkit/download/ToolkitTestUtil.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

using engine::WebRequest;
using game::Downloader;
using game::DownloadManager;
using game::ErrorCode;
using testing_support::ScriptedHttpServer;
using testing_support::TempDir;
using testing_support::TestHttpServer;
using toolkit_test::Exists;
using toolkit_test::Pattern;
using toolkit_test::ReadFile;
using toolkit_test::WriteFile;
using namespace std::chrono_literals;

// What one download reported.
struct Report {
    // Fractions of the whole file, counting bytes already on disk, so a resumed download starts
    // above zero.
    std::vector<float> progress;
    // Full file size as reported with each progress call, not the length of the range being
    // fetched.
    std::vector<int64_t> totals;
    int completed = 0;
    std::string completedMessage;
    std::vector<std::pair<ErrorCode, std::string>> errors;
    std::string taskNames;  // every task name a callback received, joined
};

// Member order matters: the initializer of the save path uses the temporary directory, so the
// directory must be declared first.
class DownloaderTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Emptying the map first releases any Downloader left in it while the request system is
        // still up.
        DownloadManager::TaskMap().clear();
        engine::WebRequestSystem::Shutdown();
    }

    // The callbacks hold the report by reference, so it must outlive the Downloader. Tests declare
    // the report first, which makes it the last of the two to be destroyed. An empty savePath
    // selects the fixture's file.
    std::unique_ptr<Downloader> make(const std::string& path, Report& report, const std::string& savePath = {}) {
        return std::make_unique<Downloader>(
            "task", server.url(path), savePath.empty() ? file : savePath,
            [&report](const std::string& message, const std::string& task) {
                ++report.completed;
                report.completedMessage = message;
                report.taskNames += task;
            },
            [&report](float prg, int64_t, int64_t total, const std::string& task) {
                report.progress.push_back(prg);
                report.totals.push_back(total);
                // Progress adds nothing for a named task and "?" for an empty name, so a joined
                // string of exactly "task" proves one completion or error call and no unnamed
                // progress.
                report.taskNames += task.empty() ? "?" : "";
            },
            [&report](ErrorCode code, const std::string& message, const std::string& task) {
                report.errors.emplace_back(code, message);
                report.taskNames += task;
            });
    }

    // Call after Start, which sets the request. The request is copied first because Dispose clears
    // the Downloader's own pointer, and polling must still work then. A true result means only
    // that the request ended, so callers check its result separately.
    static bool finish(Downloader& d, std::chrono::milliseconds limit = 20s) {
        auto request = d.request;
        return toolkit_test::RunUntil([&] { return request->isDone(); }, limit, false);
    }

    TempDir dir;
    TestHttpServer server;
    std::string file = dir.file("SaveData/minuet");
};

TEST_F(DownloaderTest, AFirstDownloadAsksFromByteZeroAndMovesTheFileIntoPlace) {
    const std::string content = Pattern(1'500'000);
    server.AddFile("/minuet", content);
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    ASSERT_TRUE(finish(*d));

    EXPECT_EQ(d->request->result(), WebRequest::Result::Success) << d->request->error();
    // Even with nothing on disk the request carries a Range header, starting at zero.
    EXPECT_EQ(server.lastRequest("/minuet")->header("Range"), "bytes=0-");
    EXPECT_EQ(report.completed, 1);
    EXPECT_EQ(report.completedMessage, "文件下载完成");
    EXPECT_TRUE(report.errors.empty());
    EXPECT_EQ(ReadFile(file), content);
    EXPECT_FALSE(Exists(file + ".temp"));
    // This one is an ASSERT because back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(report.progress.empty());
    EXPECT_FLOAT_EQ(report.progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(report.progress.begin(), report.progress.end()));
    EXPECT_EQ(d->downloadHandler->TotalLength(), 1'500'000);
}

TEST_F(DownloaderTest, ACutDownloadResumesWithARangeAndEndsIdentical) {
    const std::string content = Pattern(10 * 1024 * 1024);
    server.AddFile("/minuet", content);
    TestHttpServer::Fault cut;
    // The cut leaves 3 * 1024 * 1024 = 3145728 bytes, so the resumed request must fetch the other
    // 7 MiB of 10.
    cut.cutAfter = 3 * 1024 * 1024;
    server.SetFault("/minuet", cut);
    Report first;
    auto d1 = make("/minuet", first);
    d1->Start(180);
    ASSERT_TRUE(finish(*d1));
    EXPECT_EQ(d1->request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(first.completed, 0);
    EXPECT_TRUE(first.errors.empty());  // network errors are the caller's to poll
    // Destroying the Downloader closes the partial file, so the length measured next covers all
    // that was written.
    d1.reset();
    EXPECT_EQ(DownloadManager::checkTempLength(file), 3145728);
    EXPECT_FALSE(DownloadManager::checkFileExists(file));

    server.ClearFault("/minuet");
    Report second;
    auto d2 = make("/minuet", second);
    d2->Start(180);
    // Checked before anything is pumped: Start itself takes the current length from the partial
    // file.
    EXPECT_EQ(d2->downloadHandler->CurrLength(), 3145728);
    ASSERT_TRUE(finish(*d2));
    EXPECT_EQ(server.lastRequest("/minuet")->header("Range"), "bytes=3145728-");
    EXPECT_EQ(d2->downloadHandler->ContentLength(), 7 * 1024 * 1024);
    ASSERT_FALSE(second.progress.empty());
    // 3 MiB of 10 gives 0.3. The tolerance of 0.05 lets the first report arrive after up to about
    // half a MiB of new data.
    EXPECT_NEAR(second.progress.front(), 0.3f, 0.05f);
    EXPECT_FLOAT_EQ(second.progress.back(), 1.0f);
    EXPECT_EQ(second.totals.back(), 10 * 1024 * 1024);
    EXPECT_EQ(second.completed, 1);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both large strings, as EXPECT_EQ
    // would.
    EXPECT_TRUE(ReadFile(file) == content);
}

// The server answers a request for byte 200000 onwards with all 600,000 bytes. Appending them
// would give an 800,000-byte file, so the handler has to start the partial file over and count
// from zero.
TEST_F(DownloaderTest, AWholeFileAnswerToARangeRestartsThePartialFile) {
    const std::string content = Pattern(600'000);
    server.AddFile("/minuet", content);
    WriteFile(file + ".temp", content.substr(0, 200'000));
    TestHttpServer::Fault ignore;
    ignore.ignoreRange = true;
    server.SetFault("/minuet", ignore);
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    ASSERT_TRUE(finish(*d));
    EXPECT_EQ(server.lastRequest("/minuet")->header("Range"), "bytes=200000-");
    EXPECT_EQ(report.completed, 1);
    EXPECT_EQ(d->downloadHandler->TotalLength(), 600'000);
    EXPECT_FLOAT_EQ(report.progress.back(), 1.0f);
    EXPECT_TRUE(ReadFile(file) == content);
}

TEST_F(DownloaderTest, AnErrorStatusWritesNothingAndLeavesTheReportToTheRequest) {
    for (int status : {404, 500, 503}) {
        SCOPED_TRACE(status);
        const std::string content = Pattern(50'000);
        server.AddFile("/minuet", content);
        TestHttpServer::Fault fault;
        fault.status = status;
        server.SetFault("/minuet", fault);
        // The short partial file shows up any write: an error body appended to it or replacing it
        // would change these 1234 bytes.
        WriteFile(file + ".temp", content.substr(0, 1234));
        Report report;
        auto d = make("/minuet", report);
        d->Start(180);
        ASSERT_TRUE(finish(*d));
        EXPECT_EQ(d->request->result(), WebRequest::Result::ProtocolError);
        EXPECT_EQ(d->request->responseCode(), status);
        EXPECT_EQ(report.completed, 0);
        // An HTTP error status does not reach the error callback; the caller learns of it from the
        // request's result and response code.
        EXPECT_TRUE(report.errors.empty());
        EXPECT_TRUE(report.progress.empty());
        EXPECT_EQ(ReadFile(file + ".temp"), content.substr(0, 1234));
        EXPECT_FALSE(Exists(file));
    }
}

// A partial file of 70,000 bytes makes the request start at byte 70000, just past the end, and the
// server answers 416. Since the partial length equals the resource length, that answer counts as
// completion.
TEST_F(DownloaderTest, A416ForACompletePartialFileCompletesIt) {
    const std::string content = Pattern(70'000);
    server.AddFile("/minuet", content);
    WriteFile(file + ".temp", content);  // e.g. stopped after the last byte, before the move
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    ASSERT_TRUE(finish(*d));
    EXPECT_EQ(d->request->responseCode(), 416);
    EXPECT_EQ(report.completed, 1);
    EXPECT_EQ(ReadFile(file), content);
    EXPECT_FALSE(Exists(file + ".temp"));

    // A partial file longer than the resource is not complete: nothing is moved, and the partial file,
    // which can never be part of this resource, is dropped so that the next start begins at zero.
    WriteFile(file + ".temp", content + "junk");
    // Clears the result of the first half, so that finding no file later proves this download
    // moved nothing.
    std::filesystem::remove(file);
    Report longer;
    auto d2 = make("/minuet", longer);
    // The partial file now has 70,004 bytes against a resource of 70,000. The server status alone
    // cannot tell this from the complete case; the lengths must be compared.
    d2->Start(180);
    ASSERT_TRUE(finish(*d2));
    EXPECT_EQ(longer.completed, 0);
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(Exists(file + ".temp"));
    ASSERT_EQ(longer.errors.size(), 1u);
    EXPECT_EQ(longer.errors[0].first, ErrorCode::PartialFileDropped);

    Report again;
    auto d3 = make("/minuet", again);
    d3->Start(180);
    ASSERT_TRUE(finish(*d3));
    EXPECT_EQ(server.lastRequest("/minuet")->header("Range"), "bytes=0-");
    EXPECT_EQ(again.completed, 1);
    EXPECT_EQ(ReadFile(file), content);
}

TEST_F(DownloaderTest, AResumeOfAFileWhoseLengthChangedDropsThePartialFile) {
    // No validator at all: the full length kept beside the partial file is what tells the versions apart.
    const std::string v1 = Pattern(300'000, 1);
    // Joining 100,000 bytes of the first version to the last 300,000 of this one would give a file
    // of the right length, 400,000, with wrong content. Only the changed total, 300,000 to
    // 400,000, reveals it.
    const std::string v2 = Pattern(400'000, 2);
    server.AddFile("/minuet", v1);
    TestHttpServer::Fault cut;
    cut.cutAfter = 100'000;
    server.SetFault("/minuet", cut);
    Report first;
    auto d1 = make("/minuet", first);
    d1->Start(180);
    ASSERT_TRUE(finish(*d1));
    d1.reset();
    ASSERT_EQ(DownloadManager::checkTempLength(file), 100'000);

    server.AddFile("/minuet", v2);
    server.ClearFault("/minuet");
    Report second;
    auto d2 = make("/minuet", second);
    d2->Start(180);
    ASSERT_TRUE(finish(*d2));
    EXPECT_EQ(server.lastRequest("/minuet")->header("Range"), "bytes=100000-");
    EXPECT_EQ(second.completed, 0);
    ASSERT_EQ(second.errors.size(), 1u);
    EXPECT_EQ(second.errors[0].first, ErrorCode::PartialFileDropped);
    d2.reset();
    EXPECT_FALSE(Exists(file + ".temp"));
    EXPECT_FALSE(Exists(file));

    // With the partial file gone, a further start fetches the new version whole.
    Report third;
    auto d3 = make("/minuet", third);
    d3->Start(180);
    ASSERT_TRUE(finish(*d3));
    EXPECT_EQ(third.completed, 1);
    EXPECT_TRUE(ReadFile(file) == v2);
}

TEST_F(DownloaderTest, AWholeFileAnswerKeepsThePartialFileUntilItsFirstByte) {
    const std::string content = Pattern(600'000);
    server.AddFile("/minuet", content);
    WriteFile(file + ".temp", content.substr(0, 200'000));
    TestHttpServer::Fault fault;
    fault.ignoreRange = true;
    // The headers arrive but no body byte does. Discarding the partial file on the headers alone
    // would lose 200,000 good bytes for nothing.
    fault.cutAfter = 0;
    server.SetFault("/minuet", fault);
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    ASSERT_TRUE(finish(*d));
    EXPECT_EQ(d->request->result(), WebRequest::Result::ConnectionError);
    // The count still describes the kept partial file, not the whole-file answer that was
    // announced.
    EXPECT_EQ(d->downloadHandler->CurrLength(), 200'000);
    d.reset();
    EXPECT_TRUE(ReadFile(file + ".temp") == content.substr(0, 200'000));
}

TEST_F(DownloaderTest, ARangeAnswerThatDoesNotContinueThePartialFileWritesNothing) {
    const std::string content = Pattern(300'000);
    const std::string kept = content.substr(0, 100'000);
    struct Case {
        const char* name;
        ScriptedHttpServer::Reply reply;
    };
    // The first reply begins at byte 0 instead of 100000, so appending it would give 400,000
    // bytes. The second sends the right bytes but does not state their offset. The third is a
    // redirect that cannot be followed, and its HTML body must not end up in the file.
    const Case cases[] = {
        {"starts at zero",
         ScriptedHttpServer::Answer("206 Partial Content", {{"Content-Range", "bytes 0-299999/300000"}}, content)},
        {"no Content-Range", ScriptedHttpServer::Answer("206 Partial Content", {}, content.substr(100'000))},
        {"redirect without a Location", ScriptedHttpServer::Answer("302 Found", {}, "<html>moved</html>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer scripted([&](const ScriptedHttpServer::Request&) { return c.reply; });
        WriteFile(file + ".temp", kept);
        Report report;
        // Built by hand because the address comes from the scripted server, not the fixture's. The
        // progress callback is null here, so the Downloader has to cope without one.
        auto d = std::make_unique<Downloader>(
            "task", scripted.url("/minuet"), file, [&](const std::string&, const std::string&) { ++report.completed; },
            nullptr,
            [&](ErrorCode code, const std::string& message, const std::string&) {
                report.errors.emplace_back(code, message);
            });
        d->Start(180);
        ASSERT_TRUE(finish(*d));
        // The exact kind of failure is left open; what matters is that none of these replies
        // counts as success.
        EXPECT_NE(d->request->result(), WebRequest::Result::Success);
        EXPECT_EQ(report.completed, 0);
        d.reset();
        EXPECT_FALSE(Exists(file));
        EXPECT_TRUE(ReadFile(file + ".temp") == kept);
    }
}

TEST_F(DownloaderTest, AnAnnouncedLengthOfZeroEndsWithDownloadContentEmpty) {
    server.AddFile("/minuet", "");
    TestHttpServer::Fault whole;  // 200 with "Content-Length: 0" rather than a 416 for "bytes=0-"
    whole.ignoreRange = true;
    server.SetFault("/minuet", whole);
    WriteFile(file + ".temp", "");
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    ASSERT_TRUE(finish(*d));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].first, ErrorCode::DownloadContentEmpty);
    EXPECT_EQ(report.errors[0].second, "下载内容长度为0");
    // Exactly one callback added the task name, so the error was reported once and nothing else
    // followed it.
    EXPECT_EQ(report.taskNames, "task");
    EXPECT_EQ(report.completed, 0);
    EXPECT_TRUE(Exists(file + ".temp"));
    EXPECT_FALSE(Exists(file));
}

TEST_F(DownloaderTest, DeletingThePartialFileDuringTheDownloadEndsWithTempFileMissing) {
    server.AddFile("/minuet", Pattern(40'000));
    TestHttpServer::Fault drip;
    // 40,000 bytes in pieces of 4000 make ten pieces about 20 ms apart, which leaves time to
    // delete the file mid-transfer.
    drip.dripBytes = 4000;
    drip.dripEvery = 20ms;
    server.SetFault("/minuet", drip);
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    // The first progress report shows that data has started to arrive, so the deletion hits a
    // running download.
    ASSERT_TRUE(toolkit_test::RunUntil([&] { return !report.progress.empty(); }, 10s, false));
    std::filesystem::remove(file + ".temp");
    ASSERT_TRUE(finish(*d));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].first, ErrorCode::TempFileMissing);
    EXPECT_EQ(report.errors[0].second, "下载临时缓存文件丢失");
    EXPECT_EQ(report.completed, 0);
    EXPECT_FALSE(Exists(file));
}

TEST_F(DownloaderTest, AStalledTransferTimesOutAndKeepsWhatArrived) {
    const std::string content = Pattern(300'000);
    server.AddFile("/minuet", content);
    TestHttpServer::Fault stall;
    stall.stallAfterBytes = 100'000;
    stall.stallBody = 10s;
    server.SetFault("/minuet", stall);
    Report report;
    auto d = make("/minuet", report);
    // The time limit of 1 runs out well inside the 10 s stall. The wait in finish is longer than
    // the stall, so a limit that failed to fire would show as a different result.
    d->Start(1);
    ASSERT_TRUE(finish(*d));
    EXPECT_EQ(d->request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(report.completed, 0);
    d.reset();  // closes the partial file
    EXPECT_EQ(ReadFile(file + ".temp"), content.substr(0, 100'000));

    server.ClearFault("/minuet");
    Report again;
    auto d2 = make("/minuet", again);
    d2->Start(180);
    ASSERT_TRUE(finish(*d2));
    EXPECT_EQ(again.completed, 1);
    EXPECT_TRUE(ReadFile(file) == content);
}

TEST_F(DownloaderTest, ASlowDripReportsProgressPieceByPiece) {
    const std::string content = Pattern(20'000);
    server.AddFile("/minuet", content);
    TestHttpServer::Fault drip;
    drip.dripBytes = 2000;
    drip.dripEvery = 25ms;
    server.SetFault("/minuet", drip);
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    ASSERT_TRUE(finish(*d));
    // Ten pieces are sent, but neighbouring ones may be read together, so only half as many
    // reports are required.
    EXPECT_GE(report.progress.size(), 5u);
    EXPECT_EQ(report.completed, 1);
    EXPECT_EQ(ReadFile(file), content);
}

TEST_F(DownloaderTest, DisposeInsideTheCompletionCallbackIsSafe) {
    // The main panel disposes the downloader and drops it from the task map in its completion handler.
    const std::string content = Pattern(30'000);
    server.AddFile("/minuet", content);
    bool completed = false;
    // Shared ownership is needed because the task map holds the same Downloader.
    auto d = std::make_shared<Downloader>(
        "minuet", server.url("/minuet"), file,
        [&](const std::string&, const std::string& task) {
            completed = true;
            auto it = DownloadManager::TaskMap().find(task);
            ASSERT_NE(it, DownloadManager::TaskMap().end());
            // Both Dispose calls go through the iterator, so they must come before the erase that
            // invalidates it.
            it->second->Dispose();
            it->second->downloadHandler->Dispose();
            DownloadManager::TaskMap().erase(it);
        },
        nullptr, [](ErrorCode, const std::string&, const std::string&) {});
    d->Start(180);
    // Taken before the test gives up its Downloader; afterwards this is its only way to see the
    // request finish.
    auto request = d->request;
    // The completion callback looks the task up here, so the entry must exist before pumping
    // starts.
    DownloadManager::TaskMap()["minuet"] = d;
    // From here the test holds no reference, so the erase in the callback gives up the map's
    // reference while that callback is still running.
    d.reset();
    ASSERT_TRUE(toolkit_test::RunUntil([&] { return request->isDone(); }, 10s, false));
    EXPECT_TRUE(completed);
    EXPECT_TRUE(DownloadManager::TaskMap().empty());
    EXPECT_EQ(ReadFile(file), content);
}

TEST_F(DownloaderTest, DisposeAbortsARunningRequest) {
    server.AddFile("/minuet", Pattern(40'000));
    TestHttpServer::Fault drip;
    // 40 pieces at 50 ms apart take about two seconds, so the transfer is far from over when
    // Dispose is called.
    drip.dripBytes = 1000;
    drip.dripEvery = 50ms;
    server.SetFault("/minuet", drip);
    Report report;
    auto d = make("/minuet", report);
    d->Start(180);
    auto request = d->request;
    ASSERT_TRUE(toolkit_test::RunUntil([&] { return !report.progress.empty(); }, 10s, false));
    d->Dispose();
    // No pumping happens in between: Dispose itself ends the request.
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(d->request, nullptr);
    size_t seen = report.progress.size();
    // Twenty rounds of 5 ms last at least 100 ms, about two drip intervals, long enough for a late
    // piece to show up as extra progress.
    for (int i = 0; i < 20; ++i) {
        engine::WebRequestSystem::Pump();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(report.progress.size(), seen);
    EXPECT_EQ(report.completed, 0);
}

}  // namespace
