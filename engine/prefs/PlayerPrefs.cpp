#include "engine/prefs/PlayerPrefs.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"

#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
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
// writer and the copy changes only after SQLite reports the change committed.

namespace engine {
namespace {

constexpr const char* kFileName = "prefs.sqlite";

// std::monostate marks a row of a kind this store never writes (a blob, a NULL, an integer beyond 32
// bits): the key exists, but no getter returns it.
using Value = std::variant<std::monostate, std::string, int, float>;

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

struct Store {
    std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string folder;               // folder of the store in use, or of the one that failed to open
    std::string file;                 // its prefs.sqlite
    bool failed = false;              // opening `folder` failed: reads give defaults until it changes
    std::atomic<bool> pinned{false};  // opened by Open(): the application's data folder does not move it
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values;
};

// Never destroyed: an ad callback thread may still call in while static destructors run at exit, and
// an unclosed connection costs nothing (the next open replays the WAL).
Store& store() {
    static Store* s = new Store;
    return *s;
}

// Error lines are collected under the store's lock and written after it is released, so a log listener
// that reads preferences cannot deadlock. Declare it before the lock_guard.
struct DeferredLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    ~DeferredLog() {
        for (const std::string& line : lines) Debug::LogError(line);
    }
};

void closeLocked(Store& s) {
    for (sqlite3_stmt** stmt : {&s.upsert, &s.remove, &s.removeAll}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (s.db) sqlite3_close(s.db);  // the last connection checkpoints and removes the WAL
    s.db = nullptr;
    s.values.clear();
    s.folder.clear();
    s.file.clear();
    s.failed = false;
}

std::string dbError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Returns the reason the store cannot be used, or an empty string once `s` is open and loaded.
std::string openFile(Store& s) {
    if (s.folder.empty()) return "no folder given";
    std::error_code ec;
    std::filesystem::create_directories(s.folder, ec);
    if (ec) return "cannot create the folder: " + ec.message();

    // Our own mutex serialises every use of the connection, so SQLite's is not needed.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(s.file.c_str(), &s.db, flags, nullptr) != SQLITE_OK) return dbError(s.db);

    // The first statement reads the header, so a file that is not a database fails here.
    sqlite3_stmt* mode = nullptr;
    if (sqlite3_prepare_v2(s.db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK) return dbError(s.db);
    int rc = sqlite3_step(mode);
    const unsigned char* journalText = rc == SQLITE_ROW ? sqlite3_column_text(mode, 0) : nullptr;
    std::string journal = journalText ? reinterpret_cast<const char*>(journalText) : "";
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return dbError(s.db);
    // Some file systems cannot share the WAL index; the rollback journal still commits atomically.
    if (journal != "wal") Debug::Log("PlayerPrefs: " + s.file + " uses the " + journal + " journal");

    if (!exec(s.db, "PRAGMA synchronous=NORMAL") ||
        !exec(s.db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)"))
        return dbError(s.db);

    auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(s.db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK;
    };
    if (!prepare("INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                 &s.upsert) ||
        !prepare("DELETE FROM prefs WHERE key = ?1", &s.remove) || !prepare("DELETE FROM prefs", &s.removeAll))
        return dbError(s.db);

    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT key, value FROM prefs", -1, &all, nullptr) != SQLITE_OK) return dbError(s.db);
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(all, 0)), sqlite3_column_bytes(all, 0));
        Value value;
        switch (sqlite3_column_type(all, 1)) {
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
            value = std::string(text, sqlite3_column_bytes(all, 1));
            break;
        }
        case SQLITE_INTEGER: {
            sqlite3_int64 number = sqlite3_column_int64(all, 1);
            if (number >= INT_MIN && number <= INT_MAX) value = static_cast<int>(number);
            break;
        }
        case SQLITE_FLOAT: value = static_cast<float>(sqlite3_column_double(all, 1)); break;
        default: break;
        }
        s.values.insert_or_assign(std::move(key), std::move(value));
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return dbError(s.db);
    return {};
}

// Opens `folder`'s store in place of the current one. On failure the store stays closed but remembers
// the folder, so the error is logged once rather than on every call.
PlayerPrefs::OpenResult openLocked(Store& s, const std::string& folder, DeferredLog& log) {
    closeLocked(s);
    s.folder = folder;
    s.file = folder + "/" + kFileName;
    std::string reason = openFile(s);
    if (reason.empty()) return {true, {}};
    std::string file = s.file;
    closeLocked(s);
    s.folder = folder;
    s.file = file;
    s.failed = true;
    std::string error = "PlayerPrefs: cannot open " + file + ": " + reason;
    log.add(error);
    return {false, error};
}

// Makes sure the right store is open; false when it cannot be used. `appFolder` is the application's
// data folder, looked up before the lock (resolving it may log), or null when the store is pinned.
bool ensureLocked(Store& s, const std::string* appFolder, DeferredLog& log) {
    if (s.pinned.load(std::memory_order_relaxed) || !appFolder) return s.db != nullptr;
    if ((s.db || s.failed) && s.folder == *appFolder) return s.db != nullptr;
    return openLocked(s, *appFolder, log).ok;
}

const std::string* appFolderUnlessPinned(Store& s) {
    return s.pinned.load(std::memory_order_relaxed) ? nullptr : &Application::persistentDataPath();
}

// Runs one prepared write (already bound) as its own transaction. Bindings are cleared afterwards,
// since they point at the caller's buffers.
bool stepWrite(Store& s, sqlite3_stmt* stmt, std::string_view key, const char* what, DeferredLog& log) {
    int rc = sqlite3_step(stmt);
    std::string error = rc == SQLITE_DONE ? std::string() : dbError(s.db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc == SQLITE_DONE) return true;
    log.add("PlayerPrefs: cannot " + std::string(what) + " \"" + std::string(key) + "\" in " + s.file + ": " + error);
    return false;
}

// A default-constructed string_view has a null data pointer, which SQLite would bind as NULL.
void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()), SQLITE_STATIC);
}

void bindKey(sqlite3_stmt* stmt, std::string_view key) { bindText(stmt, 1, key); }

// `cached` gives the in-memory copy, made only once the write has committed.
template <typename Bind, typename Cached>
bool write(std::string_view key, Bind bindValue, Cached cached) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) {
        log.add("PlayerPrefs: \"" + std::string(key) + "\" not saved: " + s.file + " is not open");
        return false;
    }
    bindKey(s.upsert, key);
    bindValue(s.upsert);
    if (!stepWrite(s, s.upsert, key, "save", log)) return false;
    if (auto it = s.values.find(key); it != s.values.end()) {
        it->second = cached();
    } else {
        s.values.emplace(std::string(key), cached());
    }
    return true;
}

template <typename T>
T read(std::string_view key, T defaultValue) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) return defaultValue;
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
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
    return write(
        key,
        [&](sqlite3_stmt* stmt) { bindText(stmt, 2, value); },
        [&] { return Value(std::in_place_type<std::string>, value); });
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (ensureLocked(s, appFolder, log)) {
        auto it = s.values.find(key);
        if (it != s.values.end()) {
            if (const std::string* text = std::get_if<std::string>(&it->second)) return *text;
        }
    }
    return std::string(defaultValue);
}

bool PlayerPrefs::SetInt(std::string_view key, int value) {
    return write(
        key, [&](sqlite3_stmt* stmt) { sqlite3_bind_int(stmt, 2, value); }, [&] { return Value(value); });
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return read<int>(key, defaultValue); }

bool PlayerPrefs::SetFloat(std::string_view key, float value) {
    // SQLite turns a NaN into NULL; the cached copy mirrors what the file holds.
    return write(
        key, [&](sqlite3_stmt* stmt) { sqlite3_bind_double(stmt, 2, value); },
        [&] { return std::isnan(value) ? Value() : Value(value); });
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return read<float>(key, defaultValue); }

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    return ensureLocked(s, appFolder, log) && s.values.find(key) != s.values.end();
}

bool PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) {
        log.add("PlayerPrefs: \"" + std::string(key) + "\" not deleted: " + s.file + " is not open");
        return false;
    }
    bindKey(s.remove, key);
    if (!stepWrite(s, s.remove, key, "delete", log)) return false;
    if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
    return true;
}

bool PlayerPrefs::DeleteAll() {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) {
        log.add("PlayerPrefs: keys not deleted: " + s.file + " is not open");
        return false;
    }
    if (!stepWrite(s, s.removeAll, "*", "delete", log)) return false;
    s.values.clear();
    return true;
}

void PlayerPrefs::Save() {
    Store& s = store();
    const std::string* appFolder = appFolderUnlessPinned(s);
    DeferredLog log;
    std::lock_guard lock(s.mutex);
    if (!ensureLocked(s, appFolder, log)) return;
    // With a single connection there are no readers to wait for, so a passive checkpoint copies the
    // whole WAL, syncing it before and the database file after.
    int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) log.add("PlayerPrefs: cannot save " + s.file + ": " + dbError(s.db));
}

}  // namespace engine
