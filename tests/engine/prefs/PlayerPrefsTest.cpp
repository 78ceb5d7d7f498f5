/*
 * Exercises the PlayerPrefs store through its public calls and compares the outcome with the
 * SQLite file on disk, which a raw connection reads, fills or locks as another program would and
 * the helpers damage byte by byte. The fixture opens a store in a temporary folder before each
 * test and closes it afterwards. PlayerPrefs is static, so opening one folder replaces the store
 * opened before, and settings such as the busy timeout must be put back. Reopening separates what
 * reached the disk from what memory still holds, and the tests that fork close the store first.
 */
#include "engine/prefs/PlayerPrefs.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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
        // The listener captures this, so it must be removed before the object goes, which the
        // destructor does. The mutex allows a line to be logged on one thread while another
        // checks.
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
    // The letter at a position depends on n as well, so records with neighbouring numbers differ
    // throughout the padding. For n = 7 the opening is 14 characters long and the padding starts
    // at 'a' + 21 % 26, a 'v'; for n = 8 it starts at 'w'.
    std::string body = "{\"n\":" + std::to_string(n) + ",\"pad\":\"";
    while (body.size() < 2000) body += static_cast<char>('a' + (n + body.size()) % 26);
    return body + "\",\"end\":" + std::to_string(n) + "}";
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as empty, just like one without bytes.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Overwrites bytes in place, as a failing disk would.
void overwrite(const std::string& path, long offset, const std::string& bytes) {
    // Opened without O_CREAT or O_TRUNC, so the file keeps its length and its other pages. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// Every "prefs.sqlite..." file of `folder` but the lock, by name, with its bytes.
std::map<std::string, std::string> storeFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // With position 0, rfind can match only at the start, which makes this a prefix test:
        // "prefs.sqlite-wal" passes, "cadenzo.log" does not.
        if (name.rfind("prefs.sqlite", 0) == 0 && name != "prefs.sqlite.lock") files[name] = readFile(entry.path());
    }
    return files;
}

// The names under which damaged files were kept (their -wal and -shm not counted).
std::vector<std::string> keptNames(const std::string& folder) {
    std::vector<std::string> names;
    // The map yields its names in sorted order, so two calls on the same files return equal
    // vectors and can be compared directly.
    for (const auto& [name, bytes] : storeFiles(folder)) {
        const bool companion = name.size() > 4 && (name.ends_with("-wal") || name.ends_with("-shm"));
        if (name.rfind("prefs.sqlite.damaged-", 0) == 0 && !companion) names.push_back(name);
    }
    return names;
}

// A connection of another program to the same file.
class RawDb {
public:
    // A failed open still leaves a handle to close, and its error shows when the first statement
    // runs. A missing file is created by the first write.
    explicit RawDb(const std::string& file) { sqlite3_open(file.c_str(), &db_); }
    // Closing rolls back an open transaction and gives up the locks of this connection.
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first column of the first row, or "<none>".
    std::string text(const std::string& sql) {
        // Starts as null because a failed prepare leaves nothing to finalize, and sqlite3_finalize
        // accepts null.
        sqlite3_stmt* stmt = nullptr;
        std::string result = "<none>";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            result = t ? reinterpret_cast<const char*>(t) : "NULL";
        }
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test its own folder with an empty, open store. There is no handle to hold, since the
// store is reached through static calls.
class PlayerPrefsTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    void TearDown() override {
        PlayerPrefs::Close();
        // The timeout is static too: the 100 ms that some tests set would otherwise carry over to
        // the next one.
        PlayerPrefs::SetBusyTimeout(PlayerPrefs::kDefaultBusyTimeoutMs);
    }
    void reopen() {
        // Closing first drops what the session holds in memory, so the reads that follow depend on
        // the file.
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(dir.str()).ok);
    }

    // As a member it is destroyed after TearDown, so the folder is removed only once the store is
    // closed.
    TempDir dir;
};

TEST_F(PlayerPrefsTest, ValuesKeepTheirTypeAndSurviveReopening) {
    using Stored = std::variant<std::string, int, float>;
    // The type held by the variant selects the setter and the getter. The text with a zero byte
    // inside needs its explicit length 3, or it would end after the 'a'; the quotes would break
    // any SQL that was put together from the key or the value.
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
                // The branches for the other types are discarded at compile time; with a plain if,
                // each setter call would have to compile for each type of v.
                if constexpr (std::is_same_v<T, std::string>) return PlayerPrefs::SetString(key, v);
                else if constexpr (std::is_same_v<T, int>) return PlayerPrefs::SetInt(key, v);
                else return PlayerPrefs::SetFloat(key, v);
            },
            value);
        ASSERT_TRUE(stored) << key;
    }
    // Memory may answer the first pass. The reopen at its end makes the second one rely on the
    // stored rows.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before reopening" : "after reopening");
        for (const auto& [key, value] : cases) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(PlayerPrefs::HasKey(key));
            std::visit(
                [&key](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The defaults "d" and 3 equal none of the values above, so a getter that fell
                    // back to its default would be noticed. Floats are compared exactly: SQLite
                    // keeps reals in 8 bytes, which hold a 4-byte float without rounding.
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
    // No getter converts: the text "42" is not parsed as a number, and the integer 42 is not
    // widened to a float.
    PlayerPrefs::SetString("s", "42");
    PlayerPrefs::SetInt("i", 42);
    PlayerPrefs::SetFloat("f", 42.0f);
    // SQLite stores NULL in place of a NaN, so after reopening the key has no float to return and
    // the default comes back.
    PlayerPrefs::SetFloat("nan", std::nanf(""));
    PlayerPrefs::SetString("changed", "text");
    PlayerPrefs::SetInt("changed", 9);                               // a key holds one value: the text is gone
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
        // The empty key is a key like any other: the stored empty text wins over the default "d".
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
    // Deleting a missing key counts as success, since the wanted state is already there.
    EXPECT_TRUE(PlayerPrefs::DeleteKey("absent"));
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    EXPECT_EQ(PlayerPrefs::GetString("b", "gone"), "gone");

    // The deletion of "b" must hold in the file as well, and must have left its neighbours alone.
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
        // The child leaves by _exit, which skips the exit handlers and the flushing of buffers
        // copied from the parent. The distinct codes show up in the parent's failure message.
        if (!PlayerPrefs::Open(dir.str()).ok) _exit(2);
        PlayerPrefs::SetString("record", record(11));
        PlayerPrefs::SetInt("count", 2);
        // SIGKILL cannot be caught, so no destructor or handler gets to write anything late. What
        // the parent finds was handed to the system before the setters returned.
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit code instead of the signal would mean that the child failed before it reached the
    // kill.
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
        // The limit makes the child end by itself if the kill never comes.
        for (int n = 1; n < 1000000; ++n) {
            PlayerPrefs::SetString("record", record(n));
            PlayerPrefs::SetInt("count", n);
            // A number this small is written to a pipe in one piece, so the parent never reads
            // half of one. Once the pipe is full, the child waits here.
            if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
        }
        _exit(3);
    }
    // The parent must give up its own write end: a read reports the end of the data only when no
    // writer is left, and the draining loop below would otherwise hang.
    close(fds[1]);
    int reported = 0;
    // Stops at number 300, or earlier if the child dies and the pipe ends; the check on reported
    // below then fails.
    for (int n; reported < 300 && read(fds[0], &n, sizeof n) == sizeof n;) reported = n;
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fetches the numbers still waiting in the pipe. Their setters had returned, so the store has
    // to hold them too, which makes the last one the lower bound for the count.
    for (int n; read(fds[0], &n, sizeof n) == sizeof n;) reported = n;
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(reported, 300);

    reopen();
    int count = PlayerPrefs::GetInt("count", -1);
    // The count may be ahead of the report: killed after storing 412 but before writing it to the
    // pipe, the child leaves reported at 411. Killed one step later in the loop, after the next
    // record, it leaves count 412 and record 413.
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
    // Until here the value is committed but lives in the WAL, which is why the first copy opens as
    // a store without the key.
    PlayerPrefs::Save();
    fs::copy_file(file, afterSave.file("prefs.sqlite"));

    // Opening another folder replaces the current store, so no Close is needed in between.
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
    std::ofstream(dir.file("plain-file")) << "a file where a folder should be";
    // Puts a directory where SQLite expects the database, so the folder itself is fine but the
    // file cannot be opened.
    fs::create_directories(dir.file("folder-as-file/prefs.sqlite"));
    const std::vector<Case> cases = {
        {"folder cannot be made", dir.file("plain-file/data")},
        {"a folder where the file should be", dir.file("folder-as-file")},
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
        // The refused write must not linger in memory either: the next read gives its default 4
        // and not 1.
        EXPECT_FALSE(PlayerPrefs::SetInt("k", 1));
        EXPECT_EQ(PlayerPrefs::GetInt("k", 4), 4);
        EXPECT_FALSE(PlayerPrefs::HasKey("k"));
        EXPECT_FALSE(PlayerPrefs::DeleteAll());
        // Without a usable store this has nothing to move and must simply return.
        PlayerPrefs::Save();
        EXPECT_GE(log.count(), 3u);  // the open, the lost write and the lost delete
        EXPECT_FALSE(PlayerPrefs::RecoveredFromDamage());
    }
    EXPECT_TRUE(fs::is_directory(dir.file("folder-as-file/prefs.sqlite")));  // not taken for a damaged file
}

// A store written by this class, then closed: one database file, no WAL.
void fillStore(const std::string& folder, const std::vector<std::string>& keys) {
    ASSERT_TRUE(PlayerPrefs::Open(folder).ok);
    // Values are numbered by position, so the first key holds record(0), which the lock test
    // relies on.
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(PlayerPrefs::SetString(keys[i], record(static_cast<int>(i))));
    // When the last connection closes, SQLite folds the WAL into the database file and deletes it.
    // Damage done to the file afterwards therefore hits pages that are in use.
    PlayerPrefs::Close();
}

int pageSize(const std::string& file) { return std::stoi(RawDb(file).text("PRAGMA page_size")); }

TEST_F(PlayerPrefsTest, DamagedFileIsKeptAsideAndANewStoreStarts) {
    struct Case {
        const char* name;
        // Receives an empty folder and must leave a prefs.sqlite in it, which the loop below
        // asserts.
        std::function<void(const std::string& folder)> damage;
    };
    const Case cases[] = {
        {"not a database",
         [](const std::string& folder) { writeFile(folder + "/prefs.sqlite", std::string(4096, 'x')); }},
        {"not a database, with a WAL and an index file",
         [](const std::string& folder) {
             // A database starts with "SQLite format 3", so this header is refused although it
             // looks similar.
             writeFile(folder + "/prefs.sqlite", "SQLite format 2\nnot really");
             writeFile(folder + "/prefs.sqlite-wal", std::string(600, 'w'));
             writeFile(folder + "/prefs.sqlite-shm", std::string(300, 's'));
         }},
        {"a malformed page",
         [](const std::string& folder) {
             fillStore(folder, {"record", "a", "b"});
             const std::string file = folder + "/prefs.sqlite";
             const int page = pageSize(file);
             // Pages count from 1 and page p starts at (p - 1) * size; with 4096-byte pages, page
             // 2 begins at byte 4096.
             overwrite(file, page, std::string(page, '\xa5'));  // page 2: the table's root
         }},
        {"cut short",
         [](const std::string& folder) {
             std::vector<std::string> keys;
             // Twenty records of about 2000 bytes take some 40000 bytes, so half of the file
             // cannot hold them and pages that the table points to are gone.
             for (int i = 0; i < 20; ++i) keys.push_back("record" + std::to_string(i));
             fillStore(folder, keys);
             const std::string file = folder + "/prefs.sqlite";
             fs::resize_file(file, fs::file_size(file) / 2);
         }},
        {"an index that disagrees with its table",
         [](const std::string& folder) {
             // Two stores of the same shape with other keys; the first gets the second's index page.
             fillStore(folder, {"record", "a", "b"});
             testing_support::TempDir twin;
             // These keys are as long as those of the first store, so both files get the same
             // layout and the foreign index page is well formed in itself.
             fillStore(twin.str(), {"xecord", "x", "y"});
             const std::string file = folder + "/prefs.sqlite";
             // This is the index SQLite creates by itself for a unique or primary key. Its page is
             // looked up because the offset below depends on it: root 3 with 4096-byte pages gives
             // byte 8192.
             const int root = std::stoi(
                 RawDb(file).text("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1'"));
             const int page = pageSize(file);
             overwrite(file, static_cast<long>(root - 1) * page,
                       readFile(twin.file("prefs.sqlite")).substr(static_cast<size_t>(root - 1) * page, page));
             ASSERT_EQ(RawDb(file).text("PRAGMA quick_check"), "ok");  // only a full check sees it
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        c.damage(folder.str());
        // Read before the open, as the reference for the byte comparison after the files have been
        // renamed.
        const std::map<std::string, std::string> damaged = storeFiles(folder.str());
        ASSERT_TRUE(damaged.count("prefs.sqlite"));

        ErrorLog log;
        PlayerPrefs::OpenResult opened = PlayerPrefs::Open(folder.str());
        // Damage does not make the open fail: the caller gets a working, writable store and learns
        // of the loss through RecoveredFromDamage and Notice.
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_TRUE(PlayerPrefs::RecoveredFromDamage());
        EXPECT_FALSE(PlayerPrefs::IsReadOnly());
        const std::vector<std::string> kept = keptNames(folder.str());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(PlayerPrefs::Notice().find(kept[0]), std::string::npos) << PlayerPrefs::Notice();
        EXPECT_TRUE(log.contains(kept[0]));
        // Every damaged file is kept under the kept name; the database and its WAL byte for byte (the
        // -shm is an index SQLite rebuilds from the WAL when it looks at the file).
        const std::map<std::string, std::string> now = storeFiles(folder.str());
        for (const auto& [name, bytes] : damaged) {
            SCOPED_TRACE(name);
            // The ending is carried over to the kept name: "prefs.sqlite-wal" is looked up as
            // kept[0] + "-wal", and "prefs.sqlite", whose ending is empty, as kept[0] itself.
            auto it = now.find(kept[0] + name.substr(std::string("prefs.sqlite").size()));
            // Has to stop here on a missing file, since the next check reads through the iterator.
            ASSERT_NE(it, now.end());
            EXPECT_TRUE(name.ends_with("-shm") || it->second == bytes);
        }

        // A store found damaged at the open starts empty, unlike damage met during use, where the
        // session's values are carried over.
        EXPECT_FALSE(PlayerPrefs::HasKey("record"));
        EXPECT_TRUE(PlayerPrefs::SetInt("after", 5));
        // The next session finds a sound store: nothing more to set aside or tell.
        ASSERT_TRUE(PlayerPrefs::Open(folder.str()).ok);
        EXPECT_FALSE(PlayerPrefs::RecoveredFromDamage());
        EXPECT_TRUE(PlayerPrefs::Notice().empty());
        EXPECT_EQ(PlayerPrefs::GetInt("after"), 5);
        // The same single name as before: the second open set nothing aside.
        EXPECT_EQ(keptNames(folder.str()), kept);
        PlayerPrefs::Close();
    }
}

TEST_F(PlayerPrefsTest, DamageFoundInUseMovesTheSessionsValuesToANewStore) {
    PlayerPrefs::SetString("record", record(3));
    PlayerPrefs::SetInt("count", 3);
    PlayerPrefs::SetFloat("nan", std::nanf(""));
    PlayerPrefs::Save();  // everything in the database file, the WAL spent
    const std::string file = dir.file("prefs.sqlite");
    {
        RawDb other(file);
        // Adds values that the setters cannot produce, a blob and an integer beyond 32 bits, to
        // see whether they survive the move as well.
        ASSERT_EQ(other.exec("INSERT INTO prefs VALUES ('blob', x'00ff'), ('big', 5000000000)"), SQLITE_OK);
        reopen();  // reads the other program's values
        // The insert went to the WAL, and pages there take precedence over those in the file. They
        // have to be moved first, or the intact copies would hide the damage.
        PlayerPrefs::Save();
        const int page = pageSize(file);
        // Two pages from page 2 on: with 4096-byte pages, bytes 4096 to 12287.
        overwrite(file, page, std::string(2 * page, '\xa5'));  // the table's and the index's roots
        // A commit of another connection makes the store's connection drop its cached pages.
        ASSERT_EQ(other.exec("CREATE TABLE other (x)"), SQLITE_OK);
    }

    ErrorLog log;
    // This write is the one that meets the damage, and it still succeeds: the file is set aside,
    // and the new store gets the session's values together with the new count.
    EXPECT_TRUE(PlayerPrefs::SetInt("count", 4));
    EXPECT_TRUE(PlayerPrefs::RecoveredFromDamage());
    const std::vector<std::string> kept = keptNames(dir.str());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(log.contains(kept[0]));
    EXPECT_EQ(PlayerPrefs::GetString("record"), record(3));

    reopen();
    EXPECT_FALSE(PlayerPrefs::RecoveredFromDamage());
    EXPECT_EQ(PlayerPrefs::GetString("record"), record(3));
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 4);
    // The NaN was stored as NULL, and the move keeps it as a NULL instead of dropping the key.
    EXPECT_EQ(PlayerPrefs::GetType("nan"), PlayerPrefs::Type::Null);
    PlayerPrefs::Close();
    RawDb fresh(file);
    // Read as hex because the blob begins with a zero byte, at which text() would stop.
    EXPECT_EQ(fresh.text("SELECT hex(value) FROM prefs WHERE key = 'blob'"), "00FF");
    // The type name in front shows that the number stayed an integer and did not become a real or
    // a text.
    EXPECT_EQ(fresh.text("SELECT typeof(value) || value FROM prefs WHERE key = 'big'"), "integer5000000000");
}

TEST_F(PlayerPrefsTest, ValuesOfOtherKindsAreKeptAsStoredAndCopiedFaithfully) {
    {
        RawDb other(dir.file("prefs.sqlite"));
        ASSERT_EQ(other.exec("INSERT INTO prefs VALUES ('blob', x'616263'), ('null', NULL), ('big', -5000000000), "
                             "('double', 0.1), ('text', 'abc'), ('one', 1), ('onePointZero', 1.0)"),
                  SQLITE_OK);
    }
    // Loads the rows that the other connection added after SetUp had opened the store.
    reopen();
    using T = PlayerPrefs::Type;
    const std::vector<std::pair<std::string, T>> types = {
        {"blob", T::Blob}, {"null", T::Null},          {"big", T::Int},     {"double", T::Float}, {"text", T::String},
        {"one", T::Int},   {"onePointZero", T::Float}, {"absent", T::None},
    };
    for (const auto& [key, type] : types) EXPECT_EQ(PlayerPrefs::GetType(key), type) << key;
    EXPECT_EQ(PlayerPrefs::GetString("blob", "d"), "d");
    // The type is Int, but -5000000000 lies below INT_MIN, so the default is returned and not a
    // truncated number.
    EXPECT_EQ(PlayerPrefs::GetInt("big", 7), 7);

    // Equal only as the same type: the blob is not the text of its bytes, 1 is not 1.0.
    EXPECT_FALSE(PlayerPrefs::SameValue("blob", "text"));
    EXPECT_FALSE(PlayerPrefs::SameValue("one", "onePointZero"));
    // A missing key equals nothing, not even itself, whereas a stored NULL equals a stored NULL,
    // unlike in an SQL comparison.
    EXPECT_FALSE(PlayerPrefs::SameValue("absent", "absent"));
    EXPECT_TRUE(PlayerPrefs::SameValue("null", "null"));
    for (const auto& [key, type] : types) {
        if (type == T::None) {
            // A failed copy must not leave an empty target key behind.
            EXPECT_FALSE(PlayerPrefs::CopyKey(key, "copy of " + key));
            EXPECT_FALSE(PlayerPrefs::HasKey("copy of " + key));
            continue;
        }
        EXPECT_TRUE(PlayerPrefs::CopyKey(key, "copy of " + key)) << key;
        EXPECT_TRUE(PlayerPrefs::SameValue(key, "copy of " + key)) << key;
    }
    PlayerPrefs::Close();
    RawDb after(dir.file("prefs.sqlite"));
    for (const auto& [key, type] : types) {
        if (type == T::None) continue;
        // quote() writes a value as an SQL literal, so the blob shows as X'616263' and the text as
        // 'abc'. Together with the type name this reveals a copy that changed its kind.
        const std::string show = "SELECT typeof(value) || ':' || quote(value) FROM prefs WHERE key = ";
        EXPECT_EQ(after.text(show + "'copy of " + key + "'"), after.text(show + "'" + key + "'")) << key;
    }
}

TEST_F(PlayerPrefsTest, ASecondProcessReadsTheStoreButCannotWriteIt) {
    PlayerPrefs::SetInt("count", 1);
    PlayerPrefs::Close();  // a connection must not cross fork()
    // The pipes fix the order of events: over ready the child reports that it owns the store and
    // has written 2, over done the parent lets it go on to write 3.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the unused ends closed on both sides, a read returns 0 if the other process dies,
        // instead of waiting forever.
        close(ready[0]);
        close(done[1]);
        if (!PlayerPrefs::Open(dir.str()).ok || !PlayerPrefs::SetInt("count", 2)) _exit(2);
        char c = 1;
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(3);
        _exit(PlayerPrefs::SetInt("count", 3) ? 0 : 4);  // the first process keeps writing
    }
    close(ready[1]);
    close(done[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    // The child holds the store throughout, so the default timeout would only make the test
    // slower.
    PlayerPrefs::SetBusyTimeout(100);
    ErrorLog log;
    // The counter may include failures of earlier tests in this process, so only the difference is
    // checked.
    const int64_t failedBefore = PlayerPrefs::FailedWriteCount();
    PlayerPrefs::OpenResult opened = PlayerPrefs::Open(dir.str());
    // A read-only session is reported as a failed open, yet the stored values can be read. Callers
    // must ask IsReadOnly to tell it from an unusable store.
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("in use by another process"), std::string::npos) << opened.error;
    EXPECT_TRUE(PlayerPrefs::IsReadOnly());
    EXPECT_FALSE(PlayerPrefs::Notice().empty());
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 2);
    EXPECT_FALSE(PlayerPrefs::SetInt("count", 9));
    EXPECT_FALSE(PlayerPrefs::DeleteKey("count"));
    EXPECT_FALSE(PlayerPrefs::DeleteAll());
    // One for each refused call: the SetInt, the DeleteKey and the DeleteAll.
    EXPECT_EQ(PlayerPrefs::FailedWriteCount() - failedBefore, 3);
    EXPECT_TRUE(log.contains("read-only"));
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 2);
    PlayerPrefs::Close();

    // Releases the child only after the checks are done, so its next write cannot change the count
    // they expect.
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(done[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    reopen();  // the first process has ended: this one owns the store now
    EXPECT_FALSE(PlayerPrefs::IsReadOnly());
    EXPECT_EQ(PlayerPrefs::GetInt("count"), 3);
    EXPECT_TRUE(PlayerPrefs::SetInt("count", 10));
}

TEST_F(PlayerPrefsTest, ALockHeldByAnotherConnectionGivesAReadOnlySession) {
    struct Case {
        const char* name;
        bool lockBeforeOpen;
        bool exclusive;  // readers are shut out as well
    };
    const Case cases[] = {
        {"write lock taken after the open", false, false},
        {"write lock held at the open", true, false},
        {"exclusive lock held at the open", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string file = folder.file("prefs.sqlite");
        fillStore(folder.str(), {"record"});
        // Set after the store has been filled, so only the calls that meet the lock have the short
        // wait.
        PlayerPrefs::SetBusyTimeout(100);
        ErrorLog log;
        {
            RawDb other(file);
            auto lock = [&] {
                if (c.exclusive) {
                    // On a WAL file, BEGIN EXCLUSIVE alone still lets others read. Readers are
                    // shut out only in exclusive locking mode, which must be set before the
                    // transaction starts.
                    ASSERT_EQ(other.exec("PRAGMA locking_mode=EXCLUSIVE"), SQLITE_OK);
                }
                ASSERT_EQ(other.exec(c.exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE"), SQLITE_OK);
            };
            if (c.lockBeforeOpen) {
                lock();
                PlayerPrefs::Open(folder.str());
            } else {
                ASSERT_TRUE(PlayerPrefs::Open(folder.str()).ok);
                // Here the session starts out writable; the SetString below is the call that runs
                // into the lock and turns it read-only.
                lock();
            }
            EXPECT_FALSE(PlayerPrefs::SetString("record", "changed"));
            EXPECT_TRUE(PlayerPrefs::IsReadOnly());
            EXPECT_FALSE(PlayerPrefs::SetInt("count", 1));  // refused without waiting again
            EXPECT_NE(PlayerPrefs::Notice().find("locked by another process"), std::string::npos)
                << PlayerPrefs::Notice();
            EXPECT_TRUE(log.contains("read-only"));
            // What could be read stays readable; with readers shut out nothing could.
            EXPECT_EQ(PlayerPrefs::GetString("record", "d"), c.exclusive ? "d" : record(0));
            // In exclusive locking mode the rollback does not yet free the file; the end of the
            // connection at the close of this block does.
            other.exec("ROLLBACK");
        }
        PlayerPrefs::Close();
        PlayerPrefs::SetBusyTimeout(PlayerPrefs::kDefaultBusyTimeoutMs);
        ASSERT_TRUE(PlayerPrefs::Open(folder.str()).ok);
        EXPECT_FALSE(PlayerPrefs::IsReadOnly());
        EXPECT_EQ(PlayerPrefs::GetString("record"), record(0));
        // The refused write was not queued for later: it is still absent once the lock is gone.
        EXPECT_FALSE(PlayerPrefs::HasKey("count"));
        EXPECT_FALSE(PlayerPrefs::RecoveredFromDamage());  // a lock is not damage
        PlayerPrefs::Close();
    }
}

// Another program's lock for a moment (the default wait is far longer) costs neither the open nor a write.
TEST_F(PlayerPrefsTest, AShortLockOfAnotherConnectionIsWaitedOut) {
    for (const bool atOpen : {false, true}) {
        SCOPED_TRACE(atOpen ? "at the open (readers shut out)" : "at a write");
        // Also resets the 2 that the first round leaves behind.
        PlayerPrefs::SetInt("count", 1);
        if (atOpen) PlayerPrefs::Close();
        // Held by pointer so that the thread can end the connection itself, which an exclusive
        // locking mode needs before others get in.
        auto other = std::make_unique<RawDb>(dir.file("prefs.sqlite"));
        // An exclusive locking mode on a WAL file lasts as long as the connection.
        ASSERT_EQ(other->exec(atOpen ? "PRAGMA locking_mode=EXCLUSIVE" : "PRAGMA locking_mode=NORMAL"), SQLITE_OK);
        ASSERT_EQ(other->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other->exec("COMMIT");
            other.reset();
        });
        if (atOpen) {
            EXPECT_TRUE(PlayerPrefs::Open(dir.str()).ok);
        }
        // In the write case this read returns while the lock is still held, since a writer on a
        // WAL file does not block readers.
        EXPECT_EQ(PlayerPrefs::GetInt("count"), 1);
        EXPECT_TRUE(PlayerPrefs::SetInt("count", 2));
        // The thread uses other by reference, so it has to finish before the round ends.
        release.join();
        EXPECT_FALSE(PlayerPrefs::IsReadOnly());
        reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("count"), 2);
    }
}

TEST_F(PlayerPrefsTest, WithoutOpenTheStoreFollowsTheApplicationDataFolder) {
    TempDir first, second;
    // Gives up the folder that SetUp opened explicitly, so the next call follows the application's
    // data folder.
    PlayerPrefs::Close();
    engine::Application::SetPersistentDataPath(first.str());
    // No Open comes before it: the setter opens the store at first use.
    PlayerPrefs::SetInt("level", 3);
    EXPECT_TRUE(fs::exists(first.file("prefs.sqlite")));

    engine::Application::SetPersistentDataPath(second.str());
    // The change of folder takes effect at the next call, and the value 3 stays behind in the
    // first store.
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), -1);
    PlayerPrefs::SetInt("level", 9);

    engine::Application::SetPersistentDataPath(first.str());
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), 3);

    // An explicitly opened store stays where it was opened.
    ASSERT_TRUE(PlayerPrefs::Open(second.str()).ok);
    engine::Application::SetPersistentDataPath(first.str());
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), 9);

    PlayerPrefs::Close();
    // The folder is removed at the end of this test, so later ones must not find it as the data
    // path.
    engine::Application::SetPersistentDataPath("");
}

TEST_F(PlayerPrefsTest, ConcurrentCallersAllLand) {
    constexpr int kThreads = 4, kKeys = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int k = 0; k < kKeys; ++k) {
                std::string key = std::to_string(t) + "/" + std::to_string(k);
                // Each thread has its own keys and values: thread 2 stores 2057 under "2/57". A
                // lost or misplaced write therefore shows as a wrong number.
                PlayerPrefs::SetInt(key, t * 1000 + k);
                // Reads a neighbour's key that may not exist yet. The result does not matter; the
                // call is there to mix reads with the writes of other threads.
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
    // Which thread writes last is open, but each one ends with key 99, so the text is "0/99" to
    // "3/99". Dropping two characters works while thread numbers have one digit.
    EXPECT_EQ(PlayerPrefs::GetString("shared").substr(2), std::to_string(kKeys - 1));
}

}  // namespace
