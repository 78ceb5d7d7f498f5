// Crash safety of the record: save_soak adds diamonds as fast as it can and is killed with SIGKILL at
// random moments, hundreds of times. After each kill the stored record must load, be a whole record
// of the right shape, and hold a balance no lower than any seen before.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerLocalData.h"
#include "support/TempDir.h"

namespace {

using engine::PlayerPrefs;
using game::PlayerData;

const std::string kSoak = std::string(CADENZO_BUILD_DIR) + "/tests/save_soak";

struct Child {
    pid_t pid = -1;
    int err = -1;  // the child's stderr
    int out = -1;  // its stdout, when captured
};

Child spawn(const std::string& dir, long long changes, bool captureOut) {
    std::string changesText = std::to_string(changes);
    std::vector<char*> argv = {const_cast<char*>(kSoak.c_str()),
                               const_cast<char*>("--data-dir"),
                               const_cast<char*>(dir.c_str()),
                               const_cast<char*>("--changes"),
                               changesText.data(),
                               nullptr};
    int errPipe[2], outPipe[2] = {-1, -1};
    if (pipe2(errPipe, O_CLOEXEC) != 0) return {};
    if (captureOut && pipe2(outPipe, O_CLOEXEC) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(errPipe[1], 2);
        if (captureOut) {
            dup2(outPipe[1], 1);
        } else {
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    if (captureOut) close(outPipe[1]);
    return {pid, errPipe[0], outPipe[0]};
}

// Reads up to the first newline (or the end of the stream); empty after `timeout` without one.
std::string readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) return line;
        if (c == '\n') return line;
        line += c;
    }
}

std::vector<std::string> memberNames(const std::string& text) {
    std::vector<std::string> names;
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(text);
    for (auto& [key, value] : doc.items()) names.push_back(key);
    return names;
}

TEST(SaveCrashTest, KilledMidSaveTheRecordStaysWholeAndTheBalanceNeverGoesBack) {
    ASSERT_TRUE(std::filesystem::exists(kSoak)) << kSoak << " is not built";
    testing_support::TempDir dir;
    const std::vector<std::string> shape = memberNames(PlayerData::NewRecord().ToJson());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    constexpr int kKills = 240;
    int balance = 0, killedWhileSaving = 0;

    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        // A quarter of the kills land anywhere from start-up on (loading, a first save, opening the
        // store); the rest once the record is loaded, amid the saves.
        const bool anywhere = rng() % 4 == 0;
        Child child = spawn(dir.str(), 1'000'000'000, false);
        ASSERT_GT(child.pid, 0);
        if (!anywhere) {
            std::string line = readLine(child.err, std::chrono::seconds(10));
            ASSERT_EQ(line.rfind("loaded ", 0), 0u) << "save_soak said: " << line;
            EXPECT_GE(std::stoi(line.substr(7)), balance);
            ++killedWhileSaving;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        kill(child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        close(child.err);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        ASSERT_TRUE(PlayerPrefs::Open(dir.str()).ok);
        const bool setAside = PlayerPrefs::RecoveredFromDamage();  // a kill must never damage the file
        const std::string text = PlayerPrefs::GetString(game::GameConfig::myLocalId);
        const bool keptUnreadable = PlayerPrefs::HasKey(game::PlayerLocalData::unreadableRecordKey);
        PlayerPrefs::Close();
        ASSERT_FALSE(setAside) << "the store was found damaged";
        EXPECT_FALSE(keptUnreadable);
        if (text.empty()) {
            EXPECT_EQ(balance, 0);  // killed before the very first save
            continue;
        }
        PlayerData record;
        ASSERT_TRUE(PlayerData::FromJson(text, record).ok) << text;
        ASSERT_EQ(memberNames(text), shape);
        ASSERT_EQ(record.ToJson(), text);  // nothing torn or left over
        ASSERT_GE(record.Diamond, balance);
        balance = record.Diamond;
    }
    EXPECT_GT(balance, 0);
    EXPECT_GE(killedWhileSaving, kKills / 2);

    // A run left to finish continues from the last saved balance.
    Child last = spawn(dir.str(), 100, true);
    ASSERT_GT(last.pid, 0);
    std::string printed = readLine(last.out, std::chrono::seconds(30));
    int status = 0;
    waitpid(last.pid, &status, 0);
    close(last.err);
    close(last.out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(printed, std::to_string(balance + 100));
}

}  // namespace
