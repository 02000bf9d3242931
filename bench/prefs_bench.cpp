// Cost of one preference write, buffered and flushed, on a store in a temporary folder.
// Floors, measured in the same run: for a flushed write, one bare INSERT OR REPLACE in its own transaction
// through sqlite3 directly, on a file with the store's settings (exclusive locking, WAL, synchronous=FULL,
// same table); for a buffered write, the same typed value assigned into a plain in-memory map by key.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "figure.h"
#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;

// Four benchmarks write a growing counter under one key: two through the store and two through the
// bare floors that main pairs with them. Those that touch disk each own a fresh temporary folder,
// declared before the store or database so that it is deleted last. An empty path means the folder
// could not be made, and each user checks for that before opening anything. Setup stays outside
// the timed loops.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "prefs_bench_XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer, so pattern holds the real name
        // afterwards; on failure path_ stays empty.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

void BM_PrefsWrite_NoFlush(benchmark::State& state) {
    TempDir dir;
    engine::PrefsStore store;
    if (dir.Path().empty() || !store.Open(dir.Path())) {
        state.SkipWithError("cannot open a store in a temporary folder");
        return;
    }
    int n = 0;
    for (auto _ : state) store.SetInt("bench.counter", ++n);
    // Saving once after the loop keeps the flush out of the per-write time.
    store.Save();
}
BENCHMARK(BM_PrefsWrite_NoFlush);

void BM_PrefsWrite_Flush(benchmark::State& state) {
    TempDir dir;
    engine::PrefsStore store;
    if (dir.Path().empty() || !store.Open(dir.Path())) {
        state.SkipWithError("cannot open a store in a temporary folder");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        store.SetInt("bench.counter", ++n);
        // Saving inside the loop makes each iteration pay for its own flush.
        if (!store.Save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_PrefsWrite_Flush);

void BM_PrefsWrite_FloorSqliteUpsert(benchmark::State& state) {
    TempDir dir;
    sqlite3* db = nullptr;
    const std::string path = (fs::path(dir.Path()) / "floor.sqlite3").string();
    // The empty-path test comes first, so a missing folder never leads to a file in the working
    // directory.
    if (dir.Path().empty() || sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(
            db,
            "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);",
            nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open a bare sqlite3 file");
        // sqlite3_open can leave a handle even when it fails, and closing null does nothing.
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* commit = nullptr;
    // Statements are compiled once, so iterations pay only for running them.
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1, &upsert,
                       nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    int n = 0;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text(upsert, 1, "bench.counter", -1, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 3, ++n);
        sqlite3_step(upsert);
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(upsert);
        if (sqlite3_step(commit) != SQLITE_DONE) {
            state.SkipWithError("commit failed");
            // Leaving without a reset is fine, since finalize accepts a statement in any state.
            break;
        }
        sqlite3_reset(commit);
    }
    // Statements go before the connection, because sqlite3_close refuses while any remain.
    sqlite3_finalize(begin);
    sqlite3_finalize(upsert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
}
BENCHMARK(BM_PrefsWrite_FloorSqliteUpsert);

void BM_PrefsWrite_FloorMapWrite(benchmark::State& state) {
    std::map<std::string, std::variant<int64_t, double, std::string>, std::less<>> values;
    int n = 0;
    for (auto _ : state) {
        // The first pass inserts the key; later ones look it up and overwrite the value.
        values["bench.counter"] = static_cast<int64_t>(++n);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_PrefsWrite_FloorMapWrite);

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetConsoleEnabled(false);
    return bench::RunAndReport(
        argc, argv,
        {{"prefs write without flush", "BM_PrefsWrite_NoFlush", "BM_PrefsWrite_FloorMapWrite", 1, "ns"},
         {"prefs write with flush", "BM_PrefsWrite_Flush", "BM_PrefsWrite_FloorSqliteUpsert", 1, "us"}});
}
