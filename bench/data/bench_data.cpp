// Cost of one change of the player record with its save (serialise, post, committed upsert), next to
// a bare SQLite upsert of the same text with the store's schema and settings: the difference is what
// the record and the store add on top of the commit.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>

#include "bench/support/WriteTiming.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/config/GameConfig.h"
#include "game/data/PlayerData.h"
#include "game/data/PlayerLocalData.h"

namespace {

void BM_ModifDiamondSaved(benchmark::State& state) {
    bench_support::BenchDir dir;
    engine::PlayerPrefs::Close();
    if (dir.path().empty() || !engine::PlayerPrefs::Open(dir.path()).ok) {
        state.SkipWithError("cannot open the store");
        return;
    }
    game::PlayerLocalData::ResetForTests();
    game::PlayerLocalData::PullData();
    int expected = game::PlayerLocalData::playerdata.Diamond;
    bench_support::TimeEachWrite(state, [&] { return game::PlayerLocalData::ModifDiamond(1) == ++expected; });
    state.counters["record_bytes"] = static_cast<double>(game::PlayerLocalData::playerdata.ToJson().size());
    game::PlayerLocalData::ResetForTests();
    engine::PlayerPrefs::Close();
}
BENCHMARK(BM_ModifDiamondSaved)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Sqlite3UpsertRecord(benchmark::State& state) {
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
        // The texts a record change stores, serialised beforehand. Two that differ, taken in turn:
        // SQLite skips rewriting a row whose new value equals the old one, so the same text every time
        // would time a commit that writes nothing.
        game::PlayerData record = game::PlayerData::NewRecord();
        record.Diamond = 12345;
        const std::string texts[2] = {record.ToJson(), (record.Diamond++, record.ToJson())};
        size_t turn = 0;
        bench_support::TimeEachWrite(state, [&] {
            const std::string& value = texts[turn++ & 1];
            sqlite3_bind_text(upsert, 1, game::GameConfig::myLocalId, -1, SQLITE_STATIC);
            sqlite3_bind_text(upsert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            int rc = sqlite3_step(upsert);
            sqlite3_reset(upsert);
            return rc == SQLITE_DONE;
        });
        state.counters["record_bytes"] = static_cast<double>(texts[0].size());
    } else {
        state.SkipWithError(db ? sqlite3_errmsg(db) : "cannot create a folder");
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_Sqlite3UpsertRecord)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
