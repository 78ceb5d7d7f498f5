#include "engine/prefs/PlayerPrefs.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

// Storage: one row per key in a rowid table; the value column has no declared type, so SQLite keeps
// each value's storage class (TEXT, INTEGER, REAL) and the type of a key is the type of its value.
// (A rowid table, because a 2 KB value spills into overflow pages in a WITHOUT ROWID table.)
//
// Durability: WAL journal with synchronous=NORMAL, every setter a single autocommit statement. A commit
// has been written to the WAL file by the time sqlite3_step returns; the data then sits in the kernel's
// page cache, which a killed process cannot take with it, and the commit record and frame checksums
// make a half-written transaction roll back on the next open. So a process crash never loses a committed
// value nor tears one, for about 7 us per 2 KB write on a local disk (bench_prefs). FULL would add an
// fsync to every commit to survive a power cut as well; `Save()` buys that at the points the game
// chooses, by checkpointing (which syncs the WAL and the database file).
//
// Reads come from an in-memory copy loaded at open. It stays coherent because this process is the only
// writer and the copy changes only after SQLite reports the change committed. "Only writer" is enforced
// by an advisory lock on "prefs.sqlite.lock", held from open to close: a second process finds it taken
// and reads without writing, so two copies of the game never overwrite each other's saves unseen.
//
// Damage: the open runs an integrity check (the index included, which quick_check skips; a few pages
// cost well under a millisecond), and any statement that reports a corrupt file sets the file aside
// under "prefs.sqlite.damaged-<UTC time>" with its -wal and -shm. A fresh store then starts; damage
// found in use carries the in-memory copy over, so the session loses nothing it had read or written.

namespace engine {
namespace {

constexpr const char* kFileName = "prefs.sqlite";

using Type = PlayerPrefs::Type;

// A value of a kind no setter writes (a blob, a NULL, an integer beyond 32 bits). It is kept as stored,
// so copying it and carrying it over to a new store is faithful, but no getter returns it.
struct Other {
    Type type = Type::Null;
    std::string blob;
    sqlite3_int64 integer = 0;
    bool operator==(const Other&) const = default;
};
// REAL values are kept as doubles, as stored; GetFloat narrows.
using Value = std::variant<Other, std::string, int, double>;

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using Values = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string folder;               // folder of the store in use, or of the one that failed to open
    std::string file;                 // its prefs.sqlite
    bool failed = false;              // opening `folder` failed: reads give defaults until it changes
    bool readOnly = false;            // another process holds the store: reads served, writes refused
    bool recovered = false;           // a damaged file was set aside for a fresh store
    std::string notice;               // what the player should hear about either
    int lockFd = -1;                  // holds the owner lock while this process may write
    std::atomic<bool> pinned{false};  // opened by Open(): the application's data folder does not move it
    Values values;
};

// Never destroyed: an ad callback thread may still call in while static destructors run at exit, and
// an unclosed connection costs nothing (the next open replays the WAL).
Store& store() {
    static Store* s = new Store;
    return *s;
}

std::atomic<int> gBusyTimeoutMs{PlayerPrefs::kDefaultBusyTimeoutMs};
std::atomic<int64_t> gFailedWrites{0};

// Error lines are collected under the store's lock and written after it is released, so a log listener
// that reads preferences cannot deadlock. Declare it before the lock_guard.
struct DeferredLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    ~DeferredLog() {
        for (const std::string& line : lines) Debug::LogError(line);
    }
};

std::string dbError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// What a failed SQLite call means for the store.
enum class Failure { none, damaged, busy, other };

Failure classify(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Failure::none;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Failure::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Failure::busy;
    default: return Failure::other;
    }
}

struct Attempt {
    Failure failure = Failure::none;
    std::string reason;
};

Attempt failureOf(sqlite3* db, int rc) {
    return {classify(rc) == Failure::none ? Failure::other : classify(rc), dbError(db)};
}

// Closes the connection only. `keepFiles` leaves the WAL as it is instead of checkpointing it into the
// database file and removing it: a damaged file is kept exactly as found.
void closeDb(Store& s, bool keepFiles) {
    for (sqlite3_stmt** stmt : {&s.upsert, &s.remove, &s.removeAll}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (s.db && keepFiles) sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (s.db) sqlite3_close(s.db);  // the last connection checkpoints and removes the WAL
    s.db = nullptr;
}

void unlockOwner(Store& s) {
    if (s.lockFd >= 0) close(s.lockFd);  // releases the flock
    s.lockFd = -1;
}

void closeLocked(Store& s) {
    closeDb(s, s.readOnly);  // a read-only session does not even checkpoint
    unlockOwner(s);
    s.values.clear();
    s.folder.clear();
    s.file.clear();
    s.failed = false;
    s.readOnly = false;
    s.recovered = false;
    s.notice.clear();
}

// Takes the owner lock, waiting up to the busy timeout for a process that is about to let it go. False
// when another process keeps it. A folder or file system without advisory locks goes on unguarded.
bool lockOwner(Store& s) {
    int fd = ::open((s.file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(gBusyTimeoutMs.load());
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            close(fd);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.lockFd = fd;
    return true;
}

// Runs a statement that returns at most one interesting row; `firstText` receives its first column.
int runQuery(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (first && firstText) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            *firstText = text ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Value columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return std::string(text, sqlite3_column_bytes(stmt, column));
    }
    case SQLITE_INTEGER: {
        sqlite3_int64 number = sqlite3_column_int64(stmt, column);
        if (number >= INT_MIN && number <= INT_MAX) return static_cast<int>(number);
        return Other{Type::Int, {}, number};
    }
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return Other{Type::Blob, std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt, column)), 0};
    }
    default: return Other{};
    }
}

// A default-constructed string_view has a null data pointer, which SQLite would bind as NULL.
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                bindText(stmt, index, v);
            } else if constexpr (std::is_same_v<V, int>) {
                sqlite3_bind_int(stmt, index, v);
            } else if constexpr (std::is_same_v<V, double>) {
                sqlite3_bind_double(stmt, index, v);
            } else if (v.type == Type::Blob) {
                sqlite3_bind_blob(stmt, index, v.blob.data(), static_cast<int>(v.blob.size()), SQLITE_STATIC);
            } else if (v.type == Type::Int) {
                sqlite3_bind_int64(stmt, index, v.integer);
            } else {
                sqlite3_bind_null(stmt, index);
            }
        },
        value);
}

// Opens `s.file` and loads it. A read-only session neither checks nor changes the file: the process
// that holds it does that.
Attempt openDb(Store& s) {
    // Our own mutex serialises every use of the connection, so SQLite's is not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(s.file.c_str(), &s.db, flags, nullptr);
    if (rc != SQLITE_OK) return failureOf(s.db, rc);
    sqlite3_busy_timeout(s.db, gBusyTimeoutMs.load());

    if (!s.readOnly) {
        // The first statement reads the header, so a file that is not a database fails here. It runs
        // before the journal mode is set, which would write to a damaged file.
        std::string verdict;
        if ((rc = runQuery(s.db, "PRAGMA integrity_check(1)", &verdict)) != SQLITE_OK) return failureOf(s.db, rc);
        if (verdict != "ok") {
            // Drop the "*** in database main ***" line that heads the first error.
            if (auto p = verdict.find("***\n"); p != std::string::npos) verdict.erase(0, p + 4);
            return {Failure::damaged, "integrity check: " + verdict};
        }

        std::string journal;
        if ((rc = runQuery(s.db, "PRAGMA journal_mode=WAL", &journal)) != SQLITE_OK) return failureOf(s.db, rc);
        // Some file systems cannot share the WAL index; the rollback journal still commits atomically.
        if (journal != "wal") Debug::Log("PlayerPrefs: " + s.file + " uses the " + journal + " journal");

        if ((rc = runQuery(s.db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK ||
            (rc = runQuery(s.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)")) !=
                SQLITE_OK)
            return failureOf(s.db, rc);

        auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
            return (rc = sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)) == SQLITE_OK;
        };
        if (!prepare("INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                     "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                     &s.upsert) ||
            !prepare("DELETE FROM prefs WHERE key = ?1", &s.remove) || !prepare("DELETE FROM prefs", &s.removeAll))
            return failureOf(s.db, rc);
    }

    sqlite3_stmt* all = nullptr;
    if ((rc = sqlite3_prepare_v2(s.db, "SELECT key, value FROM prefs", -1, &all, nullptr)) != SQLITE_OK)
        return failureOf(s.db, rc);
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(all, 0)), sqlite3_column_bytes(all, 0));
        s.values.insert_or_assign(std::move(key), columnValue(all, 1));
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) {
        s.values.clear();
        return failureOf(s.db, rc);
    }
    return {};
}

// "20261224-172800" in UTC.
std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Moves `file` with its -wal and -shm to "<file>.damaged-<time>" (and -wal, -shm after it, so SQLite can
// open the kept copy as it was). Returns the kept name, or an empty text with `*error` set.
std::string setAside(const std::string& file, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string kept = file + ".damaged-" + utcStamp();
    for (int n = 2; fs::exists(kept, ec) || fs::exists(kept + "-wal", ec); ++n)
        kept = file + ".damaged-" + utcStamp() + "-" + std::to_string(n);
    // The WAL goes first: left behind, it would be replayed into the new store.
    for (const char* suffix : {"-wal", "-shm", ""}) {
        const std::string from = file + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, kept + suffix, ec);
        if (ec) {
            *error = "cannot move " + from + " aside: " + ec.message();
            return {};
        }
    }
    return kept;
}

// Stores every value of `values` in the (empty) store just opened, in one transaction.
bool writeAll(Store& s, const Values& values, std::string* error) {
    if (runQuery(s.db, "BEGIN") != SQLITE_OK) {
        *error = dbError(s.db);
        return false;
    }
    for (const auto& [key, value] : values) {
        bindText(s.upsert, 1, key);
        bindValue(s.upsert, 2, value);
        int rc = sqlite3_step(s.upsert);
        if (rc != SQLITE_DONE) *error = dbError(s.db);
        sqlite3_reset(s.upsert);
        sqlite3_clear_bindings(s.upsert);
        if (rc != SQLITE_DONE) {
            runQuery(s.db, "ROLLBACK");
            return false;
        }
    }
    if (runQuery(s.db, "COMMIT") == SQLITE_OK) return true;
    *error = dbError(s.db);
    runQuery(s.db, "ROLLBACK");
    return false;
}

// Turns the session read-only: the values in memory stay readable, writes are refused from now on.
void becomeReadOnly(Store& s, const std::string& why, DeferredLog& log) {
    s.readOnly = true;
    unlockOwner(s);
    s.notice = s.file + " " + why + "; this session reads it but saves nothing.";
    log.add("PlayerPrefs: " + s.notice);
}

// The file in use turned out damaged (`reason`): sets it aside and carries the values in memory, which
// are what this process read or committed, over to a fresh store. False when the store could not be
// replaced; the session is then read-only with the values it has.
bool recoverLocked(Store& s, const std::string& reason, DeferredLog& log) {
    Values values = std::move(s.values);
    s.values.clear();
    closeDb(s, true);
    std::string error;
    std::string kept = setAside(s.file, &error);
    if (!kept.empty()) {
        Attempt fresh = openDb(s);
        if (fresh.failure == Failure::none && writeAll(s, values, &error)) {
            s.values = std::move(values);
            s.recovered = true;
            s.notice = s.file + " was damaged (" + reason + "); it was kept as " + kept +
                       " and the values of this session were moved to a new store.";
            log.add("PlayerPrefs: " + s.notice);
            return true;
        }
        if (fresh.failure != Failure::none) error = fresh.reason;
        closeDb(s, false);
        s.values.clear();
    }
    s.values = std::move(values);
    becomeReadOnly(s, "is damaged (" + reason + ") and could not be replaced (" + error + ")", log);
    return false;
}

PlayerPrefs::OpenResult failLocked(Store& s, const std::string& reason, DeferredLog& log) {
    std::string folder = s.folder, file = s.file;
    closeLocked(s);
    s.folder = folder;
    s.file = file;
    s.failed = true;
    std::string error = "PlayerPrefs: cannot open " + file + ": " + reason;
    log.add(error);
    return {false, error};
}

// Opens `folder`'s store in place of the current one. On failure the store stays closed but remembers
// the folder, so the error is logged once rather than on every call.
PlayerPrefs::OpenResult openLocked(Store& s, const std::string& folder, DeferredLog& log) {
    closeLocked(s);
    s.folder = folder;
    s.file = folder + "/" + kFileName;
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    if (ec) return failLocked(s, "cannot create the folder: " + ec.message(), log);

    std::string readOnlyWhy;
    if (!lockOwner(s)) {
        s.readOnly = true;
        readOnlyWhy = "is in use by another process (another copy of the game?)";
    }
    Attempt opened = openDb(s);

    if (opened.failure == Failure::damaged && !s.readOnly) {
        closeDb(s, true);
        std::string error;
        std::string kept = setAside(s.file, &error);
        if (kept.empty()) return failLocked(s, opened.reason + "; " + error, log);
        const std::string damage = opened.reason;
        opened = openDb(s);
        if (opened.failure == Failure::none) {
            s.recovered = true;
            s.notice =
                s.file + " was damaged (" + damage + "); it was kept as " + kept + " and a new store was started.";
            log.add("PlayerPrefs: " + s.notice);
        }
    }
    if (opened.failure == Failure::busy && !s.readOnly) {
        // Locked by something other than a store of ours (a database tool, say): read what it lets us.
        closeDb(s, false);
        s.readOnly = true;
        readOnlyWhy = "is locked by another process (" + opened.reason + ")";
        opened = openDb(s);
    }
    if (s.readOnly) {
        if (opened.failure != Failure::none) readOnlyWhy += "; its values cannot be read (" + opened.reason + ")";
        becomeReadOnly(s, readOnlyWhy, log);
        return {false, "PlayerPrefs: " + s.notice};
    }
    if (opened.failure != Failure::none) return failLocked(s, opened.reason, log);
    return {true, {}};
}

bool usable(const Store& s) { return s.db != nullptr || s.readOnly; }

// Makes sure the right store is open; false when it cannot be read. `appFolder` is the application's
// data folder, looked up before the lock (resolving it may log), or null when the store is pinned.
bool ensureLocked(Store& s, const std::string* appFolder, DeferredLog& log) {
    if (s.pinned.load(std::memory_order_relaxed) || !appFolder) return usable(s);
    if ((usable(s) || s.failed) && s.folder == *appFolder) return usable(s);
    openLocked(s, *appFolder, log);
    return usable(s);
}

const std::string* appFolderUnlessPinned(Store& s) {
    return s.pinned.load(std::memory_order_relaxed) ? nullptr : &Application::persistentDataPath();
}

struct StepResult {
    int rc = SQLITE_OK;
    std::string error;
};

// Steps a bound statement once and readies it for the next use. Bindings are cleared afterwards, since
// they point at the caller's buffers.
StepResult stepOnce(sqlite3* db, sqlite3_stmt* stmt) {
    StepResult result{sqlite3_step(stmt), {}};
    if (result.rc != SQLITE_DONE) result.error = dbError(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return result;
}

// Runs one write as its own transaction. `run` binds and steps the statement it picks from `s` (the
// statements change when a damaged file is replaced, and the write is then tried once more).
template <typename Run>
bool writeLocked(Store& s, const std::string* appFolder, std::string_view key, const char* what, Run run,
                 DeferredLog& log) {
    const std::string subject = "\"" + std::string(key) + "\"";
    if (!ensureLocked(s, appFolder, log) || !s.db || s.readOnly) {
        log.add("PlayerPrefs: " + subject + " not " + what + ": " + s.file +
                (s.readOnly ? " is read-only in this session" : " is not open"));
        ++gFailedWrites;
        return false;
    }
    StepResult result = run();
    if (classify(result.rc) == Failure::damaged && recoverLocked(s, result.error, log)) result = run();
    if (result.rc == SQLITE_DONE) return true;
    if (classify(result.rc) == Failure::busy) becomeReadOnly(s, "is locked by another process", log);
    log.add("PlayerPrefs: " + subject + " not " + what + " in " + s.file + ": " + result.error);
    ++gFailedWrites;
    return false;
}

// Stores `value` under `key`; the in-memory copy changes once the write has committed.
bool storeValue(std::string_view key, const Value& value) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    bool ok = writeLocked(
        s, appFolder, key, "saved",
        [&] {
            bindText(s.upsert, 1, key);
            bindValue(s.upsert, 2, value);
            return stepOnce(s.db, s.upsert);
        },
        log);
    if (!ok) return false;
    if (auto it = s.values.find(key); it != s.values.end()) {
        it->second = value;
    } else {
        s.values.emplace(std::string(key), value);
    }
    return true;
}

// Calls `use` with the value under `key` (null when absent) while the store is locked; `fallback` when
// the store cannot be read.
template <typename T, typename Use> T withValue(std::string_view key, T fallback, Use use) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) return fallback;
    auto it = s.values.find(key);
    return use(it == s.values.end() ? nullptr : &it->second);
}

}  // namespace

PlayerPrefs::OpenResult PlayerPrefs::Open(const std::string& folder) {
    Store& s = store();
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    s.pinned.store(true, std::memory_order_relaxed);
    return openLocked(s, folder, log);
}

void PlayerPrefs::Close() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    closeLocked(s);
    s.pinned.store(false, std::memory_order_relaxed);
}

bool PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    return storeValue(key, Value(std::in_place_type<std::string>, value));
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return withValue(key, std::string(defaultValue), [&](const Value* value) {
        const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
        return text ? *text : std::string(defaultValue);
    });
}

bool PlayerPrefs::SetInt(std::string_view key, int value) { return storeValue(key, Value(value)); }

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return withValue(key, defaultValue, [&](const Value* value) {
        const int* number = value ? std::get_if<int>(value) : nullptr;
        return number ? *number : defaultValue;
    });
}

bool PlayerPrefs::SetFloat(std::string_view key, float value) {
    // SQLite turns a NaN into NULL; the cached copy mirrors what the file holds.
    return storeValue(key, std::isnan(value) ? Value(Other{}) : Value(static_cast<double>(value)));
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return withValue(key, defaultValue, [&](const Value* value) {
        const double* number = value ? std::get_if<double>(value) : nullptr;
        return number ? static_cast<float>(*number) : defaultValue;
    });
}

PlayerPrefs::Type PlayerPrefs::GetType(std::string_view key) {
    return withValue(key, Type::None, [](const Value* value) {
        if (!value) return Type::None;
        if (const Other* other = std::get_if<Other>(value)) return other->type;
        if (std::holds_alternative<std::string>(*value)) return Type::String;
        return std::holds_alternative<int>(*value) ? Type::Int : Type::Float;
    });
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return withValue(key, false, [](const Value* value) { return value != nullptr; });
}

bool PlayerPrefs::SameValue(std::string_view key, std::string_view otherKey) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) return false;
    auto a = s.values.find(key), b = s.values.find(otherKey);
    return a != s.values.end() && b != s.values.end() && a->second == b->second;
}

bool PlayerPrefs::CopyKey(std::string_view from, std::string_view to) {
    // A copy, so the value stays valid while the write may replace the store's in-memory map.
    std::optional<Value> value = withValue(from, std::optional<Value>(),
                                           [](const Value* v) { return v ? std::optional<Value>(*v) : std::nullopt; });
    if (!value) {
        Debug::LogError("PlayerPrefs: \"" + std::string(from) + "\" not copied: there is no such key");
        ++gFailedWrites;
        return false;
    }
    return storeValue(to, *value);
}

bool PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    bool ok = writeLocked(
        s, appFolder, key, "deleted",
        [&] {
            bindText(s.remove, 1, key);
            return stepOnce(s.db, s.remove);
        },
        log);
    if (!ok) return false;
    if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
    return true;
}

bool PlayerPrefs::DeleteAll() {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    bool ok = writeLocked(
        s, appFolder, "*", "deleted", [&] { return stepOnce(s.db, s.removeAll); }, log);
    if (!ok) return false;
    s.values.clear();
    return true;
}

void PlayerPrefs::Save() {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log) || !s.db || s.readOnly) return;
    // With a single connection there are no readers to wait for, so a passive checkpoint copies the
    // whole WAL, syncing it before and the database file after.
    int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (classify(rc) == Failure::damaged) {
        if (!recoverLocked(s, dbError(s.db), log)) return;
        rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) log.add("PlayerPrefs: cannot save " + s.file + ": " + dbError(s.db));
}

bool PlayerPrefs::RecoveredFromDamage() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.recovered;
}

bool PlayerPrefs::IsReadOnly() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.readOnly;
}

std::string PlayerPrefs::Notice() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.notice;
}

int64_t PlayerPrefs::FailedWriteCount() { return gFailedWrites.load(); }

void PlayerPrefs::SetBusyTimeout(int milliseconds) { gBusyTimeoutMs.store(milliseconds < 0 ? 0 : milliseconds); }

}  // namespace engine
