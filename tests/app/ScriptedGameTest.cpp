// The whole game played headless from its start-up screen by the scripted player, in a fresh data
// folder each: a first install, a revive paid with diamonds, a locked level without the diamonds to
// open it, energy running out and coming back with the clock, each kind of revive and the fourth death
// without an offer, deaths that offer no revive or whose offer is declined, a best score that a worse
// run leaves alone, the back key on each panel of the home screen, the achievements after a first
// win, hearts from three days of sign-ins paying for a revive, a level downloaded from the
// development content server, and one whose download is cut off and resumed; and a failed step
// reported with its line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Subprocess.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"

namespace {

const std::string kCadenzo = CADENZO_BUILD_DIR "/cadenzo";
const std::string kScripts = CADENZO_SOURCE_DIR "/tests/integration/scripts/";

using testing_support::ContentServer;
using testing_support::ReadFile;

/// Plays `script` headless in the folder's data folder with `options`; its output and log lines
/// together, as written.
testing_support::ProcessOutcome Play(const std::string& script, const testing_support::TempDir& dir,
                                     const std::vector<std::string>& options = {}) {
    // The connectivity check asks a site that answers, so no run meets the check-network panel
    // whether this machine is online or not.
    static testing_support::TestHttpServer site;
    site.AddFile("/", "ok");
    std::vector<std::string> args{kCadenzo,         "--headless",    "--data-dir",
                                  dir.file("data"), "--check-sites", site.url("/")};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--script", script});
    testing_support::ProcessOptions run;
    run.stderrToOut = true;
    return testing_support::RunProcess(args, dir.str(), run);
}

/// What a later start of the game finds stored in the run's data folder (`cadenzo --print-record`).
nlohmann::json StoredRecord(const testing_support::TempDir& dir) {
    const testing_support::ProcessOutcome o =
        testing_support::RunProcess({kCadenzo, "--data-dir", dir.file("data"), "--print-record"}, dir.str());
    if (o.status != 0) {
        ADD_FAILURE() << "--print-record failed: " << o.out << o.err;
        return nlohmann::json();
    }
    return nlohmann::json::parse(o.out, nullptr, false);
}

TEST(ScriptedGameTest, ScenariosPlayThroughThePanels) {
    if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    struct Case {
        const char* script;
        const char* expected;  // a line the run must print
        std::vector<std::string> options = {};
        // Values the next start of the game must find stored (JSON pointers into --print-record).
        std::vector<std::pair<const char*, int>> stored = {};
    };
    const Case cases[] = {
        {"first_install.txt", "result: win percent=100 diamonds=5 crowns=3 checkpoints=3"},
        {"revive_with_diamonds.txt", "result: win percent=100 diamonds=5 crowns=3 checkpoints=3"},
        {"unlock_without_diamonds.txt", "> expect inactive MainPanel/UnlockNode"},
        {"energy_runs_out.txt", "> expect record Power 0"},
        {"revive_kinds_and_limit.txt",
         "result: dead percent=26 diamonds=1 crowns=1 checkpoints=1",
         {"--videos", "watched"}},
        // Consent refused: the primary network requests nothing, and the second serves the videos.
        {"revive_kinds_and_limit.txt",
         "event PelmoAdRewardAdShowComplete video_get_revive_revivePanel",
         {"--videos", "watched", "--ad-consent", "denied"}},
        // Two lost runs of the first level, the second past its first checkpoint: its 3 + 2 x 2
        // diamonds paid once, its 31 % the best score, three starts spent.
        {"death_without_revive.txt",
         "result: dead percent=31 diamonds=2 crowns=1 checkpoints=1",
         {},
         {{"/record/Diamond", 7}, {"/record/Power", 6}, {"/levels/0/LevelScore", 31}}},
        // The win's 20 diamonds paid once; its 100 % kept through the later 5 %; the second level open.
        {"best_score_kept.txt",
         "result: dead percent=5 diamonds=0 crowns=0 checkpoints=0",
         {},
         {{"/record/Diamond", 20}, {"/levels/0/LevelScore", 100}, {"/levels/1/IsUnlock", 1}}},
        {"back_key_on_each_panel.txt", "> expect active EXITPANEL"},
        // Claims of the first win and of the level it opened: 20 + 30 + 20 diamonds, each once.
        {"achievements_after_first_win.txt",
         "> expect inactive MainPanel/MainNode/root/AchieveBtn/red",
         {},
         {{"/record/Diamond", 70}, {"/record/FirstSuccedCount", -1}, {"/record/UnlockLevelCount", 1}}},
        // A skin for a video, worn from then on.
        {"skins_from_the_home_screen.txt",
         "> expect text SkinPanel/root/list/Content/item1/UseBtn/label \"Using\"",
         {"--videos", "watched"},
         {{"/record/UseSkin", 1}, {"/record/WatchVideoCount", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testing_support::TempDir dir;
        const auto p = Play(kScripts + c.script, dir, c.options);
        EXPECT_EQ(p.status, 0) << p.out;
        EXPECT_NE(p.out.find(c.expected), std::string::npos) << p.out;
        // No error on the way.
        std::istringstream lines(p.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" error ") != std::string::npos) ADD_FAILURE() << line;
        if (c.stored.empty()) continue;
        const nlohmann::json record = StoredRecord(dir);
        for (const auto& [pointer, value] : c.stored) {
            const nlohmann::json::json_pointer at(pointer);
            ASSERT_TRUE(record.is_object() && record.contains(at)) << pointer << " in " << record.dump();
            EXPECT_EQ(record[at], value) << pointer;
        }
    }
}

// Three starts on one data folder, a game day apart by the device clock: the sign-in's first three
// days claimed (the third pays a heart), then a revive paid with that heart.
TEST(ScriptedGameTest, AHeartFromTheDailySignInPaysForARevive) {
    if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    testing_support::TempDir dir;
    for (const char* day : {"heart_day1.txt", "heart_day2.txt", "heart_day3.txt"}) {
        SCOPED_TRACE(day);
        const auto p = Play(kScripts + day, dir);
        ASSERT_EQ(p.status, 0) << p.out;
        std::istringstream lines(p.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" error ") != std::string::npos) ADD_FAILURE() << line;
        if (std::string(day) == "heart_day3.txt") {
            EXPECT_NE(p.out.find("result: win percent=100"), std::string::npos) << p.out;
        }
    }
    const nlohmann::json record = StoredRecord(dir);
    ASSERT_TRUE(record.is_object()) << record.dump();
    const nlohmann::json& stored = record["/record"_json_pointer];
    EXPECT_EQ(stored["Heart"], 0);
    EXPECT_EQ(stored["ReviveCount"], 1);
    EXPECT_EQ(stored["SignRate"].size(), 3u) << stored["SignRate"].dump();
}

TEST(ScriptedGameTest, ALevelIsOpenedByAVideoRefusedOfflineDownloadedAndWon) {
    if (!std::filesystem::exists(kCadenzo) || !std::filesystem::exists(ContentServer::kServer))
        GTEST_SKIP() << "the game or the content server has not been built";
    testing_support::TempDir dir;
    ContentServer server(dir);
    ASSERT_FALSE(server.url().empty()) << "the content server did not start";
    const auto p = Play(kScripts + "download_a_level.txt", dir,
                        {"--content-url", server.url(), "--policy-url", server.url(), "--videos", "watched"});
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("result: win percent=100 diamonds=5 crowns=3 checkpoints=3"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("event download_level_complete christmas"), std::string::npos) << p.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("data") + "/SaveData/christmas"));
}

TEST(ScriptedGameTest, ADownloadCutOffMidWayIsResumedFromWhereItStopped) {
    if (!std::filesystem::exists(kCadenzo) || !std::filesystem::exists(ContentServer::kServer))
        GTEST_SKIP() << "the game or the content server has not been built";
    std::string served;  // the bundle as the content tree holds it, and its path on the server
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ContentServer::kTree))
        if (entry.is_regular_file() && entry.path().filename() == "christmas") served = entry.path().string();
    ASSERT_FALSE(served.empty()) << "no christmas bundle in " << ContentServer::kTree;
    const std::string urlPath = served.substr(ContentServer::kTree.size());
    const std::string bundle = ReadFile(served);
    const size_t cut = 600000;
    ASSERT_GT(bundle.size(), cut) << "the bundle must be longer than the cut";

    testing_support::TempDir dir;
    ContentServer server(dir, {"--cut-after", std::to_string(cut)});
    ASSERT_FALSE(server.url().empty()) << "the content server did not start";
    const auto p = Play(kScripts + "download_resumed.txt", dir,
                        {"--content-url", server.url(), "--policy-url", server.url(), "--videos", "watched"});
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("result: win percent=100 diamonds=5 crowns=3 checkpoints=3"), std::string::npos) << p.out;
    const std::string log = server.log();
    EXPECT_NE(log.find("cut " + urlPath + " after " + std::to_string(cut) + " bytes"), std::string::npos) << log;
    // The second request goes on from the last byte the cut one delivered.
    EXPECT_NE(log.find("GET " + urlPath + " 206 bytes=" + std::to_string(cut) + "-"), std::string::npos) << log;

    const std::string saved = dir.file("data") + "/SaveData/christmas";
    EXPECT_TRUE(ReadFile(saved) == bundle) << saved << " is not the served bundle";
    EXPECT_FALSE(std::filesystem::exists(saved + ".temp"));
}

TEST(ScriptedGameTest, AFailedStepExitsWithItsLine) {
    if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    testing_support::TempDir dir;
    const std::string script = dir.file("wrong.txt");
    std::ofstream(script) << "wait-until active NORICEPANEL within 5\nexpect record Diamond 99\nwait 1\n";
    const auto p = Play(script, dir);
    EXPECT_EQ(p.status, 1) << p.out;
    EXPECT_NE(p.out.find(script + ":2: the record's Diamond is 0, not 99"), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("> wait 1"), std::string::npos) << "no step runs after the failed one";

    std::ofstream(script) << "jump\n";
    const auto refused = Play(script, dir);
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find(":1: unknown step 'jump'"), std::string::npos) << refused.out;
}

}  // namespace
