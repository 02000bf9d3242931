#pragma once
// The player's preferences and small saved values: a typed key-value store in one SQLite file
// (prefs.sqlite3 in the data folder), with writes buffered in memory until Save().
//
// Durability: the file runs in WAL mode with synchronous=NORMAL. A Save() commits one transaction and
// hands the WAL frames to the operating system before it returns, so a flushed write survives the game
// process being killed at any moment (crash, SIGKILL, the OS ending the app). A power cut or OS crash may
// roll back the last few Saves since the previous checkpoint, but the file always reopens consistent.
// Writes not yet saved live only in memory and are lost by a crash; they never damage the file.
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefsStore {
  public:
    static constexpr const char* kFileName = "prefs.sqlite3";

    // A store that is not open yet: reads see only buffered writes and Save() keeps them in memory.
    PrefsStore();
    // Saves buffered writes, then closes.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Opens (or creates) dir/prefs.sqlite3, creating dir when missing. A file that is not a usable
    // database is moved aside to prefs.sqlite3.corrupt-<unix time> and a fresh store replaces it.
    // Returns false when no file could be used at all; the store then runs in memory (an error is logged).
    bool Open(const std::string& dir);
    // A store that lives only in memory (headless tests, tools).
    bool OpenInMemory();
    // Saves buffered writes and closes the file. The store may be opened again afterwards.
    void Close();

    bool IsOpen() const;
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
    // next Save() and an error is logged; returns false then.
    bool Save();

    // The store the static facades use: the installed one, or a built-in in-memory store when none is
    // installed, so a call never fails. Install(nullptr) removes the installed store; a store that is
    // destroyed while installed removes itself.
    static PrefsStore& Current();
    static void Install(PrefsStore* store);

  private:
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
    OpenResult TryOpen(const std::string& path, std::string& why);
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
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    std::string path_;

    std::map<std::string, Pending, std::less<>> pending_;
    bool pendingDeleteAll_ = false;

    // Keys already warned about for a type mismatch (cleared when the key is written), and whether the
    // current run of failed reads has been reported, so a per-frame read does not flood the log.
    std::set<std::string, std::less<>> typeWarned_;
    bool readFailureWarned_ = false;
};

}  // namespace engine
