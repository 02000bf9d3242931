#pragma once
// The player's preferences and small saved values: a typed key-value store in one SQLite file
// (prefs.sqlite3 in the data folder), with writes buffered in memory until Save().
//
// Durability: the file runs in WAL mode with synchronous=FULL, so a Save() that returns true has its
// commit on the disk: it survives the game being killed and a power cut at any later moment, and the
// file always reopens consistent. Writes not yet saved live only in memory and are lost by a crash;
// they never damage the file. The game is the file's only user, so the store holds it with exclusive
// locking: the WAL index lives in heap memory instead of a memory-mapped -shm file, whose pages a full
// disk could leave unbacked (a SIGBUS instead of an error).
//
// A game event that writes several entries (a win's coins, next level and keys) wraps them in a
// PrefsTransaction so that they reach the disk together or not at all.
//
// The journal settings live in one place (TryOpen): on the web the store uses a rollback journal
// instead, and each Save() is mirrored to the browser's storage (platform/prefs/lasting_storage.h).
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefsStore {
  public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    // How far a commit is pushed before Save() returns. Full is the game's setting; the weaker ones
    // exist so that the power-cut test can show what they lose.
    enum class Durability { Full, Normal, Off };

    // A store that is not open yet: reads see only buffered writes and Save() keeps them in memory.
    explicit PrefsStore(Durability durability = Durability::Full);
    // Saves buffered writes, then closes.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (or creates) dir/prefs.sqlite3, creating dir when missing. A file that is not a usable
    // database is moved aside to prefs.sqlite3.corrupt-<unix time> and a fresh store replaces it. A file
    // that cannot be opened for writing (a full disk, a read-only folder) is opened read-only: the saved
    // progress is read and played, changes stay in memory, and an error says nothing is saved this run.
    // Returns false when no file could be used at all; the store then runs in memory (an error is logged).
    bool Open(const std::string& dir);
    // Open(dir) on a thread of its own, so that the game starts meanwhile: every call made before it is
    // done waits for it, so each read sees the saved values and each write lands in the opened file.
    // Where it cannot be opened, the store runs in memory, as after a failed Open (logged there).
    void OpenInBackground(const std::string& dir);
    // A store that lives only in memory (headless tests, tools).
    bool OpenInMemory();
    // Saves buffered writes and closes the file. The store may be opened again afterwards.
    void Close();

    bool IsOpen() const;
    // True for a file opened read-only because it could not be written: Save() keeps changes in memory.
    bool IsReadOnly() const;
    // The database file, or "" for an in-memory or closed store.
    std::string FilePath() const;

    // Reads see buffered writes at once. A key that holds another type gives the default and a warning.
    std::string GetString(std::string_view key, std::string_view defaultValue = "");
    int GetInt(std::string_view key, int defaultValue = 0);
    float GetFloat(std::string_view key, float defaultValue = 0.f);
    bool HasKey(std::string_view key);

    // Writes are buffered until Save(); a write replaces the key whatever type it held.
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every buffered change in one transaction. On failure the changes stay buffered for the
    // next Save() and an error is logged; returns false then. While a PrefsTransaction is open the
    // write waits for it: Save() returns true and the transaction's commit writes the changes.
    bool Save();

    // Every row of the file, read through the store after saving buffered writes, ordered by key: the
    // stored type name and the value as SQLite holds it. Empty for an in-memory or closed store.
    struct Row {
        std::string key;
        std::string type;
        std::variant<std::monostate, long long, double, std::string> value;
    };
    std::vector<Row> Rows();

    // The store the static facades use: the installed one, or a built-in in-memory store when none is
    // installed, so a call never fails. Install(nullptr) removes the installed store; a store that is
    // destroyed while installed removes itself.
    static PrefsStore& Current();
    static void Install(PrefsStore* store);

  private:
    friend class PrefsTransaction;
    void BeginTransaction();
    bool EndTransaction();
    // Save() without the transaction check. Caller holds mutex_.
    bool SaveLocked();
    // Holds mutex_ once a background open is done.
    std::unique_lock<std::mutex> Lock() const;
    void JoinOpener();
    // Open() for a caller that holds mutex_.
    bool OpenLocked(const std::string& dir);

    enum class Type { Int, Float, String };
    using Value = std::variant<int, float, std::string>;
    // A buffered change: a new value, or nullopt for a deleted key.
    using Pending = std::optional<Value>;

    struct Stored {
        bool found = false;
        bool damaged = false;  // the row is there but its value is unreadable (already reported)
        Type type = Type::Int;
        Value value;
    };

    static const char* TypeName(Type type);
    static Type TypeOf(const Value& value);

    // How an open attempt ended: usable; unusable, so the file itself is bad and is moved aside; or
    // failed for a reason moving the file would not cure (locked, read-only, I/O trouble).
    enum class OpenResult { Ok, Unusable, Failed };

    bool OpenFile(const std::string& path);
    OpenResult TryOpen(const std::string& path, std::string& why, bool readOnly = false);
    bool MoveAside(const std::string& path, const std::string& why);
    void CloseHandle();

    // The value of key as the reader sees it (buffered first, then the file). Caller holds mutex_.
    Stored Lookup(std::string_view key);
    Stored ReadFromFile(std::string_view key);
    // The buffered change for key, made empty (deleted) when there is none yet. Caller holds mutex_.
    Pending& Slot(std::string_view key);
    void WarnWrongType(std::string_view key, Type wanted, Type found);
    // True when a typed read may use stored.value; false gives the reader its default.
    bool Accept(const Stored& stored, std::string_view key, Type wanted);

    mutable std::mutex mutex_;
    mutable std::condition_variable openDone_;
    bool opening_ = false;  // a background open is under way
    std::thread opener_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::string path_;
    const Durability durability_;
    bool readOnly_ = false;
    int transactionDepth_ = 0;

    std::map<std::string, Pending, std::less<>> pending_;
    bool pendingDeleteAll_ = false;

    // Keys already warned about for a type mismatch (cleared when the key is written), and whether the
    // current run of failed reads has been reported, so a per-frame read does not flood the log.
    std::set<std::string, std::less<>> typeWarned_;
    bool readFailureWarned_ = false;
};

// Saves the writes of one game event together or not at all. While it is open, Save() calls (the record
// holders flush after every change) wait; Commit(), or the destructor when Commit() was not called,
// writes every buffered change in one SQLite transaction. Transactions nest: the outermost one commits.
// Keep one within a single stretch of code; do not hold it across frames.
class PrefsTransaction {
  public:
    explicit PrefsTransaction(PrefsStore& store = PrefsStore::Current());
    ~PrefsTransaction();
    PrefsTransaction(const PrefsTransaction&) = delete;
    PrefsTransaction& operator=(const PrefsTransaction&) = delete;

    // Ends the transaction. False when the write failed; every change then stays buffered for the next
    // save (and an error is logged). An inner transaction's Commit() returns true and leaves the write
    // to the outermost one.
    bool Commit();

  private:
    PrefsStore& store_;
    bool open_ = true;
};

}  // namespace engine
