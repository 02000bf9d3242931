/*
 * Checks the holders that keep the player's saved records in memory and in the preferences store.
 * A holder reads its record from the installed store when it is first asked, hands out that live
 * record afterwards and writes changes straight back. The live records are shared by the whole
 * program, so a test that changes the store must install it and then forget the live records, or
 * it would see those of the store before. The tests compare the exact text under each key, and
 * they count log lines to prove that bad data is reported once and not overwritten. The last test
 * repeats the round trip with a store on disk.
 */
#include "progress/database/record_holders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "support/prefs_on_disk.h"

namespace {

namespace fs = std::filesystem;
using namespace Database;
using Collection::StatsType;
using engine::LogCapture;
using engine::PrefsStore;
using Util::DataUtils;

// The text written for a player who owns nothing yet: one vehicle with id 0. The stats stand in
// the order 1, 0, 2, which the exact comparisons rely on.
constexpr const char* kStarterJson =
    R"({"vehiclesOwned":[{"id":0,"isOwned":true,"statsList":[{"stats":1,"level":1,"point":1},)"
    R"({"stats":0,"level":1,"point":1},{"stats":2,"level":1,"point":1}]}]})";

// Lines that mention the quoted key (the store quotes keys with ', the records with ").
int LinesNaming(const LogCapture& log, const std::string& key) {
    int n = 0;
    for (const auto& line : log.Lines()) {
        // The condition counts as 0 or 1, so a line that holds the key in both kinds of quotes
        // still adds one. Looking for the quotes as well keeps a key from matching inside a longer
        // word.
        n += line.text.find("\"" + key + "\"") != std::string::npos ||
             line.text.find("'" + key + "'") != std::string::npos;
    }
    return n;
}

class RecordHoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(store_.OpenInMemory());
        PrefsStore::Install(&store_);
        // Drops what an earlier test left in memory, so that the first read goes to this store.
        ForgetLiveRecords();
    }
    void TearDown() override {
        // The live records go first and the pointer to the store next, because the store is
        // destroyed with the fixture after this.
        ForgetLiveRecords();
        PrefsStore::Install(nullptr);
    }
    // The fallback tells a missing key apart from one that holds empty text.
    std::string Text(const char* key) { return store_.GetString(key, "<absent>"); }

    PrefsStore store_;
};

TEST_F(RecordHoldersTest, FirstRunGivesFreshRecordsAndWritesOnlyTheStarterVehicle) {
    EXPECT_EQ(CurrencyData::GetCurrencyData(), (Currency{0, 0}));
    EXPECT_EQ(KeyStorageData::GetDataJson(), R"({"count":0})");
    EXPECT_EQ(StarStorageData::GetDataJson(), R"({"count":0})");
    // Reading these three must not create their keys, whereas reading the vehicles below saves the
    // starter at once.
    EXPECT_FALSE(store_.HasKey(DataUtils::CurrencyData));
    EXPECT_FALSE(store_.HasKey(DataUtils::KeyStorageData));
    EXPECT_FALSE(store_.HasKey(DataUtils::StarStorageData));

    EXPECT_EQ(VehicleOwnedData::GetVehicleCount(), 1);
    EXPECT_EQ(Text(DataUtils::VehicleOwnedData), kStarterJson);
}

TEST_F(RecordHoldersTest, PresentButEmptyVehicleRecordGivesStarterWithoutWriting) {
    // A key that is present but empty is treated as damaged and not as a first run, so the starter
    // is used in memory but not saved.
    store_.SetString(DataUtils::VehicleOwnedData, "");
    LogCapture log;
    EXPECT_EQ(VehicleOwnedData::GetDataJson(), kStarterJson);
    EXPECT_EQ(Text(DataUtils::VehicleOwnedData), "");
    EXPECT_EQ(LinesNaming(log, DataUtils::VehicleOwnedData), 1);
}

TEST_F(RecordHoldersTest, CoinChangesAreWrittenAtOnceAndSeenThroughTheLiveRecord) {
    // The reference is taken before any change and must show each of them, which holds only while
    // the holder keeps the same object.
    Currency& live = CurrencyData::GetCurrencyData();
    CurrencyData::AddCurrencyCoin(10);
    EXPECT_EQ(Text(DataUtils::CurrencyData), R"({"coin":10,"ruby":0})");
    CurrencyData::AddCurrencyCoin(-15);
    // 10 - 15 leaves -5: a negative total is kept and not raised to zero.
    EXPECT_EQ(Text(DataUtils::CurrencyData), R"({"coin":-5,"ruby":0})");
    CurrencyData::SetCurrencyRuby(7);
    EXPECT_EQ(Text(DataUtils::CurrencyData), R"({"coin":-5,"ruby":7})");
    EXPECT_EQ(live, (Currency{-5, 7}));

    // The total stops at the 32-bit limits rather than wrapping round.
    CurrencyData::SetCurrencyCoin(INT_MAX - 1);
    // INT_MAX - 1 + 5 would pass the limit by 4, so the sum has to be held at INT_MAX.
    CurrencyData::AddCurrencyCoin(5);
    EXPECT_EQ(live.coin, INT_MAX);
    CurrencyData::SetCurrencyCoin(INT_MIN + 1);
    CurrencyData::AddCurrencyCoin(-5);
    EXPECT_EQ(Text(DataUtils::CurrencyData), R"({"coin":-2147483648,"ruby":7})");

    // Reloading refills the same object.
    store_.SetString(DataUtils::CurrencyData, R"({"coin":3,"ruby":1})");
    CurrencyData::Load();
    EXPECT_EQ(live, (Currency{3, 1}));
}

TEST_F(RecordHoldersTest, KeyAndStarHoldersWriteTheirOwnForms) {
    // The key counter is stored as a bare number, while its JSON form is used only when the record
    // is asked for as text.
    store_.SetString(DataUtils::KeyStorageData, "2");
    EXPECT_EQ(KeyStorageData::GetKeyData().count, 2);
    KeyStorageData::SetKey(KeyStorage{3});
    // The flows keep the counter as decimal text; the holder keeps to that form.
    EXPECT_EQ(Text(DataUtils::KeyStorageData), "3");
    EXPECT_EQ(Util::SavedEntries::KeyCounter(), 3);
    EXPECT_EQ(KeyStorageData::GetDataJson(), R"({"count":3})");
    KeyStorageData::ResetKey();
    EXPECT_EQ(Text(DataUtils::KeyStorageData), "0");

    StarStorageData::SetStar(StarStorage{4});
    EXPECT_EQ(Text(DataUtils::StarStorageData), R"({"count":4})");
    StarStorageData::ResetStar();
    EXPECT_EQ(Text(DataUtils::StarStorageData), R"({"count":0})");
}

TEST_F(RecordHoldersTest, SynchronizeDataTouchesOnlyItsOwnKey) {
    const std::map<std::string, std::string> before = {
        {DataUtils::CurrencyData, R"({"coin":1,"ruby":1})"},
        {DataUtils::KeyStorageData, "2"},
        {DataUtils::StarStorageData, R"({"count":1})"},
        {DataUtils::VehicleOwnedData, kStarterJson},
        {DataUtils::CurrentMapIndex, "6"},
    };
    // Each row has the text to take over, the text then expected in the store and the live record
    // written out again. The last two differ for the currency: the store keeps the given text with
    // its member order and unknown member, while the live record has only the known members in
    // their fixed order. The key counter goes the other way and stores the bare number 1 from a
    // JSON record.
    const struct {
        const char* key;
        std::function<void()> synchronize;
        std::function<std::string()> live;
        const char* stored;
        const char* liveJson;
    } cases[] = {
        {DataUtils::CurrencyData, [] { CurrencyData::SynchronizeData(R"({"ruby":9,"coin":8,"gems":1})"); },
         [] { return CurrencyData::GetDataJson(); }, R"({"ruby":9,"coin":8,"gems":1})",
         R"({"coin":8,"ruby":9})"},
        {DataUtils::KeyStorageData, [] { KeyStorageData::SynchronizeData(R"({"count":1})"); },
         [] { return KeyStorageData::GetDataJson(); }, "1", R"({"count":1})"},
        {DataUtils::StarStorageData, [] { StarStorageData::SynchronizeData(R"({"count":3})"); },
         [] { return StarStorageData::GetDataJson(); }, R"({"count":3})", R"({"count":3})"},
        {DataUtils::VehicleOwnedData,
         [] {
             VehicleOwnedData::SynchronizeData(
                 R"({"vehiclesOwned":[{"id":4,"isOwned":true,"statsList":null}]})");
         },
         [] { return VehicleOwnedData::GetDataJson(); },
         R"({"vehiclesOwned":[{"id":4,"isOwned":true,"statsList":null}]})",
         R"({"vehiclesOwned":[{"id":4,"isOwned":true,"statsList":null}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        PrefsStore store;
        ASSERT_TRUE(store.OpenInMemory());
        PrefsStore::Install(&store);
        // Without this the holder would still answer from the record it loaded for the case
        // before.
        ForgetLiveRecords();
        for (const auto& [key, text] : before) store.SetString(key, text);
        c.synchronize();
        for (const auto& [key, text] : before) {
            // The key under test must hold the new text and each other key its old one.
            EXPECT_EQ(store.GetString(key), key == c.key ? c.stored : text) << key;
        }
        EXPECT_EQ(c.live(), c.liveJson);
    }
    // The loop's own stores are gone by now, so the installed pointer has to go back to the
    // fixture's store.
    PrefsStore::Install(&store_);
}

TEST_F(RecordHoldersTest, SynchronizeDataRefusesTextWithoutARecord) {
    CurrencyData::SetCurrencyCoin(40);
    // The starter is loaded first and this vehicle joins it, which is why the count below is 2.
    VehicleOwnedData::AddVehicleOwnedData(VehicleOwnedData::DefaultVehicleOwnedInfo(3, 2, 2));
    KeyStorageData::SetKey(KeyStorage{2});
    const std::string savedCoins = Text(DataUtils::CurrencyData);
    const std::string savedVehicles = Text(DataUtils::VehicleOwnedData);
    // Includes "-5", which is valid JSON but no record. Even the key counter, though stored as a
    // number, takes only a JSON record here.
    for (const std::string bad : {"", "null", "{not json", "-5", "abc"}) {
        SCOPED_TRACE(bad);
        // A new capture for each text starts the counts again, so each holder must report each
        // refusal exactly once.
        LogCapture log;
        CurrencyData::SynchronizeData(bad);
        VehicleOwnedData::SynchronizeData(bad);
        KeyStorageData::SynchronizeData(bad);
        EXPECT_EQ(Text(DataUtils::CurrencyData), savedCoins);
        EXPECT_EQ(Text(DataUtils::VehicleOwnedData), savedVehicles);
        EXPECT_EQ(Text(DataUtils::KeyStorageData), "2");
        EXPECT_EQ(CurrencyData::GetCurrencyData().coin, 40);
        EXPECT_EQ(VehicleOwnedData::GetVehicleCount(), 2);
        EXPECT_EQ(LinesNaming(log, DataUtils::CurrencyData), 1);
        EXPECT_EQ(LinesNaming(log, DataUtils::VehicleOwnedData), 1);
        EXPECT_EQ(LinesNaming(log, DataUtils::KeyStorageData), 1);
    }
}

TEST_F(RecordHoldersTest, AddVehicleOwnedDataSkipsAnIdAlreadyOwned) {
    VehicleOwnedData::AddVehicleOwnedData(VehicleOwnedData::DefaultVehicleOwnedInfo(5, 3, 2));
    ASSERT_EQ(VehicleOwnedData::GetVehicleCount(), 2);
    const std::string saved = Text(DataUtils::VehicleOwnedData);
    EXPECT_NE(saved.find(R"({"id":5,"isOwned":true,"statsList":[{"stats":1,"level":1,"point":3},)"
                         R"({"stats":0,"level":1,"point":2},{"stats":2,"level":1,"point":1}]})"),
              std::string::npos);

    // A marker in the store shows whether anything is written.
    store_.SetString(DataUtils::VehicleOwnedData, "marker");
    // Id 5 was added above and id 0 is the starter. Both are offered here with other contents, so
    // a replaced entry would show in the last check.
    for (int id : {5, 0}) VehicleOwnedData::AddVehicleOwnedData(VehicleOwnedInfo{id, false, std::nullopt});
    EXPECT_EQ(Text(DataUtils::VehicleOwnedData), "marker");
    EXPECT_EQ(VehicleOwnedData::GetVehicleCount(), 2);
    ASSERT_NE(VehicleOwnedData::GetVehicleSelected(1), nullptr);
    EXPECT_EQ(*VehicleOwnedData::GetVehicleSelected(1), VehicleOwnedData::DefaultVehicleOwnedInfo(5, 3, 2));
}

TEST_F(RecordHoldersTest, DefaultVehicleOwnedInfoAndPositions) {
    // The arguments are the id, the points for health and the points for speed; earning starts at
    // 1 and each level at 1.
    const VehicleOwnedInfo info = VehicleOwnedData::DefaultVehicleOwnedInfo(5, 3, 2);
    EXPECT_EQ(info.id, 5);
    EXPECT_TRUE(info.isOwned);
    ASSERT_TRUE(info.stats);
    EXPECT_EQ(*info.stats,
              (std::vector<VehicleOwnedStats>{
                  {StatsType::Health, 1, 3}, {StatsType::Speed, 1, 2}, {StatsType::Earning, 1, 1}}));

    VehicleOwnedData::SetVehicleOwnedData(VehicleOwned{std::vector<VehicleOwnedInfo>{info, {9, true, {}}}});
    EXPECT_EQ(VehicleOwnedData::GetVehicleSelected(1)->id, 9);  // a position, not an id
    LogCapture log;
    // Positions 0 and 1 exist, so 2 is just past the end. Each miss returns null and logs a line
    // of its own, hence two lines.
    EXPECT_EQ(VehicleOwnedData::GetVehicleSelected(2), nullptr);
    EXPECT_EQ(VehicleOwnedData::GetVehicleSelected(-1), nullptr);
    EXPECT_EQ(LinesNaming(log, DataUtils::VehicleOwnedData), 2);

    // A record saved without a list still owns the starter vehicle once read back.
    VehicleOwnedData::SetVehicleOwnedData(VehicleOwned{});
    EXPECT_EQ(Text(DataUtils::VehicleOwnedData), R"({"vehiclesOwned":null})");
    VehicleOwnedData::Load();
    EXPECT_EQ(VehicleOwnedData::GetDataJson(), kStarterJson);
}

// Bad text under a record key gives the default record and one line naming the key, and leaves the text
// in the store for the next change to replace.
TEST_F(RecordHoldersTest, BadSavedRecordsFallBackWithoutWriting) {
    const struct {
        const char* key;
        std::function<std::string()> read;
        const char* fallback;
    } holders[] = {
        {DataUtils::CurrencyData, [] { return CurrencyData::GetDataJson(); }, R"({"coin":0,"ruby":0})"},
        {DataUtils::StarStorageData, [] { return StarStorageData::GetDataJson(); }, R"({"count":0})"},
        {DataUtils::KeyStorageData, [] { return KeyStorageData::GetDataJson(); }, R"({"count":0})"},
        {DataUtils::VehicleOwnedData, [] { return VehicleOwnedData::GetDataJson(); }, kStarterJson},
    };
    for (const auto& h : holders) {
        // The number with twenty digits is too large for any counter, and "-5" is refused even for
        // the key counter, whose stored form is a plain number.
        for (const std::string bad : {"", "abc", "-5", "99999999999999999999", "{not json", "null", "[]"}) {
            SCOPED_TRACE(std::string(h.key) + " = " + bad);
            PrefsStore store;
            ASSERT_TRUE(store.OpenInMemory());
            PrefsStore::Install(&store);
            ForgetLiveRecords();
            store.SetString(h.key, bad);
            // Starts after the store is set up, so the total of one line below covers nothing but
            // the read.
            LogCapture log;
            EXPECT_EQ(h.read(), h.fallback);
            EXPECT_EQ(store.GetString(h.key), bad);
            EXPECT_EQ(LinesNaming(log, h.key), 1);
            EXPECT_EQ(log.Lines().size(), 1u);
        }
        SCOPED_TRACE(std::string(h.key) + " holding an integer");
        PrefsStore store;
        ASSERT_TRUE(store.OpenInMemory());
        PrefsStore::Install(&store);
        ForgetLiveRecords();
        // The key now holds an integer entry instead of text. It gives the default even for the
        // key counter, which does accept a number stored as text.
        store.SetInt(h.key, 12);
        LogCapture log;
        EXPECT_EQ(h.read(), h.fallback);
        EXPECT_EQ(store.GetInt(h.key), 12);
        EXPECT_EQ(LinesNaming(log, h.key), 1);
    }
    PrefsStore::Install(&store_);
}

// Progress written through the holders reaches the file at once (another connection sees it before the
// writer closes), and survives closing and reopening the store.
TEST(RecordHoldersFileTest, ProgressSurvivesReopeningTheStore) {
    std::string pattern = (fs::temp_directory_path() / "progress_test_XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer it is given, so the path may be copied
    // only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern;
    {
        PrefsStore writer;
        ASSERT_TRUE(writer.Open(dir));
        PrefsStore::Install(&writer);
        ForgetLiveRecords();
        CurrencyData::AddCurrencyCoin(25);
        VehicleOwnedData::AddVehicleOwnedData(VehicleOwnedData::DefaultVehicleOwnedInfo(2, 4, 3));
        StarStorageData::SetStar(StarStorage{3});
        KeyStorageData::SetKey(KeyStorage{2});

        // A second connection sees only what has been committed, so these reads would fail if the
        // holders kept changes back until closing.
        auto reader = prefs_on_disk::Open(dir);
        EXPECT_EQ(reader->GetString(DataUtils::CurrencyData), R"({"coin":25,"ruby":0})");
        EXPECT_EQ(reader->GetString(DataUtils::KeyStorageData), "2");

        writer.SetString(DataUtils::CurrentMapIndex, "4");
        // These entries bypass the holders and check that integers and floats keep their type and
        // value in the file too.
        writer.SetInt(DataUtils::playerSelected, 1);
        writer.SetFloat("1_Speed", 2.5f);
        writer.Close();
        // The writer ends with this block, so the pointer to it must be removed first.
        PrefsStore::Install(nullptr);
    }
    // The records are still in memory from the writing half; forgetting them makes the checks
    // below read the file.
    ForgetLiveRecords();
    PrefsStore reopened;
    ASSERT_TRUE(reopened.Open(dir));
    PrefsStore::Install(&reopened);
    LogCapture log;
    EXPECT_EQ(CurrencyData::GetCurrencyData(), (Currency{25, 0}));
    // The starter vehicle was saved along with id 2, which is therefore at position 1.
    EXPECT_EQ(VehicleOwnedData::GetVehicleCount(), 2);
    EXPECT_EQ(VehicleOwnedData::GetVehicleSelected(1)->id, 2);
    EXPECT_EQ(StarStorageData::GetStarData().count, 3);
    EXPECT_EQ(KeyStorageData::GetKeyData().count, 2);
    EXPECT_EQ(Util::SavedEntries::CurrentMapIndex(), 4);
    EXPECT_EQ(Util::SavedEntries::PlayerSelected(3), 1);
    // The key is made from the name and "_Speed". The fallback 1 differs from the saved 2.5, so a
    // failed lookup would show.
    EXPECT_EQ(Util::SavedEntries::VehicleSpeed("1", 1.f), 2.5f);
    EXPECT_TRUE(log.Lines().empty());

    // Records, pointer and store are let go in this order before the folder is deleted. The error
    // code keeps a failed deletion from throwing.
    ForgetLiveRecords();
    PrefsStore::Install(nullptr);
    reopened.Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
