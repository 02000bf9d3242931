/*
 * Keeps typed preferences in a SQLite table, with changes buffered in pending_ until a save. A
 * read looks in the buffer first, then in the file, unless a buffered delete-all hides it. A save
 * writes the delete-all and then the changes in one SQL transaction, and empties the buffer only
 * after the commit. Opening tries the file, then a fresh or read-only one, then an in-memory
 * database. One mutex guards this state; Lock() also makes callers wait for a background open, and
 * helpers such as Lookup and SaveLocked expect it to be held.
 */
#include "platform/prefs/prefs_store.h"

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/prefs/lasting_storage.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// SQLite's name for a private in-memory database. TryOpen compares its path with this to skip the
// steps that only make sense for a file.
constexpr const char* kMemory = ":memory:";

// Not owned: the installer keeps the store alive, and the store's destructor clears this pointer.
std::atomic<PrefsStore*> g_installed{nullptr};

// For log messages only. Quotes inside the key are not escaped, so the result must not be put into
// SQL.
std::string Quoted(std::string_view key) {
    std::string out;
    out.reserve(key.size() + 2);
    out += '\'';
    out += key;
    out += '\'';
    return out;
}

// A leftover -wal or -shm counts even without the main file, so OpenFile treats the path as
// already in use and MoveAside does not pick a name that would pair its file with another one's
// journal.
bool AnyFileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec) || fs::exists(path + "-wal", ec) || fs::exists(path + "-shm", ec);
}

// sqlite3_bind_text treats a null pointer as SQL NULL, and an empty string_view may carry one.
const char* TextPtr(std::string_view text) {
    return text.data() ? text.data() : "";
}

const char* StorageName(int storage) {
    switch (storage) {
        case SQLITE_INTEGER:
            return "integer";
        case SQLITE_FLOAT:
            return "real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "blob";
        default:
            return "null";
    }
}

// The problems integrity_check finds with the file's indexes, one per line ("" when there are none), or
// nullopt when the check itself fails. quick_check, run first, vouches for the pages and the table;
// this catches what it skips: an index that disagrees with its table.
std::optional<std::string> IndexProblems(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &check, nullptr) != SQLITE_OK) {
        sqlite3_finalize(check);
        return std::nullopt;
    }
    std::string problems;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        const std::string line = text ? reinterpret_cast<const char*>(text) : "";
        if (line == "ok" || line.find("index") == std::string::npos) continue;
        problems += problems.empty() ? line : "; " + line;
    }
    sqlite3_finalize(check);
    // The loop also ends on an error, and a list cut short must not pass for a complete one.
    if (rc != SQLITE_DONE) return std::nullopt;
    return problems;
}

}  // namespace

PrefsStore::PrefsStore(Durability durability) : durability_(durability) {}

PrefsStore::~PrefsStore() {
    // compare_exchange_strong needs an lvalue to compare with and overwrites it on a mismatch. The
    // exchange clears the pointer only if this store is still the installed one, so destroying an
    // old store leaves its successor in place.
    PrefsStore* self = this;
    g_installed.compare_exchange_strong(self, nullptr);
    Close();
}

// These names are also the file format: SaveLocked writes them to the type column and ReadFromFile
// compares against the same words. Renaming one here alone would make values saved under the new
// name read back as damaged.
const char* PrefsStore::TypeName(Type type) {
    switch (type) {
        case Type::Int:
            return "int";
        case Type::Float:
            return "float";
        case Type::String:
            return "string";
    }
    return "?";
}

// Whatever is neither int nor float counts as String, so a new alternative in Value needs its own
// test here.
PrefsStore::Type PrefsStore::TypeOf(const Value& value) {
    if (std::holds_alternative<int>(value)) return Type::Int;
    if (std::holds_alternative<float>(value)) return Type::Float;
    return Type::String;
}

// ---- opening and closing ----

bool PrefsStore::Open(const std::string& dir) {
    if (IsOpen()) Close();
    JoinOpener();
    std::unique_lock lock = Lock();
    return OpenLocked(dir);
}

// Returns at once; the first call that goes through Lock() waits until the opening is done. Like
// Open, it closes an open store first, which saves its buffered changes.
void PrefsStore::OpenInBackground(const std::string& dir) {
    if (IsOpen()) Close();
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // opener is joined even when it has already finished.
    JoinOpener();
    std::unique_lock lock = Lock();
    // Set before the thread exists and while the mutex is held. Otherwise a caller could lock the
    // mutex ahead of the thread and find a store that is not open yet.
    opening_ = true;
    opener_ = std::thread([this, dir] {
        // Locks the mutex directly: Lock() would wait for opening_ to become false, which only
        // this thread brings about.
        std::unique_lock openLock(mutex_);
        OpenLocked(dir);  // a folder or file that cannot be used leaves the store in memory, logged
        opening_ = false;
        // Unlocked first, so that woken callers can take the mutex straight away.
        openLock.unlock();
        openDone_.notify_all();
    });
}

// The mutex is not recursive, so a method holding this lock must not call another one that takes
// it. That is why Open and its siblings call IsOpen() and Close() before locking.
std::unique_lock<std::mutex> PrefsStore::Lock() const {
    std::unique_lock lock(mutex_);
    openDone_.wait(lock, [this] { return !opening_; });
    return lock;
}

// Must be called without the mutex, since the opener needs it to finish and both threads would
// wait forever. The id check keeps the opener from joining itself.
void PrefsStore::JoinOpener() {
    if (opener_.joinable() && opener_.get_id() != std::this_thread::get_id()) opener_.join();
}

// Leaves pending_ alone, so values set while the store was closed stay buffered and go out with
// the next save. A false result still normally leaves a working in-memory store behind.
bool PrefsStore::OpenLocked(const std::string& dir) {
    // A newly opened file gets its own warnings, even for keys already reported in the previous
    // one.
    typeWarned_.clear();
    readFailureWarned_ = false;

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Debug::LogError("prefs: cannot create the data folder '" + dir + "' (" + ec.message() +
                        "); preferences are kept in memory and will not be saved this run");
        std::string ignored;
        TryOpen(kMemory, ignored);
        return false;
    }
    return OpenFile((fs::path(dir) / kFileName).string());
}

bool PrefsStore::OpenInMemory() {
    if (IsOpen()) Close();
    std::unique_lock lock = Lock();
    typeWarned_.clear();
    readFailureWarned_ = false;
    std::string why;
    if (TryOpen(kMemory, why) == OpenResult::Ok) return true;
    Debug::LogError("prefs: cannot create an in-memory store (" + why + "); only buffered values are kept");
    return false;
}

bool PrefsStore::OpenFile(const std::string& path) {
    // Asked before TryOpen, which creates a missing file and would make the answer true every
    // time.
    const bool existed = AnyFileExists(path);
    std::string why;
    OpenResult result = TryOpen(path, why);
    if (result == OpenResult::Ok) return true;

    // Only a file that is there and cannot be read as a store is moved aside. A file that cannot be
    // written (a full disk, a read-only folder) stays where it is and is read, so the player's progress
    // is still shown and played, and found again next run.
    if (result == OpenResult::Unusable && existed && MoveAside(path, why)) {
        if (TryOpen(path, why) == OpenResult::Ok) return true;
    } else if (result == OpenResult::Failed && existed) {
        // Kept apart from why, so the message below gives the reason writing failed, not the
        // outcome of the second attempt.
        std::string readOnlyWhy;
        if (TryOpen(path, readOnlyWhy, /*readOnly=*/true) == OpenResult::Ok) {
            Debug::LogError("prefs: cannot write to " + path + " (" + why +
                            "); saved progress is read from it, but nothing will be saved this run");
            return true;
        }
    }
    Debug::LogError("prefs: cannot use " + path + " (" + why +
                    "); preferences are kept in memory and will not be saved this run");
    std::string ignored;
    TryOpen(kMemory, ignored);
    return false;
}

// Each attempt starts from a closed handle, and each failure closes it again, so the caller can
// try another path or mode straight after. Only Ok leaves db_ and the prepared statements set. On
// failure why holds the reason, and the result tells OpenFile whether the content is unusable or
// the file merely could not be opened as asked.
PrefsStore::OpenResult PrefsStore::TryOpen(const std::string& path, std::string& why, bool readOnly) {
    CloseHandle();
    auto fail = [&](int rc) {
        // The message belongs to the handle and has to be copied before CloseHandle. SQLite
        // usually provides a handle even when opening fails; sqlite3_errstr covers the case where
        // it does not.
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseHandle();
        // Extended codes keep the primary code in the low byte. For example, SQLITE_CORRUPT_INDEX
        // is 779, and 779 & 0xff is 11, SQLITE_CORRUPT, so the result is Unusable;
        // SQLITE_IOERR_READ is 266, which gives 10, SQLITE_IOERR, and ends in Failed.
        switch (rc & 0xff) {
            case SQLITE_CORRUPT:
            case SQLITE_NOTADB:
            case SQLITE_FORMAT:
            case SQLITE_ERROR:  // e.g. a prefs table with another layout
                return OpenResult::Unusable;
            case SQLITE_CANTOPEN:
                // The file cannot be opened for writing (or at all): reading it may still work. Only a
                // file that cannot even be read is moved aside (e.g. a folder in its place).
                return readOnly ? OpenResult::Unusable : OpenResult::Failed;
            default:
                return OpenResult::Failed;
        }
    };

    const bool memory = path == kMemory;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // A file opened only for reading cannot take the write lock that exclusive locking asks for; without
    // file locks (the game is the file's only user) its WAL index still lives in heap memory.
    const char* vfs = readOnly && sqlite3_vfs_find("unix-none") ? "unix-none" : nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, vfs);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to 2000 ms for a lock held by another connection before SQLite reports the file as
    // busy.
    sqlite3_busy_timeout(db_, 2000);

    // Set before the first read, so that a file already in WAL mode never maps a -shm file: the game is
    // the file's only user, and the WAL index then lives in heap memory.
    if (!memory) {
        rc = sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }

    // Reading the header and every page catches garbage bytes and damaged trees before anything is used.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(check, 0);
        // Copied here because the text belongs to the statement and is gone once it is finalized.
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return fail(rc);
    if (verdict != "ok") {
        why = "quick_check: " + verdict;
        CloseHandle();
        return OpenResult::Unusable;
    }

    // A read-only open cannot create the table. If the file has none, preparing the SELECT below
    // fails and the file counts as unusable.
    if (!readOnly) {
        rc = sqlite3_exec(
            db_, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
            nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }

    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&select_, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&upsert_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM prefs"},
    };
    // CREATE TABLE IF NOT EXISTS accepts any existing table called prefs. Preparing these
    // statements is what notices a missing column: it gives SQLITE_ERROR, which fail() turns into
    // Unusable.
    for (auto& s : statements) {
        rc = sqlite3_prepare_v2(db_, s.sql, -1, s.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }

    // A key index that disagrees with the table would hide saved keys from every read and lose later
    // saves. The table holds the saved values, so the index is rebuilt from it; rows that repeat a key
    // (which the index kept out) give way to the newest of them, the last one written.
    if (!memory) {
        std::optional<std::string> problems = IndexProblems(db_);
        if (!problems) return fail(sqlite3_errcode(db_));
        if (!problems->empty()) {
            if (readOnly) {
                Debug::LogWarning("prefs: " + path + " has a damaged key index (" + *problems +
                                  "); it is read as it is, and some saved values may not be found");
            } else {
                int dropped = 0;
                rc = sqlite3_exec(db_, "REINDEX prefs", nullptr, nullptr, nullptr);
                // Rebuilding a unique index stops with a constraint error when two rows share a
                // key, so the repeated rows have to go before a second attempt.
                if ((rc & 0xff) == SQLITE_CONSTRAINT) {
                    // An upsert replaces its row with a new one that normally gets a higher rowid,
                    // so the highest is the newest. With 'lives' in rows 3 and 8, the subquery
                    // yields 8, row 3 is deleted and dropped becomes 1. NOT INDEXED makes the
                    // subquery read the table and not the damaged index.
                    rc = sqlite3_exec(db_,
                                      "DELETE FROM prefs WHERE rowid NOT IN "
                                      "(SELECT max(rowid) FROM prefs NOT INDEXED GROUP BY key)",
                                      nullptr, nullptr, nullptr);
                    dropped = rc == SQLITE_OK ? sqlite3_changes(db_) : 0;
                    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "REINDEX prefs", nullptr, nullptr, nullptr);
                }
                // The rebuild counts only if a second check finds nothing; a check that cannot run
                // is treated as a failure as well.
                std::optional<std::string> after = rc == SQLITE_OK ? IndexProblems(db_) : std::nullopt;
                if (!after || !after->empty()) {
                    why = "damaged key index: " + *problems + "; rebuilding it failed" +
                          (rc == SQLITE_OK ? "" : std::string(" (") + sqlite3_errmsg(db_) + ")");
                    CloseHandle();
                    return OpenResult::Unusable;
                }
                Debug::LogWarning(
                    "prefs: " + path + " had a damaged key index (" + *problems +
                    "); rebuilt it from the saved values" +
                    (dropped ? ", dropping " + std::to_string(dropped) + " older row(s) that repeated a key"
                             : std::string()));
            }
        }
    }

    // Switched only once the file is known to be ours, so a foreign file is moved aside unchanged.
    if (!memory && !readOnly) {
        sqlite3_stmt* mode = nullptr;
        const std::string wanted = PrefsJournalMode();
        rc = sqlite3_prepare_v2(db_, ("PRAGMA journal_mode=" + wanted).c_str(), -1, &mode, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        // SQLite answers with the mode now in effect and does not fail when it refuses the switch.
        // Asking for "wal" and getting "delete" back therefore only logs a warning, and the open
        // goes on.
        rc = sqlite3_step(mode);
        std::string journal;
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(mode, 0);
            journal = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(mode);
        if (rc != SQLITE_ROW) return fail(rc);
        if (journal != wanted) {
            Debug::LogWarning("prefs: " + path + " cannot use journal mode '" + wanted + "' (journal mode '" +
                              journal + "'); saves are slower but still safe");
        }
    }
    // FULL: each commit is synced to the disk before Save() returns, so a power cut cannot undo a save
    // the game has acknowledged (NORMAL would leave the last commits in the operating system's cache).
    const char* sync = durability_ == Durability::Full     ? "PRAGMA synchronous=FULL"
                       : durability_ == Durability::Normal ? "PRAGMA synchronous=NORMAL"
                                                           : "PRAGMA synchronous=OFF";
    rc = sqlite3_exec(db_, sync, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);

    readOnly_ = readOnly;
    if (!memory && !readOnly && sqlite3_db_readonly(db_, "main") == 1) {
        // SQLite fell back to reading a file it may not write (its permissions).
        readOnly_ = true;
        Debug::LogError("prefs: " + path +
                        " is read-only; saved progress is read from it, but nothing will be saved this run");
    }
    // An empty path_ marks the in-memory store from here on: SaveLocked then skips the flush, Rows
    // lists nothing, and messages name the store instead of a file.
    path_ = memory ? "" : path;
    return OpenResult::Ok;
}

// Renames the file and its journal files so that a fresh store can take the path. Returns false
// only when the main file is still in its place, and OpenFile then falls back to memory.
bool PrefsStore::MoveAside(const std::string& path, const std::string& why) {
    const std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    // The name holds the time in seconds, so two moves within one second would collide; the second
    // gets "-2" at its end, the next "-3".
    for (int n = 2; AnyFileExists(target); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, target, ec);
    // A failed rename is accepted when there is no main file, which happens if only a stray
    // journal file was found. The loop below still clears that one away.
    if (ec && fs::exists(path)) {
        Debug::LogError("prefs: " + path + " is not a usable database (" + why +
                        ") and could not be moved to " + target + " (" + ec.message() + ")");
        return false;
    }
    // The journal files belong to the old file; a stale one left next to the fresh store would be replayed
    // into it, so one that cannot be moved is removed.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, target + suffix, ec);
        if (ec) fs::remove(from, ec);
    }
    Debug::LogError("prefs: " + path + " is not a usable database (" + why + "); moved it to " + target +
                    " and started a fresh store");
    return true;
}

// Can be called in any state: finalizing a null statement does nothing, and each pointer is nulled
// afterwards. Buffered changes are not touched, so a failed open loses none of them.
void PrefsStore::CloseHandle() {
    for (sqlite3_stmt** stmt : {&select_, &upsert_, &delete_, &deleteAll_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
    readOnly_ = false;
}

// Tries one last save and then drops the buffer whatever the outcome, so changes that could not be
// written do not leak into the next file opened with this object.
void PrefsStore::Close() {
    // Comes before the lock, because the opener needs the mutex to finish. The destructor relies
    // on this too: no thread may still use the object once it is gone.
    JoinOpener();
    std::unique_lock lock = Lock();
    transactionDepth_ = 0;  // closing writes whatever an open transaction holds
    const bool saved = SaveLocked();
    if (!saved) {
        // A buffered delete-all counts as one change, so DeleteAll followed by two sets is
        // reported as 3.
        Debug::LogError("prefs: " + std::to_string(pending_.size() + (pendingDeleteAll_ ? 1 : 0)) +
                        " unsaved changes to " + (path_.empty() ? std::string("the store") : path_) +
                        " were dropped when it closed");
    }
    pending_.clear();
    pendingDeleteAll_ = false;
    CloseHandle();
}

bool PrefsStore::IsOpen() const {
    std::unique_lock lock = Lock();
    return db_ != nullptr;
}

bool PrefsStore::IsReadOnly() const {
    std::unique_lock lock = Lock();
    return readOnly_;
}

std::string PrefsStore::FilePath() const {
    std::unique_lock lock = Lock();
    return path_;
}

// ---- reading ----

PrefsStore::Stored PrefsStore::Lookup(std::string_view key) {
    if (auto it = pending_.find(key); it != pending_.end()) {
        if (!it->second) return {};
        return {true, false, TypeOf(*it->second), *it->second};
    }
    if (pendingDeleteAll_ || !select_) return {};
    return ReadFromFile(key);
}

// Tells three outcomes apart: no row, or a failed read, leaves found false; a usable row fills
// type and value; a row whose type name and storage do not fit together sets damaged, and the
// getters then return their default.
PrefsStore::Stored PrefsStore::ReadFromFile(std::string_view key) {
    Stored out;
    sqlite3_bind_text(select_, 1, TextPtr(key), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        // Any successful read, including one that finds no row, re-arms the warning, so a later
        // run of failures is logged once more.
        readFailureWarned_ = false;
        out.found = true;
        const unsigned char* typeText = sqlite3_column_text(select_, 0);
        const std::string type = typeText ? reinterpret_cast<const char*>(typeText) : "";
        const int storage = sqlite3_column_type(select_, 1);
        bool ok = false;
        if (type == "int" && storage == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(select_, 1);
            // Checked before narrowing: a stored 2147483648 is one above the largest 32-bit int
            // and counts as damaged instead of wrapping to a negative number.
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                out.type = Type::Int;
                out.value = static_cast<int>(v);
                ok = true;
            }
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            const double v = sqlite3_column_double(select_, 1);
            // Infinity is let through because SetFloat accepts it. A finite double beyond float's
            // range, such as 1e39, has no float counterpart and counts as damaged.
            if (std::isinf(v) || std::fabs(v) <= std::numeric_limits<float>::max()) {
                out.type = Type::Float;
                out.value = static_cast<float>(v);
                ok = true;
            }
        } else if (type == "string" && storage == SQLITE_TEXT) {
            const unsigned char* text = sqlite3_column_text(select_, 1);
            // Asked after the text, as SQLite advises, so the count fits the UTF-8 form. Using the
            // length keeps any zero bytes inside the string.
            const int bytes = sqlite3_column_bytes(select_, 1);
            out.type = Type::String;
            out.value = std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
            ok = true;
        }
        if (!ok) {
            out.damaged = true;
            // emplace reports true only for a key not yet in the set, so a key read every frame
            // warns once. Slot, DeleteAll and a new open make it eligible again.
            if (typeWarned_.emplace(key).second) {
                Debug::LogWarning("prefs: key " + Quoted(key) + " in " + path_ +
                                  " holds a damaged value (type '" + type + "', stored as " +
                                  StorageName(storage) + "); using the default");
            }
        }
    } else if (rc == SQLITE_DONE) {
        readFailureWarned_ = false;
    } else if (!readFailureWarned_) {
        readFailureWarned_ = true;
        Debug::LogWarning("prefs: cannot read key " + Quoted(key) + " from " +
                          (path_.empty() ? std::string("the in-memory store") : path_) + " (" +
                          sqlite3_errmsg(db_) + "); using defaults");
    }
    // Ends the read and readies the statement for the next key; binding to a statement that has
    // not been reset fails.
    sqlite3_reset(select_);
    return out;
}

void PrefsStore::WarnWrongType(std::string_view key, Type wanted, Type found) {
    if (!typeWarned_.emplace(key).second) return;
    Debug::LogWarning("prefs: key " + Quoted(key) + " holds a " + TypeName(found) + " but was read as " +
                      TypeName(wanted) + "; using the default");
}

// The one gate for the typed getters. A missing key is refused silently, a damaged one was already
// reported by ReadFromFile, and a type mismatch is never converted: after SetInt("volume", 1),
// GetFloat("volume", 0.5f) warns and returns 0.5.
bool PrefsStore::Accept(const Stored& stored, std::string_view key, Type wanted) {
    if (!stored.found || stored.damaged) return false;
    if (stored.type != wanted) {
        WarnWrongType(key, wanted, stored.type);
        return false;
    }
    return true;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) {
    std::unique_lock lock = Lock();
    Stored stored = Lookup(key);
    if (!Accept(stored, key, Type::String)) return std::string(defaultValue);
    return std::get<std::string>(std::move(stored.value));
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) {
    std::unique_lock lock = Lock();
    const Stored stored = Lookup(key);
    return Accept(stored, key, Type::Int) ? std::get<int>(stored.value) : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) {
    std::unique_lock lock = Lock();
    const Stored stored = Lookup(key);
    return Accept(stored, key, Type::Float) ? std::get<float>(stored.value) : defaultValue;
}

bool PrefsStore::HasKey(std::string_view key) {
    std::unique_lock lock = Lock();
    // True also for a damaged value or one of another type, so a getter may still return its
    // default for a key that exists.
    return Lookup(key).found;
}

// ---- writing ----

PrefsStore::Pending& PrefsStore::Slot(std::string_view key) {
    if (auto it = typeWarned_.find(key); it != typeWarned_.end()) typeWarned_.erase(it);
    if (auto it = pending_.find(key); it != pending_.end()) return it->second;
    return pending_.emplace(std::string(key), std::nullopt).first->second;
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    std::unique_lock lock = Lock();
    Slot(key).emplace(std::in_place_type<std::string>, value);
}

void PrefsStore::SetInt(std::string_view key, int value) {
    std::unique_lock lock = Lock();
    Slot(key).emplace(std::in_place_type<int>, value);
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    // SQLite stores NaN as NULL, which would read back as a damaged value.
    if (std::isnan(value)) {
        Debug::LogWarning("prefs: SetFloat(" + Quoted(key) + ") was given NaN; the key keeps its old value");
        return;
    }
    std::unique_lock lock = Lock();
    Slot(key).emplace(std::in_place_type<float>, value);
}

void PrefsStore::DeleteKey(std::string_view key) {
    std::unique_lock lock = Lock();
    // The emptied entry stays in pending_ as a record of the deletion. Erasing it would let the
    // value in the file show through again.
    Slot(key).reset();
}

void PrefsStore::DeleteAll() {
    std::unique_lock lock = Lock();
    // Earlier changes would be wiped by the delete anyway. Later ones are buffered on top, and
    // SaveLocked keeps that order.
    pending_.clear();
    pendingDeleteAll_ = true;
    typeWarned_.clear();
}

bool PrefsStore::Save() {
    std::unique_lock lock = Lock();
    if (transactionDepth_ > 0) return true;  // the transaction's commit writes the changes
    return SaveLocked();
}

// Writes everything or nothing. On any failure the SQL transaction is rolled back and the buffer
// is kept, so the next call can try the same changes again.
bool PrefsStore::SaveLocked() {
    if (pending_.empty() && !pendingDeleteAll_) return true;
    if (!db_) return false;
    if (readOnly_) return false;  // reported once, when the file was opened

    auto fail = [&]() {
        // Copied first, because running ROLLBACK replaces the handle's error message.
        const std::string reason = sqlite3_errmsg(db_);
        // Some errors make SQLite roll back by itself. Autocommit is then on again and another
        // ROLLBACK would only fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Debug::LogError("prefs: could not save " +
                        std::to_string(pending_.size() + (pendingDeleteAll_ ? 1 : 0)) + " changes to " +
                        (path_.empty() ? std::string("the in-memory store") : path_) + " (" + reason +
                        "); they stay buffered for the next save");
        return false;
    };
    auto run = [](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };

    // IMMEDIATE takes the write lock now, so a lock conflict shows up before any row has been
    // changed.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    // Has to run before the loop, or it would delete the values set after DeleteAll.
    if (pendingDeleteAll_ && !run(deleteAll_)) return fail();
    for (const auto& [key, change] : pending_) {
        sqlite3_stmt* stmt = change ? upsert_ : delete_;
        // SQLITE_STATIC makes SQLite use the bytes in place. That holds because pending_ owns them
        // and does not change until the statement has run.
        sqlite3_bind_text(stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (change) {
            sqlite3_bind_text(upsert_, 2, TypeName(TypeOf(*change)), -1, SQLITE_STATIC);
            if (const int* i = std::get_if<int>(&*change)) {
                sqlite3_bind_int64(upsert_, 3, *i);
            } else if (const float* f = std::get_if<float>(&*change)) {
                sqlite3_bind_double(upsert_, 3, *f);
            } else {
                const std::string& s = std::get<std::string>(*change);
                sqlite3_bind_text(upsert_, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        if (!run(stmt)) return fail();
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    // Cleared only after the commit; any earlier and a failed save would lose the changes.
    pending_.clear();
    pendingDeleteAll_ = false;
    if (!path_.empty()) FlushToLastingStorage();
    return true;
}

// Lists what the file holds, ordered by key. Buffered changes are saved first so that they appear,
// except inside a transaction or when that save fails. An in-memory or closed store gives an empty
// list.
std::vector<PrefsStore::Row> PrefsStore::Rows() {
    std::unique_lock lock = Lock();
    if (transactionDepth_ == 0) SaveLocked();
    std::vector<Row> rows;
    if (!db_ || path_.empty()) return rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs ORDER BY key", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        Debug::LogError("prefs: cannot list the entries of " + path_ + " (" + sqlite3_errmsg(db_) + ")");
        return rows;
    }
    auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(stmt, column);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                 : std::string();
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Row row{text(0), text(1), {}};
        switch (sqlite3_column_type(stmt, 2)) {
            case SQLITE_INTEGER:
                row.value = static_cast<long long>(sqlite3_column_int64(stmt, 2));
                break;
            case SQLITE_FLOAT:
                row.value = sqlite3_column_double(stmt, 2);
                break;
            // The row is still listed, with its value left as constructed.
            case SQLITE_NULL:
                break;
            default:
                row.value = text(2);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// ---- transactions ----

void PrefsStore::BeginTransaction() {
    std::unique_lock lock = Lock();
    ++transactionDepth_;
}

bool PrefsStore::EndTransaction() {
    std::unique_lock lock = Lock();
    // The depth may already be 0 if the store was closed in between. It then stays there, and the
    // call is an ordinary save.
    if (transactionDepth_ > 0 && --transactionDepth_ > 0) return true;
    return SaveLocked();
}

PrefsTransaction::PrefsTransaction(PrefsStore& store) : store_(store) {
    store_.BeginTransaction();
}

// Leaving the scope saves and does not undo, even when an exception is the cause. The store is
// held by reference and has to outlive this object.
PrefsTransaction::~PrefsTransaction() {
    if (open_) Commit();
}

bool PrefsTransaction::Commit() {
    if (!open_) return true;
    // Cleared before the result is known, so the destructor does not try a failed commit again;
    // the changes remain in the store's buffer for its next save.
    open_ = false;
    return store_.EndTransaction();
}

// ---- the current store ----

PrefsStore& PrefsStore::Current() {
    if (PrefsStore* store = g_installed.load()) return *store;
    // Never destroyed, so a facade call made while the process exits still finds a live store.
    static PrefsStore* fallback = [] {
        auto* store = new PrefsStore;
        store->OpenInMemory();
        Debug::LogWarning(
            "prefs: no preference store is installed; using a temporary in-memory one (nothing is saved)");
        return store;
    }();
    return *fallback;
}

// Takes no ownership. Passing null uninstalls the store, and Current() then returns the fallback.
void PrefsStore::Install(PrefsStore* store) {
    g_installed.store(store);
}

}  // namespace engine
