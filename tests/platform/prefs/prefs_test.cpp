/*
 * Tests PrefsStore from the outside: typed values, buffering, transactions, and recovery from
 * damaged or unwritable files. Most tests follow one path: set values, which stay in the store's
 * buffer, save or close, then read them back through a second store, prefs_on_disk or raw SQLite.
 * LogCapture counts the lines that problems should produce, so a missing message fails as well as
 * a repeated one. The fixture gives each test its own folder, but the installed store and the
 * faulty_vfs switches are shared by the whole process and have to be put back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/data_dir.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "support/faulty_vfs.h"
#include "support/prefs_on_disk.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::PrefsStore;

namespace {

// Lines of this level that contain every fragment.
int CountLines(const LogCapture& cap, LogLevel level, std::vector<std::string> fragments) {
    // With no fragments, each line of the level counts, because the flag starts true and nothing
    // clears it.
    int n = 0;
    for (const auto& line : cap.Lines()) {
        if (line.level != level) continue;
        bool all = true;
        for (const auto& f : fragments) all = all && line.text.find(f) != std::string::npos;
        n += all;
    }
    return n;
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, not as an error.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Truncation matters when the new content is shorter than the old, since no tail of the old file
// may remain. The stream closes on return, so the bytes are in place for the next open.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 is a prefix test. Log and shared-memory files that carry the same
        // prefix are skipped, so one database moved aside counts once.
        if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
        // mkdtemp writes the unique suffix over the X characters in place, so it needs a mutable
        // buffer, and the string holds the real folder name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The installed store is process-wide, so it is cleared here to keep one test from handing
        // it to the next. The error_code overload below keeps a failed clean-up from throwing.
        PrefsStore::Install(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Dir() const { return dir_.string(); }
    fs::path DbFile() const { return dir_ / PrefsStore::kFileName; }

    fs::path dir_;
};

using Value = std::variant<int, float, std::string>;

// The alternative held by the variant decides which setter and getter are used, so a literal 0 is
// stored as an int and 0.35f as a float.
struct Entry {
    const char* key;
    Value value;
};

// Values picked to break careless conversions: both ends of the int range, a float that six fixed
// decimals would round to 0, and a string with a zero byte inside. That string is given its length
// of 4, because construction from a plain literal would stop after the "a".
const std::vector<Entry>& SampleEntries() {
    static const std::vector<Entry> entries = {
        {"audio.volume", 0.35f},
        {"audio.muted", 0},
        {"level.best", INT_MAX},
        {"level.worst", INT_MIN},
        {"tilt", -1.5e-7f},
        {"name", std::string("Ana")},
        {"empty", std::string()},
        {"binary", std::string("a\0b\xff", 4)},
        {"", 7},  // the empty key is a key like any other
    };
    return entries;
}

// A variant holds one alternative at a time, so just one of the three get_if calls succeeds and
// one setter runs.
void SetEntry(PrefsStore& store, const Entry& e) {
    if (auto* i = std::get_if<int>(&e.value)) store.SetInt(e.key, *i);
    if (auto* f = std::get_if<float>(&e.value)) store.SetFloat(e.key, *f);
    if (auto* s = std::get_if<std::string>(&e.value)) store.SetString(e.key, *s);
}

// Reads each entry with its own type and checks the value, so a lost type column or a lossy
// float/int/blob conversion shows up.
void ExpectEntries(PrefsStore& store) {
    for (const auto& e : SampleEntries()) {
        SCOPED_TRACE(std::string("key '") + e.key + "'");
        EXPECT_TRUE(store.HasKey(e.key));
        if (auto* i = std::get_if<int>(&e.value)) {
            // The fallbacks here and below match no sample value, so a read that falls back cannot
            // pass for a saved one. The getters' own defaults would hide it for "audio.muted" (0)
            // and "empty".
            EXPECT_EQ(store.GetInt(e.key, 12345), *i);
        }
        if (auto* f = std::get_if<float>(&e.value)) {
            EXPECT_EQ(store.GetFloat(e.key, 99.f), *f);
        }
        if (auto* s = std::get_if<std::string>(&e.value)) {
            EXPECT_EQ(store.GetString(e.key, "fallback"), *s);
        }
    }
}

TEST_F(PrefsTest, MissingKeysGiveDefaults) {
    PrefsStore store;
    ASSERT_TRUE(store.OpenInMemory());
    EXPECT_FALSE(store.HasKey("nope"));
    EXPECT_EQ(store.GetInt("nope"), 0);
    EXPECT_EQ(store.GetFloat("nope"), 0.f);
    EXPECT_EQ(store.GetString("nope"), "");
    EXPECT_EQ(store.GetInt("nope", -4), -4);
    EXPECT_EQ(store.GetFloat("nope", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("nope", "dflt"), "dflt");
}

TEST_F(PrefsTest, ValuesKeepTypeAndValueInMemoryAndAcrossReopen) {
    {
        PrefsStore memory;
        ASSERT_TRUE(memory.OpenInMemory());
        for (const auto& e : SampleEntries()) SetEntry(memory, e);
        ExpectEntries(memory);
        // Save must succeed with no file behind the store, and the second check shows that the
        // values survive the step out of the buffer.
        ASSERT_TRUE(memory.Save());
        ExpectEntries(memory);
    }
    // None of these three folder levels exists, so Open has to create the whole chain.
    const std::string nested = (dir_ / "not" / "yet" / "there").string();
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(nested));
        EXPECT_EQ(fs::path(store.FilePath()), fs::path(nested) / "prefs.sqlite3");
        for (const auto& e : SampleEntries()) SetEntry(store, e);
        ASSERT_TRUE(store.Save());
    }
    // Created before the reopen, so a complaint from opening the file counts as much as one from
    // reading it.
    LogCapture cap;
    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(nested));
    ExpectEntries(reopened);
    EXPECT_TRUE(cap.Lines().empty());
}

TEST_F(PrefsTest, WrongTypeGivesReaderDefaultAndOneWarning) {
    // readAs picks the getter, and both type names must also appear in the warning, so they have
    // to match the wording the store logs.
    struct Case {
        Entry stored;
        const char* readAs;
        const char* storedType;
    };
    const Case cases[] = {
        {{"a", 3}, "float", "int"},
        {{"b", 3}, "string", "int"},
        {{"c", 1.5f}, "int", "float"},
        {{"d", std::string("7")}, "int", "string"},
        {{"e", std::string("1.5")}, "float", "string"},
    };
    // The type must hold both while buffered and once it comes back from the file.
    for (bool fromFile : {false, true}) {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        // Both rounds use the same folder, and the first round's store flushes its entries when it
        // is destroyed. The second round therefore starts by emptying what it finds.
        store.DeleteAll();
        for (const auto& c : cases) SetEntry(store, c.stored);
        // Closing and opening again drops the in-memory state, so the types checked below can come
        // only from the file.
        if (fromFile) {
            ASSERT_TRUE(store.Save());
            store.Close();
            ASSERT_TRUE(store.Open(Dir()));
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.stored.key) + (fromFile ? " from file" : " buffered"));
            // A new capture for each case, so the single line expected below belongs to this key
            // alone.
            LogCapture cap;
            for (int i = 0; i < 3; ++i) {  // repeated reads (say, every frame) warn once
                if (std::strcmp(c.readAs, "int") == 0) {
                    EXPECT_EQ(store.GetInt(c.stored.key, -9), -9);
                }
                if (std::strcmp(c.readAs, "float") == 0) {
                    EXPECT_EQ(store.GetFloat(c.stored.key, -9.f), -9.f);
                }
                if (std::strcmp(c.readAs, "string") == 0) {
                    EXPECT_EQ(store.GetString(c.stored.key, "d"), "d");
                }
            }
            // The total and the match are both 1, which rules out a second line of another level
            // or wording.
            EXPECT_EQ(cap.Lines().size(), 1u);
            EXPECT_EQ(CountLines(cap, LogLevel::Warning,
                                 {std::string("'") + c.stored.key + "'", c.readAs, c.storedType}),
                      1);
            // A read with the wrong type leaves the stored value where it is.
            EXPECT_TRUE(store.HasKey(c.stored.key));
        }
    }
}

TEST_F(PrefsTest, RewritingAKeyWithAnotherTypeReplacesItAndWarnsAgainOnNextMismatch) {
    PrefsStore store;
    ASSERT_TRUE(store.OpenInMemory());
    LogCapture cap;
    store.SetInt("k", 5);
    EXPECT_EQ(store.GetString("k", "x"), "x");
    // The first mismatch was an int read as a string. Writing a new value rearms the warning, the
    // matching read stays silent, and the int read then warns again, which makes 2.
    store.SetString("k", "five");
    EXPECT_EQ(store.GetString("k"), "five");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(CountLines(cap, LogLevel::Warning, {"'k'"}), 2);
}

TEST_F(PrefsTest, BufferedWritesAreVisibleAtOnceAndReachTheFileOnSave) {
    PrefsStore writer;
    ASSERT_TRUE(writer.Open(Dir()));
    writer.SetInt("coins", 10);
    writer.SetString("gone", "soon");
    ASSERT_TRUE(writer.Save());

    // One overwrite and one deletion, since each has to hide the saved row from the writer while
    // the file still has it.
    writer.SetInt("coins", 11);
    writer.DeleteKey("gone");
    EXPECT_EQ(writer.GetInt("coins"), 11);
    EXPECT_FALSE(writer.HasKey("gone"));
    {
        auto disk = prefs_on_disk::Open(Dir());  // only what reached the file
        EXPECT_EQ(disk->GetInt("coins"), 10);
        EXPECT_EQ(disk->GetString("gone"), "soon");
    }

    ASSERT_TRUE(writer.Save());
    {
        auto disk = prefs_on_disk::Open(Dir());
        EXPECT_EQ(disk->GetInt("coins"), 11);
        EXPECT_FALSE(disk->HasKey("gone"));
    }

    // Order matters when these two are saved: the clear has to take effect before the later write,
    // or "after" would be wiped along with the old keys.
    writer.DeleteAll();
    writer.SetFloat("after", 2.f);
    EXPECT_FALSE(writer.HasKey("coins"));
    EXPECT_EQ(writer.GetFloat("after"), 2.f);
    // A buffered DeleteAll leaves the file untouched until the next Save, so the old key is still
    // found there.
    EXPECT_TRUE(prefs_on_disk::Open(Dir())->HasKey("coins"));
    ASSERT_TRUE(writer.Save());
    auto disk = prefs_on_disk::Open(Dir());
    EXPECT_FALSE(disk->HasKey("coins"));
    EXPECT_EQ(disk->GetFloat("after"), 2.f);
}

TEST_F(PrefsTest, ATransactionWritesItsChangesTogetherOrNotAtAll) {
    PrefsStore store;
    ASSERT_TRUE(store.Open(Dir()));
    store.SetInt("coins", 5);
    ASSERT_TRUE(store.Save());
    {
        engine::PrefsTransaction win(store);
        store.SetInt("coins", 25);
        // Returns true although nothing has been written yet; the check on the file further down
        // still finds the old 5.
        EXPECT_TRUE(store.Save());  // waits for the transaction
        {
            engine::PrefsTransaction keys(store);  // an inner one leaves the write to the outer
            store.SetString("keys", "3");
            // Success here means only that the inner transaction is finished. Its "keys" value
            // reaches the file with the outer Commit, together with "coins" and "level".
            EXPECT_TRUE(keys.Commit());
        }
        store.SetString("level", "4");
        EXPECT_EQ(prefs_on_disk::Open(Dir())->GetInt("coins"), 5);  // nothing written part-way
        EXPECT_TRUE(win.Commit());
    }
    auto disk = prefs_on_disk::Open(Dir());
    EXPECT_EQ(disk->GetInt("coins"), 25);
    EXPECT_EQ(disk->GetString("keys"), "3");
    EXPECT_EQ(disk->GetString("level"), "4");
    EXPECT_TRUE(store.Save());  // outside a transaction again: saves at once
}

TEST_F(PrefsTest, ClosingFlushesBufferedWritesToAWriteAheadLoggedFile) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetInt("level", 4);
    }  // no Save(): the destructor flushes
    {
        PrefsStore reopened;
        ASSERT_TRUE(reopened.Open(Dir()));
        EXPECT_EQ(reopened.GetInt("level"), 4);
    }

    // Write-ahead logging is what makes a save survive a killed process; it is recorded in the file.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().string().c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement, so it is compared before sqlite3_finalize frees it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST_F(PrefsTest, UnusableFileIsMovedAsideAndAFreshStoreWorks) {
    // Each damage function leaves an unusable file at the given path. The ASSERT macros inside
    // need a function that returns void, and a failing one leaves only the lambda, not the test.
    struct Case {
        const char* name;
        void (*damage)(const fs::path& db);
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& db) {
             std::string junk(6000, '\0');
             // A fixed formula (7, 138, 13, ...) makes the same junk on each run, and its first
             // byte already differs from the "S" that starts a SQLite header.
             for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) % 256);
             WriteBytes(db, junk);
             WriteBytes(db.string() + "-wal", "not a wal");
         }},
        {"damaged page",
         [](const fs::path& db) {
             {
                 PrefsStore store;
                 ASSERT_TRUE(store.Open(db.parent_path().string()));
                 // 300 rows of 200 characters are about 60,000 bytes, well over the four pages of
                 // 4096 required below, so there is a third page to damage.
                 for (int i = 0; i < 300; ++i)
                     store.SetString("row" + std::to_string(i), std::string(200, 'x'));
                 ASSERT_TRUE(store.Save());
             }  // closing checkpoints the log into the main file
             std::string bytes = ReadBytes(db);
             ASSERT_GT(bytes.size(), 4u * 4096u);
             // Overwrites bytes 8192 to 12287. The first page with the file header stays intact,
             // so the damage does not show in the header.
             std::memset(bytes.data() + 2 * 4096, 0x5a, 4096);  // the third page
             WriteBytes(db, bytes);
         }},
        {"another program's database",
         [](const fs::path& db) {
             // This file is a sound SQLite database that even has a table called prefs; only its
             // columns differ from the store's.
             sqlite3* raw = nullptr;
             ASSERT_EQ(sqlite3_open(db.string().c_str(), &raw), SQLITE_OK);
             ASSERT_EQ(
                 sqlite3_exec(raw, "CREATE TABLE prefs(id INTEGER, blob BLOB)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
             sqlite3_close(raw);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies are counted per folder, so each case needs an empty one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.damage(DbFile());
        // Taken before Open, which moves the file away.
        const std::string before = ReadBytes(DbFile());

        LogCapture cap;
        PrefsStore store;
        EXPECT_TRUE(store.Open(Dir()));
        const auto copies = CorruptCopies(dir_);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(ReadBytes(copies[0]) == before);  // moved, not rewritten
        // One line has to name both the original path and the copy, so a reader of the log can
        // find the old data.
        EXPECT_EQ(CountLines(cap, LogLevel::Error, {DbFile().string(), copies[0].string()}), 1);
        EXPECT_EQ(cap.Lines().size(), 1u);

        // This key was written only in the damaged-page case, where it shows that the new store
        // starts empty and carries no rows over.
        EXPECT_FALSE(store.HasKey("row1"));
        store.SetInt("fresh", 1);
        ASSERT_TRUE(store.Save());
        store.Close();
        // Opening the replacement a second time proves it is a valid file: the value is there and
        // no second copy appears.
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_EQ(store.GetInt("fresh"), 1);
        EXPECT_EQ(CorruptCopies(dir_).size(), 1u);
    }
}

// A file whose key index disagrees with its table (a damaged disk or a hand edit): quick_check passes
// it, yet reads through the index miss keys and later saves are lost. The index is rebuilt from the
// table, the newest of two rows that share a key kept, and nothing else of the file is lost.
TEST_F(PrefsTest, ADamagedKeyIndexIsRebuiltFromTheSavedValues) {
    struct Case {
        const char* name;
        const char* from;  // a key, renamed in the table's page only
        const char* to;
        int after[4];  // what key.a, key.b, key.c and key.z read afterwards (0: the key is not there)
    };
    // In the first case the row holding 3 is renamed, so key.z must read 3 and key.c must be gone.
    // In the second, the rows holding 1 and 2 both end up as key.a, and the later one wins with 2.
    const Case cases[] = {
        {"a key changed in the table only", "key.c", "key.z", {1, 2, 0, 3}},
        {"two rows with one key", "key.b", "key.a", {2, 0, 3, 0}},  // key.b's row was written after key.a's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            PrefsStore store;
            ASSERT_TRUE(store.Open(Dir()));
            store.SetInt("key.a", 1);
            store.SetInt("key.b", 2);
            store.SetInt("key.c", 3);
            ASSERT_TRUE(store.Save());
        }  // closing checkpoints the log into the main file
        int tablePage = 0, pageSize = 0;
        {
            sqlite3* raw = nullptr;
            ASSERT_EQ(sqlite3_open(DbFile().string().c_str(), &raw), SQLITE_OK);
            sqlite3_stmt* q = nullptr;
            // Asks SQLite where the table's root page is and how large pages are, so the edit does
            // not depend on a fixed file layout. Three short rows fit on that one page.
            ASSERT_EQ(sqlite3_prepare_v2(raw,
                                         "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                                         "sqlite_master WHERE name = 'prefs'",
                                         -1, &q, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
            tablePage = sqlite3_column_int(q, 0);
            pageSize = sqlite3_column_int(q, 1);
            sqlite3_finalize(q);
            sqlite3_close(raw);
        }
        std::string bytes = ReadBytes(DbFile());
        // SQLite numbers pages from 1, so page 2 with a page size of 4096 starts at byte 4096.
        const size_t pageStart = static_cast<size_t>(tablePage - 1) * pageSize;
        const size_t at = bytes.find(c.from, pageStart);
        // Rejects both a failed search, since npos is the largest size_t, and a hit beyond the
        // table's page, which could be the index's own copy of the key.
        ASSERT_LT(at, pageStart + pageSize);
        // Both names have five characters. A different length would shift the bytes behind it and
        // damage the whole file, not just this key.
        bytes.replace(at, std::strlen(c.from), c.to);
        WriteBytes(DbFile(), bytes);

        LogCapture cap;
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_TRUE(CorruptCopies(dir_).empty());
        EXPECT_EQ(CountLines(cap, LogLevel::Warning, {DbFile().string(), "index", "rebuilt"}), 1);
        // The repair is reported by one warning and no error, and no copy is set aside.
        EXPECT_EQ(cap.Lines().size(), 1u);
        const char* keys[] = {"key.a", "key.b", "key.c", "key.z"};
        for (int i = 0; i < 4; ++i) {  // the table's rows are what is read
            EXPECT_EQ(store.HasKey(keys[i]), c.after[i] != 0) << keys[i];
            EXPECT_EQ(store.GetInt(keys[i]), c.after[i]) << keys[i];
        }
        store.SetInt("after", 7);
        ASSERT_TRUE(store.Save());
        store.Close();
        ASSERT_TRUE(store.Open(Dir()));
        EXPECT_EQ(store.GetInt("after"), 7);  // a save made after opening is found again
    }
}

TEST_F(PrefsTest, DamagedValueInTheFileGivesDefaultAndWarning) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetInt("big", 1);
        store.SetInt("text", 1);
        ASSERT_TRUE(store.Save());
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().string().c_str(), &raw), SQLITE_OK);
    // Only the value column changes, so the rows still claim to be ints. 5000000000 is above
    // INT_MAX (2147483647) and would become a believable 705032704 if cut to 32 bits; "oops" is no
    // number at all.
    ASSERT_EQ(sqlite3_exec(raw,
                           "UPDATE prefs SET value = 5000000000 WHERE key = 'big';"
                           "UPDATE prefs SET value = 'oops' WHERE key = 'text';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    LogCapture cap;
    PrefsStore store;
    ASSERT_TRUE(store.Open(Dir()));
    // The defaults 3 and 4 differ from each other and from the saved 1, so a pass means the
    // caller's own default came back.
    EXPECT_EQ(store.GetInt("big", 3), 3);
    EXPECT_EQ(store.GetInt("text", 4), 4);
    EXPECT_EQ(CountLines(cap, LogLevel::Warning, {"'big'", "damaged"}), 1);
    EXPECT_EQ(CountLines(cap, LogLevel::Warning, {"'text'", "damaged"}), 1);
    store.SetInt("text", 8);  // overwriting repairs it
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.GetInt("text"), 8);
}

TEST_F(PrefsTest, FolderThatCannotBeCreatedFallsBackToMemory) {
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // rights the test runs with.
    WriteBytes(dir_ / "file", "x");
    LogCapture cap;
    PrefsStore store;
    EXPECT_FALSE(store.Open((dir_ / "file" / "sub").string()));
    EXPECT_EQ(CountLines(cap, LogLevel::Error, {(dir_ / "file" / "sub").string()}), 1);
    store.SetInt("k", 2);
    // Open returned false, yet the store works from memory, where Save has no file to fail on and
    // reports success.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.GetInt("k"), 2);
}

TEST_F(PrefsTest, IoErrorsKeepUnsavedWrites) {
    // Put in place before the store opens and removed only after the inner block has destroyed it,
    // so no open connection outlives the layer it works through.
    faulty_vfs::Install();
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetInt("stars", 3);
        ASSERT_TRUE(store.Save());

        LogCapture cap;
        faulty_vfs::failing = true;
        EXPECT_EQ(store.GetInt("stars", -1), 3);  // the file is the store's alone: its cache stays valid
        store.SetInt("stars", 4);
        EXPECT_EQ(store.GetInt("stars"), 4);  // buffered values do not need the file
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(CountLines(cap, LogLevel::Error, {"could not save", "stay buffered"}), 1);

        faulty_vfs::failing = false;
        // The value is not set again: the retry must write the 4 that the failed save left in the
        // buffer, as the reopened store confirms.
        EXPECT_TRUE(store.Save());
    }
    faulty_vfs::Remove();
    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(Dir()));
    EXPECT_EQ(reopened.GetInt("stars"), 4);
}

TEST_F(PrefsTest, AFullDiskFailsTheSaveWithoutSharedMemoryAndKeepsTheValues) {
    faulty_vfs::Install();
    // The counter is shared by the process, so it is reset before the store opens and covers the
    // store's whole life.
    faulty_vfs::shmMaps = 0;
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetInt("coins", 10);
        ASSERT_TRUE(store.Save());

        LogCapture cap;
        faulty_vfs::diskFull = true;
        store.SetInt("coins", 30);
        store.SetString("level", "2");
        EXPECT_FALSE(store.Save());
        // The two changes are "coins" and "level"; the count in the message comes from what is
        // still waiting to be written.
        EXPECT_EQ(CountLines(cap, LogLevel::Error, {"could not save 2 changes", "prefs.sqlite3"}), 1);
        EXPECT_EQ(store.GetInt("coins"), 30);

        faulty_vfs::diskFull = false;  // space was freed
        EXPECT_TRUE(store.Save());
    }
    // A memory-mapped WAL index is what a full disk turns into a SIGBUS; the store never maps one.
    EXPECT_EQ(faulty_vfs::shmMaps, 0);
    // A second sign that the index stayed out of shared memory: no -shm file was left beside the
    // database.
    EXPECT_FALSE(fs::exists(dir_ / "prefs.sqlite3-shm"));
    faulty_vfs::Remove();
    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(Dir()));
    EXPECT_EQ(reopened.GetInt("coins"), 30);
    EXPECT_EQ(reopened.GetString("level"), "2");
}

TEST_F(PrefsTest, AFileThatCannotBeWrittenIsReadAndPlayedButNotSaved) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetString("level", "7");
        store.SetInt("coins", 120);
    }
    // Read after the block above has closed its store, whose destructor flushed both values, so
    // the snapshot is the finished file.
    const std::string before = ReadBytes(DbFile());
    faulty_vfs::Install();
    faulty_vfs::noWriteOpen = true;
    {
        LogCapture cap;
        PrefsStore store;
        // Opening counts as a success because the values can be read. IsReadOnly is what tells
        // this state from a normal open, and Save returns false in it.
        EXPECT_TRUE(store.Open(Dir()));
        EXPECT_TRUE(store.IsReadOnly());
        EXPECT_EQ(CountLines(cap, LogLevel::Error, {DbFile().string(), "nothing will be saved this run"}), 1);
        EXPECT_EQ(store.GetString("level"), "7");  // the player's progress, not level 1
        EXPECT_EQ(store.GetInt("coins"), 120);

        store.SetInt("coins", 150);
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(store.GetInt("coins"), 150);  // kept in memory for this run
    }
    faulty_vfs::Remove();
    // Compared after the store is destroyed, so the flush on closing is covered too. Comparing
    // inside EXPECT_TRUE keeps a failure from printing the raw bytes.
    EXPECT_TRUE(ReadBytes(DbFile()) == before);
    // A file that merely cannot be written must not be treated as corrupt and moved aside.
    EXPECT_TRUE(CorruptCopies(dir_).empty());
}

TEST_F(PrefsTest, FacadesUseTheInstalledStore) {
    auto store = std::make_unique<PrefsStore>();
    ASSERT_TRUE(store->Open(Dir()));
    // Install gets a raw pointer while the unique_ptr keeps ownership, which is why the reset
    // further down can end the store while it is installed.
    PrefsStore::Install(store.get());
    EXPECT_EQ(&PrefsStore::Current(), store.get());

    engine::PlayerPrefs::SetInt("volume", 7);
    engine::PlayerPrefs::SetFloat("speed", 1.25f);
    EXPECT_EQ(store->GetInt("volume"), 7);
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("speed"), 1.25f);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey("volume"));
    engine::PlayerPrefs::DeleteKey("volume");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("volume"));

    EXPECT_EQ(DataPrefs::LoadData("progress"), "");
    DataPrefs::SaveData("progress", R"({"level":3})");
    EXPECT_EQ(DataPrefs::LoadData("progress"), R"({"level":3})");
    EXPECT_FALSE(prefs_on_disk::Open(Dir())->HasKey("progress"));  // SaveData does not flush
    // Saved through the other facade on purpose: PlayerPrefs and DataPrefs work on one store, so
    // this also writes the value that DataPrefs left in the buffer.
    EXPECT_TRUE(engine::PlayerPrefs::Save());
    EXPECT_EQ(prefs_on_disk::Open(Dir())->GetString("progress"), R"({"level":3})");

    store.reset();  // a destroyed store uninstalls itself
    EXPECT_NE(&PrefsStore::Current(), nullptr);
    EXPECT_EQ(DataPrefs::LoadData("progress"), "");
    engine::PlayerPrefs::SetInt("x", 1);  // goes to the built-in in-memory store
    EXPECT_EQ(engine::PlayerPrefs::GetInt("x"), 1);
    // The built-in store is not tied to this test's folder, so it is emptied by hand.
    engine::PlayerPrefs::DeleteAll();
}

TEST_F(PrefsTest, DataFolderIsCreated) {
    const fs::path home = dir_ / "xdg";
    // The environment belongs to the whole process. The variable is set just for this one call and
    // removed before the checks.
    ASSERT_EQ(setenv("XDG_DATA_HOME", home.c_str(), 1), 0);
    const std::string def = engine::DefaultDataDir();
    unsetenv("XDG_DATA_HOME");
    // Only the prefix is checked, so the name of the subfolder below it is left open.
    EXPECT_EQ(def.rfind(home.string(), 0), 0u) << def;
    EXPECT_TRUE(fs::is_directory(def));

    const fs::path chosen = dir_ / "from" / "flag";
    // A folder that is passed in comes back unchanged and is created together with its missing
    // parent.
    EXPECT_EQ(engine::ResolveDataDir(chosen.string()), chosen.string());
    EXPECT_TRUE(fs::is_directory(chosen));
}

}  // namespace

// A store opened on its own thread is used at once: the first read waits for the open and sees what was
// saved, a save right after it is on the disk when it returns (the process then dies without closing),
// and a folder that cannot be used leaves it in memory as Open does.
TEST_F(PrefsTest, AStoreOpenedInTheBackgroundReadsAndSavesAsAnOpenedOne) {
    {
        PrefsStore store;
        ASSERT_TRUE(store.Open(Dir()));
        store.SetInt("coins", 7);
        store.SetString("name", "Ana");
        ASSERT_TRUE(store.Save());
    }
    // The parent's store is already closed here. SQLite connections must not be carried across a
    // fork, so the child opens its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PrefsStore store;
        store.OpenInBackground(Dir());
        // Results travel through the exit code, because a failed expectation in the child would
        // not reach the parent's test report.
        const bool readBack = store.GetInt("coins") == 7 && store.GetString("name") == "Ana";
        store.SetInt("coins", 9);
        const bool saved = store.Save();
        // Skipping the destructor also skips its flush, so the 9 can be on disk only if Save
        // itself put it there.
        _exit(readBack && saved ? 0 : 1);  // killed: no close, no destructor
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a child ended by a signal from one that exited; WEXITSTATUS has a meaning only in the
    // second case.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the background-opened store did not read or save";
    {
        PrefsStore store;
        store.OpenInBackground(Dir());
        // Asked straight after the background open starts, with no read in between to wait for it.
        EXPECT_EQ(store.FilePath(), DbFile().string());
        EXPECT_EQ(store.GetInt("coins"), 9);
    }

    WriteBytes(dir_ / "file", "x");
    LogCapture cap;
    PrefsStore store;
    // This call gives no result to check, so the failure shows only in the empty FilePath and the
    // one error line, while writes and Save carry on in memory.
    store.OpenInBackground((dir_ / "file" / "sub").string());
    store.SetInt("k", 2);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.GetInt("k"), 2);
    EXPECT_EQ(store.FilePath(), "");
    EXPECT_EQ(CountLines(cap, LogLevel::Error, {(dir_ / "file" / "sub").string()}), 1);
}
