// Cost of a durable preferences write: the store's SetString of a player-record-sized text next to a
// bare SQLite upsert of the same text with the same schema and settings, so the difference is the
// store's own overhead (lock, folder check, in-memory copy).

#include "engine/prefs/PlayerPrefs.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/support/WriteTiming.h"

namespace {

std::string text2KB() {
    std::string text = "{\"IsProtocol\":true,\"diamonds\":1234,\"levels\":[";
    for (int i = 0; text.size() < 2030; ++i) text += "{\"id\":" + std::to_string(i) + ",\"score\":97},";
    text.resize(2046);
    return text + "]}";
}

void BM_PlayerPrefsSetString2KB(benchmark::State& state) {
    bench_support::BenchDir dir;
    engine::PlayerPrefs::Close();
    if (dir.path().empty() || !engine::PlayerPrefs::Open(dir.path()).ok) {
        state.SkipWithError("cannot open the store");
        return;
    }
    // Two texts in turn: SQLite skips rewriting a row whose value did not change, which would time
    // commits that write nothing.
    const std::string values[2] = {text2KB(), text2KB() + "!"};
    size_t n = 0;
    bench_support::TimeEachWrite(state, [&] { return engine::PlayerPrefs::SetString("record", values[n++ & 1]); });
    engine::PlayerPrefs::Close();
}
BENCHMARK(BM_PlayerPrefsSetString2KB)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Sqlite3Upsert2KB(benchmark::State& state) {
    bench_support::BenchDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    const std::string file = dir.path() + "/bare.sqlite";
    bool ready = !dir.path().empty() &&
                 sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr) == SQLITE_OK &&
                 sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value)",
                              nullptr, nullptr, nullptr) == SQLITE_OK &&
                 sqlite3_prepare_v2(db,
                                    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                                    -1, &upsert, nullptr) == SQLITE_OK;
    if (ready) {
        const std::string values[2] = {text2KB(), text2KB() + "!"};
        size_t n = 0;
        bench_support::TimeEachWrite(state, [&] {
            const std::string& value = values[n++ & 1];
            sqlite3_bind_text(upsert, 1, "record", -1, SQLITE_STATIC);
            sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            int rc = sqlite3_step(upsert);
            sqlite3_reset(upsert);
            return rc == SQLITE_DONE;
        });
    } else {
        state.SkipWithError(db ? sqlite3_errmsg(db) : "cannot create a folder");
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_Sqlite3Upsert2KB)->Iterations(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
