// Cuts the power under a process that keeps saving preferences, at random moments, and checks after every
// cut that the file is intact and that no acknowledged (saved) write was lost.
//
//   prefs_power_cut [--cuts N] [--seed S] [--synchronous full|normal|off]
//
// A file system layer over the real one remembers, per file, every write and truncation not yet synced.
// The store writes in a loop: counter = n, note = n % 257 characters, Save(), and n counts as acknowledged
// once Save() returns true. After a random number of file operations the power goes: every unsynced change
// is undone on the real files, the interrupted write may leave a torn prefix of itself, and every later
// operation fails. Then the file is checked with sqlite3's integrity_check, the store is reopened and its
// counter must be at least the last acknowledged n (and counter and note must come from the same save).
// The next round continues from the stored counter. Prints one line:
//   power cuts: N, lost acknowledged writes: L, corrupt stores: C
// and exits non-zero when L or C is not zero or a round could not run. --synchronous chooses the store's
// durability setting (full is the game's), to show what the weaker ones lose.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNoteModulo = 257;
constexpr int kMaxOpsBeforeCut = 600;  // writes and syncs: a few hundred saves, and now and then a checkpoint
constexpr int kSectorBytes = 512;

// ---- the power-cut file system ----

namespace power {

struct Change {
    sqlite3_int64 offset = 0;
    std::string oldBytes;  // what the write replaced (or the truncation cut off)
    sqlite3_int64 sizeBefore = 0;
};

struct File {
    sqlite3_file base;
    std::vector<Change>* unsynced;  // the entry of its path in `unsynced` below
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;
std::mt19937_64* rng = nullptr;
bool dead = false;
long long opsLeft = -1;  // the operation at which the power goes; -1 never
// Per path, not per open file: closing a file does not make its cached writes durable.
std::map<std::string, std::vector<Change>> unsynced;

sqlite3_file* In(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->inner();
}
std::vector<Change>& Unsynced(sqlite3_file* f) {
    return *reinterpret_cast<File*>(f)->unsynced;
}

sqlite3_int64 SizeOf(sqlite3_file* f) {
    sqlite3_int64 size = 0;
    In(f)->pMethods->xFileSize(In(f), &size);
    return size;
}

std::string ReadRange(sqlite3_file* f, sqlite3_int64 offset, sqlite3_int64 size) {
    const sqlite3_int64 end = SizeOf(f);
    if (offset >= end || size <= 0) return {};
    std::string bytes(static_cast<size_t>(std::min(size, end - offset)), '\0');
    In(f)->pMethods->xRead(In(f), bytes.data(), static_cast<int>(bytes.size()), offset);
    return bytes;
}

// Puts a file back as its last sync left it, newest change first.
void RollBack(const std::string& path, std::vector<Change>& changes) {
    if (changes.empty()) return;
    std::vector<char> space(static_cast<size_t>(real->szOsFile));
    auto* f = reinterpret_cast<sqlite3_file*>(space.data());
    int flags = 0;
    if (real->xOpen(real, path.c_str(), f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags) ==
        SQLITE_OK) {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            if (!it->oldBytes.empty())
                f->pMethods->xWrite(f, it->oldBytes.data(), static_cast<int>(it->oldBytes.size()),
                                    it->offset);
            f->pMethods->xTruncate(f, it->sizeBefore);
        }
        f->pMethods->xSync(f, SQLITE_SYNC_NORMAL);
        f->pMethods->xClose(f);
    }
    changes.clear();
}

void CutNow() {
    for (auto& [path, changes] : unsynced) RollBack(path, changes);
    dead = true;
}

// True when this operation is the one during which the power goes.
bool CutsHere() {
    if (dead) return true;
    if (opsLeft < 0 || --opsLeft > 0) return false;
    return true;
}

int Close(sqlite3_file* f) {
    return In(f)->pMethods->xClose(In(f));
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return dead ? SQLITE_IOERR_READ : In(f)->pMethods->xRead(In(f), p, n, o);
}
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (dead) return SQLITE_IOERR_WRITE;
    if (CutsHere()) {
        CutNow();
        // The interrupted write may have reached the disk in part: whole sectors from its start.
        const int sectors = n / kSectorBytes;
        const int kept = sectors > 0 ? static_cast<int>((*rng)() % static_cast<uint64_t>(sectors + 1)) : 0;
        if (kept > 0) {
            In(f)->pMethods->xWrite(In(f), p, kept * kSectorBytes, o);
            In(f)->pMethods->xSync(In(f), SQLITE_SYNC_NORMAL);
        }
        return SQLITE_IOERR_WRITE;
    }
    Unsynced(f).push_back({o, ReadRange(f, o, n), SizeOf(f)});
    return In(f)->pMethods->xWrite(In(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (dead) return SQLITE_IOERR_TRUNCATE;
    const sqlite3_int64 before = SizeOf(f);
    Unsynced(f).push_back({size, ReadRange(f, size, before - size), before});
    return In(f)->pMethods->xTruncate(In(f), size);
}
int Sync(sqlite3_file* f, int) {
    if (dead) return SQLITE_IOERR_FSYNC;
    if (CutsHere()) {
        CutNow();
        return SQLITE_IOERR_FSYNC;
    }
    // Durable from here on. The real sync is skipped: this layer decides what a cut keeps, so the run
    // does not wait for the disk.
    Unsynced(f).clear();
    return SQLITE_OK;
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) {
    return dead ? SQLITE_IOERR_FSTAT : In(f)->pMethods->xFileSize(In(f), s);
}
int Lock(sqlite3_file* f, int l) {
    return dead ? SQLITE_IOERR_LOCK : In(f)->pMethods->xLock(In(f), l);
}
int Unlock(sqlite3_file* f, int l) {
    return In(f)->pMethods->xUnlock(In(f), l);
}
int CheckLock(sqlite3_file* f, int* r) {
    return In(f)->pMethods->xCheckReservedLock(In(f), r);
}
int Control(sqlite3_file* f, int op, void* a) {
    return In(f)->pMethods->xFileControl(In(f), op, a);
}
int SectorSize(sqlite3_file* f) {
    return In(f)->pMethods->xSectorSize(In(f));
}
int Device(sqlite3_file* f) {
    return In(f)->pMethods->xDeviceCharacteristics(In(f));
}
// Version 1 methods: no shared memory. The store never needs it (exclusive locking keeps the WAL index
// in heap memory), and a store that did would fail to open here.
const sqlite3_io_methods methods = {1,       Close,   Read,      Write,   Truncate,   Sync,   FileSize,
                                    Lock,    Unlock,  CheckLock, Control, SectorSize, Device, nullptr,
                                    nullptr, nullptr, nullptr,   nullptr, nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    f->pMethods = nullptr;
    if (dead) return SQLITE_CANTOPEN;
    int rc = real->xOpen(real, name, In(f), flags, out);
    if (rc != SQLITE_OK) return rc;
    reinterpret_cast<File*>(f)->unsynced = &unsynced[name ? name : ""];
    f->pMethods = &methods;
    return SQLITE_OK;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (dead) return SQLITE_IOERR_DELETE;
    unsynced.erase(name);  // a removed file has nothing left to roll back
    return real->xDelete(real, name, syncDir);
}

void Install(std::mt19937_64& random) {
    rng = &random;
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "power-cut";
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.pAppData = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}

}  // namespace power

std::string IntegrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, power::real->zName) != SQLITE_OK) {
        verdict = std::string("cannot open: ") + sqlite3_errmsg(db);
    } else {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK) {
            verdict = sqlite3_errmsg(db);
        } else {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(stmt, 0);
                if (!verdict.empty()) verdict += "; ";
                verdict += text ? reinterpret_cast<const char*>(text) : "";
            }
            if (verdict.empty()) verdict = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return verdict;
}

}  // namespace

int main(int argc, char** argv) {
    int cuts = 200;
    std::uint64_t seed = std::random_device{}();
    auto durability = engine::PrefsStore::Durability::Full;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--cuts" && !next.empty()) {
            cuts = std::atoi(argv[++i]);
        } else if (arg == "--seed" && !next.empty()) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--synchronous" && (next == "full" || next == "normal" || next == "off")) {
            durability = next == "full"     ? engine::PrefsStore::Durability::Full
                         : next == "normal" ? engine::PrefsStore::Durability::Normal
                                            : engine::PrefsStore::Durability::Off;
            ++i;
        } else {
            std::fprintf(stderr, "usage: %s [--cuts N] [--seed S] [--synchronous full|normal|off]\n",
                         argv[0]);
            return 2;
        }
    }
    engine::Debug::SetConsoleEnabled(false);  // stdout carries only the figure line

    std::string pattern = (fs::temp_directory_path() / "prefs_power_cut_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string dir = pattern;
    const std::string dbPath = (fs::path(dir) / engine::PrefsStore::kFileName).string();

    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> opsBeforeCut(1, kMaxOpsBeforeCut);
    power::Install(rng);

    int done = 0, lost = 0, corrupt = 0, failed = 0;
    int lastAck = 0;  // the highest value a Save() acknowledged
    for (int round = 0; round < cuts; ++round) {
        power::dead = false;
        power::opsLeft = opsBeforeCut(rng);
        {
            engine::PrefsStore store(durability);
            if (store.Open(dir) && !store.IsReadOnly()) {
                int n = store.GetInt("counter", 0);
                while (!power::dead) {
                    ++n;
                    store.SetInt("counter", n);
                    store.SetString("note", std::string(static_cast<size_t>(n % kNoteModulo), 'n'));
                    if (store.Save()) lastAck = n;
                }
            }
            if (!power::dead) {
                std::fprintf(stderr, "round %d: the store stopped writing before the power went\n", round);
                ++failed;
                continue;
            }
        }  // the dead disk refuses whatever closing the store tries
        power::opsLeft = -1;
        power::dead = false;
        ++done;

        bool bad = false;
        if (fs::exists(dbPath)) {
            const std::string verdict = IntegrityCheck(dbPath);
            if (verdict != "ok") {
                std::fprintf(stderr, "round %d: integrity_check: %s\n", round, verdict.c_str());
                bad = true;
            }
        }
        engine::LogCapture log;
        engine::PrefsStore store(durability);
        if (!store.Open(dir)) bad = true;
        const int stored = store.GetInt("counter", 0);
        const std::string note = store.GetString("note");
        for (const auto& line : log.Lines()) {
            std::fprintf(stderr, "round %d: store %s: %s\n", round, engine::LogLevelName(line.level),
                         line.text.c_str());
            bad = true;
        }
        if (stored > lastAck + 1) {  // a cut save may land, but at most the one in flight
            std::fprintf(stderr, "round %d: stored %d but the last acknowledged was %d\n", round, stored,
                         lastAck);
            bad = true;
        }
        if (note.size() != static_cast<size_t>(stored % kNoteModulo)) {
            std::fprintf(stderr,
                         "round %d: counter %d and note of %zu characters come from different saves\n", round,
                         stored, note.size());
            bad = true;
        }
        if (stored < lastAck) {
            std::fprintf(stderr, "round %d: acknowledged %d but stored %d\n", round, lastAck, stored);
            ++lost;
        }
        if (bad) ++corrupt;
        store.Close();
        lastAck = stored;  // the next round continues from what is stored
    }

    std::printf("power cuts: %d, lost acknowledged writes: %d, corrupt stores: %d\n", done, lost, corrupt);
    const bool ok = lost == 0 && corrupt == 0 && failed == 0 && done == cuts;
    if (!ok)
        std::fprintf(stderr, "rerun with --seed %llu to repeat these cuts\n",
                     static_cast<unsigned long long>(seed));
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
