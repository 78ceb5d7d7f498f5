// The whole game played headless from its start-up screen by the scripted player, in a fresh data
// folder each: a first install, a revive paid with diamonds, a locked level without the diamonds to
// open it, energy running out and coming back with the clock, each kind of revive and the fourth death
// without an offer, a level downloaded from the development
// content server; and a failed step reported with its line.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace {

const std::string kCadenzo = CADENZO_BUILD_DIR "/cadenzo";
const std::string kScripts = CADENZO_SOURCE_DIR "/tests/integration/scripts/";

struct Played {
    int status = -1;
    std::string out;
};

Played Play(const std::string& script, const testing_support::TempDir& dir, const std::string& extra = "") {
    const std::string out = dir.file("out.txt");
    const std::string command = "'" + kCadenzo + "' --headless --data-dir '" + dir.file("data") + "' " + extra +
                                " --script '" + script + "' > '" + out + "' 2>&1";
    Played p;
    const int raw = std::system(command.c_str());
    p.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    p.out = text.str();
    return p;
}

TEST(ScriptedGameTest, ScenariosPlayThroughThePanels) {
    if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    struct Case {
        const char* script;
        const char* expected;  // a line the run must print
        const char* options = "";
    };
    const Case cases[] = {
        {"first_install.txt", "result: win percent=100 diamonds=5 crowns=3 checkpoints=3"},
        {"revive_with_diamonds.txt", "result: win percent=100 diamonds=5 crowns=3 checkpoints=3"},
        {"unlock_without_diamonds.txt", "> expect inactive MainPanel/UnlockNode"},
        {"energy_runs_out.txt", "> expect record Power 0"},
        {"revive_kinds_and_limit.txt", "result: dead percent=26 diamonds=1 crowns=1 checkpoints=1", "--videos watched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testing_support::TempDir dir;
        const Played p = Play(kScripts + c.script, dir, c.options);
        EXPECT_EQ(p.status, 0) << p.out;
        EXPECT_NE(p.out.find(c.expected), std::string::npos) << p.out;
        // No error on the way, but for the daily sign-in, whose panel is not built yet.
        std::istringstream lines(p.out);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" error ") != std::string::npos && line.find("UIPanel/SignPanel") == std::string::npos)
                ADD_FAILURE() << line;
    }
}

/// The development content server on a free loopback port, serving the build's content tree.
class ContentServer {
public:
    explicit ContentServer(const testing_support::TempDir& dir) {
        const std::string log = dir.file("server.txt");
        pid_ = fork();
        if (pid_ == 0) {
            if (!freopen(log.c_str(), "w", stdout)) _exit(126);
            execl(kServer.c_str(), kServer.c_str(), "--root", kTree.c_str(), "--port", "0", "--host", "127.0.0.1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && url_.empty(); ++i) {
            std::ifstream in(log);
            std::string line;
            if (std::getline(in, line)) {
                const size_t at = line.find(" at http://");
                if (at != std::string::npos) url_ = line.substr(at + 4, line.find('/', at + 11) - at - 4);
            }
            if (url_.empty()) usleep(20000);
        }
    }
    ~ContentServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& url() const { return url_; }

    static inline const std::string kServer = CADENZO_BUILD_DIR "/tools/content_server";
    static inline const std::string kTree = CADENZO_BUILD_DIR "/content-tree";

private:
    pid_t pid_ = -1;
    std::string url_;
};

TEST(ScriptedGameTest, ALevelIsOpenedByAVideoRefusedOfflineDownloadedAndWon) {
    if (!std::filesystem::exists(kCadenzo) || !std::filesystem::exists(ContentServer::kServer))
        GTEST_SKIP() << "the game or the content server has not been built";
    testing_support::TempDir dir;
    ContentServer server(dir);
    ASSERT_FALSE(server.url().empty()) << "the content server did not start";
    const Played p = Play(kScripts + "download_a_level.txt", dir,
                          "--content-url " + server.url() + " --policy-url " + server.url() + " --videos watched");
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("result: win percent=100 diamonds=5 crowns=3 checkpoints=3"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("event download_level_complete christmas"), std::string::npos) << p.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("data") + "/SaveData/christmas"));
}

TEST(ScriptedGameTest, AFailedStepExitsWithItsLine) {
    if (!std::filesystem::exists(kCadenzo)) GTEST_SKIP() << kCadenzo << " has not been built";
    testing_support::TempDir dir;
    const std::string script = dir.file("wrong.txt");
    std::ofstream(script) << "wait-until active NORICEPANEL within 5\nexpect record Diamond 99\nwait 1\n";
    const Played p = Play(script, dir);
    EXPECT_EQ(p.status, 1) << p.out;
    EXPECT_NE(p.out.find(script + ":2: the record's Diamond is 0, not 99"), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("> wait 1"), std::string::npos) << "no step runs after the failed one";

    std::ofstream(script) << "jump\n";
    const Played refused = Play(script, dir);
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.out.find(":1: unknown step 'jump'"), std::string::npos) << refused.out;
}

}  // namespace
