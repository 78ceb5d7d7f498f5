#include "engine/prefs/PlayerPrefs.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace {

using engine::PlayerPrefs;
using testing_support::TempDir;
namespace fs = std::filesystem;

// Error lines logged while it lives.
class ErrorLog {
public:
    ErrorLog() {
        id_ = engine::Debug::AddListener([this](bool isError, std::string_view message) {
            std::lock_guard lock(mutex_);
            if (isError) lines_.emplace_back(message);
        });
    }
    ~ErrorLog() { engine::Debug::RemoveListener(id_); }
    bool contains(const std::string& text) {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    size_t count() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }

private:
    int id_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A player-record-sized text whose number shows at both ends, so a torn or mixed value is visible.
std::string record(int n) {
    std::string body = "{\"n\":" + std::to_string(n) + ",\"pad\":\"";
    while (body.size() < 2000) body += static_cast<char>('a' + (n + body.size()) % 26);
    return body + "\",\"end\":" + std::to_string(n) + "}";
}

class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    void TearDown() override { PlayerPrefs::Close(); }
    void reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.str()).ok);
    }

    TempDir dir;
};

TEST_F(PlayerPrefsTest, ValuesKeepTheirTypeAndSurviveReopening) {
    using Stored = std::variant<std::string, int, float>;
    const std::vector<std::pair<std::string, Stored>> cases = {
        {"text", std::string("hello")},
        {"empty", std::string()},
        {"chinese", std::string("继续游戏")},
        {"sql", std::string("x'); DROP TABLE prefs; --")},
        {"nul", std::string("a\0b", 3)},
        {"record", record(7)},
        {"key with 'quote'", 5},
        {"zero", 0},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"half", 0.5f},
        {"tiny", -1.25e-30f},
        {"infinite", std::numeric_limits<float>::infinity()},
    };
    for (const auto& [key, value] : cases) {
        bool stored = std::visit(
            [&key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) return PlayerPrefs::SetString(key, v);
                else if constexpr (std::is_same_v<T, int>) return PlayerPrefs::SetInt(key, v);
                else return PlayerPrefs::SetFloat(key, v);
            },
            value);
        ASSERT_TRUE(stored) << key;
    }
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before reopening" : "after reopening");
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(PlayerPrefs::HasKey(key));
            std::visit(
                [&key](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::string>) EXPECT_EQ(PlayerPrefs::GetString(key, "d"), v);
                    else if constexpr (std::is_same_v<T, int>) EXPECT_EQ(PlayerPrefs::GetInt(key, 3), v);
                    else EXPECT_EQ(PlayerPrefs::GetFloat(key, 3), v);
                },
                value);
        }
        reopen();
    }
}

TEST_F(PlayerPrefsTest, ReadingAnotherTypeGivesTheDefault) {
    PlayerPrefs::SetString("s", "42");
    PlayerPrefs::SetInt("i", 42);
    PlayerPrefs::SetFloat("f", 42.0f);
    PlayerPrefs::SetFloat("nan", std::nanf(""));
    PlayerPrefs::SetString("changed", "text");
    PlayerPrefs::SetInt("changed", 9);  // a key holds one value: the text is gone
    PlayerPrefs::SetString(std::string_view(), std::string_view());  // empty key and text, null data
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before reopening" : "after reopening");
        EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetFloat("s", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetFloat("i", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetFloat("nan", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("changed", "d"), "d");
        EXPECT_EQ(PlayerPrefs::GetInt("changed", -1), 9);
        EXPECT_EQ(PlayerPrefs::GetString("", "d"), "");
        EXPECT_EQ(PlayerPrefs::GetInt("absent", -1), -1);
        EXPECT_EQ(PlayerPrefs::GetString("absent"), "");
        reopen();
    }
}

TEST_F(PlayerPrefsTest, DeleteKeyAndDeleteAllAreDurable) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "two");
    PlayerPrefs::SetFloat("c", 3.0f);
    EXPECT_FALSE(PlayerPrefs::HasKey("absent"));
    EXPECT_TRUE(PlayerPrefs::DeleteKey("b"));
    EXPECT_TRUE(PlayerPrefs::DeleteKey("absent"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetString("b", "gone"), "gone");

    reopen();
    EXPECT_TRUE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_TRUE(PlayerPrefs::HasKey("c"));
    EXPECT_TRUE(PlayerPrefs::DeleteAll());
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));

    reopen();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("c"));
    PlayerPrefs::SetInt("a", 5);  // the store is still usable after clearing
    reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 5);
}

TEST_F(PlayerPrefsTest, ValueSurvivesSigkillRightAfterTheSetterReturns) {
    PlayerPrefs::SetInt("count", 1);
    PlayerPrefs::Close();  // a connection must not cross fork()
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!PlayerPrefs::Open(dir.str()).ok) _exit(2);
        PlayerPrefs::SetString("record", record(11));
        PlayerPrefs::SetInt("count", 2);
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    reopen();
    EXPECT_EQ(PlayerPrefs::GetString("record"), record(11));
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 2);
}

// The child reports each write through a pipe once the setter has returned; it is killed at an
// arbitrary point, mostly in the middle of a write.
TEST_F(PlayerPrefsTest, KillDuringWritesNeitherLosesNorTearsACommittedValue) {
    PlayerPrefs::Close();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        if (!PlayerPrefs::Open(dir.str()).ok) _exit(2);
        for (int n = 1; n < 1000000; ++n) {
            PlayerPrefs::SetString("record", record(n));
            PlayerPrefs::SetInt("count", n);
            if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
        }
        _exit(3);
    }
    close(fds[1]);
    int reported = 0;
    for (int n; reported < 300 && read(fds[0], &n, sizeof n) == sizeof n;) reported = n;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (int n; read(fds[0], &n, sizeof n) == sizeof n;) reported = n;
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(reported, 300);

    reopen();
    int count = PlayerPrefs::GetInt("count", -1);
    EXPECT_GE(count, reported);
    // The record is written first, so it is the count's or, killed between the two, one ahead.
    std::string stored = PlayerPrefs::GetString("record");
    EXPECT_TRUE(stored == record(count) || stored == record(count + 1)) << "count " << count;
}

TEST_F(PlayerPrefsTest, SaveMovesCommittedValuesIntoTheDatabaseFile) {
    TempDir beforeSave, afterSave;
    const std::string file = dir.file("prefs.sqlite");
    PlayerPrefs::SetString("k", "v");
    fs::copy_file(file, beforeSave.file("prefs.sqlite"));  // the main file alone, without its WAL
    PlayerPrefs::Save();
    fs::copy_file(file, afterSave.file("prefs.sqlite"));

    ASSERT_TRUE(PlayerPrefs::Open(beforeSave.str()).ok);
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    ASSERT_TRUE(PlayerPrefs::Open(afterSave.str()).ok);
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v");
}

TEST_F(PlayerPrefsTest, UnusableStoreLogsTheFileAndGivesDefaults) {
    struct Case {
        const char* name;
        std::string folder;
    };
    const std::string notADatabase(4096, 'x');
    fs::create_directories(dir.file("corrupt"));
    std::ofstream(dir.file("corrupt/prefs.sqlite")) << notADatabase;
    std::ofstream(dir.file("plain-file")) << "a file where a folder should be";
    const std::vector<Case> cases = {
        {"corrupt file", dir.file("corrupt")},
        {"folder cannot be made", dir.file("plain-file/data")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.folder + "/prefs.sqlite";
        ErrorLog log;
        PlayerPrefs::OpenResult opened = PlayerPrefs::Open(c.folder);
        EXPECT_FALSE(opened.ok);
        EXPECT_NE(opened.error.find(file), std::string::npos) << opened.error;
        EXPECT_TRUE(log.contains(file));

        EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
        EXPECT_FALSE(PlayerPrefs::SetInt("k", 1));
        EXPECT_EQ(PlayerPrefs::GetInt("k", 4), 4);
        EXPECT_FALSE(PlayerPrefs::HasKey("k"));
        EXPECT_FALSE(PlayerPrefs::DeleteAll());
        PlayerPrefs::Save();
        EXPECT_GE(log.count(), 3u);  // the open, the lost write and the lost delete
    }
    // The player's damaged file is left as it was for whoever can repair it.
    std::ifstream in(dir.file("corrupt/prefs.sqlite"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notADatabase);
}

TEST_F(PlayerPrefsTest, WithoutOpenTheStoreFollowsTheApplicationDataFolder) {
    TempDir first, second;
    PlayerPrefs::Close();
    engine::Application::SetPersistentDataPath(first.str());
    PlayerPrefs::SetInt("level", 3);
    EXPECT_TRUE(fs::exists(first.file("prefs.sqlite")));

    engine::Application::SetPersistentDataPath(second.str());
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), -1);
    PlayerPrefs::SetInt("level", 9);

    engine::Application::SetPersistentDataPath(first.str());
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), 3);

    // An explicitly opened store stays where it was opened.
    ASSERT_TRUE(PlayerPrefs::Open(second.str()).ok);
    engine::Application::SetPersistentDataPath(first.str());
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), 9);

    PlayerPrefs::Close();
    engine::Application::SetPersistentDataPath("");
}

TEST_F(PlayerPrefsTest, ConcurrentCallersAllLand) {
    constexpr int kThreads = 4, kKeys = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int k = 0; k < kKeys; ++k) {
                std::string key = std::to_string(t) + "/" + std::to_string(k);
                PlayerPrefs::SetInt(key, t * 1000 + k);
                PlayerPrefs::GetInt(std::to_string((t + 1) % kThreads) + "/" + std::to_string(k));
                PlayerPrefs::SetString("shared", key);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    reopen();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(PlayerPrefs::GetInt(std::to_string(t) + "/" + std::to_string(k), -1), t * 1000 + k);
    EXPECT_EQ(PlayerPrefs::GetString("shared").substr(2), std::to_string(kKeys - 1));
}

}  // namespace
