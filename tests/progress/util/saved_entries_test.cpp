#include "progress/util/saved_entries.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/database/record_holders.h"
#include "progress/util/data_utils.h"
#include "support/prefs_on_disk.h"

namespace {

using engine::LogCapture;
using engine::PrefsStore;
using Util::DataUtils;
using Util::ParseDecimal;
using Util::SavedEntries;

TEST(ParseDecimalTest, AcceptsOnlySignedDecimalIntegers) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" \t12\n", 12},
        {"+7", 7},
        {"-5", -5},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"{not json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

// One entry of the store and how the game reads it back, as text so that every kind fits one table.
struct Reader {
    const char* key;
    std::function<std::string()> read;
    std::string sane;  // what a missing or unusable entry reads as
};

std::string Shown(std::optional<float> v) {
    return v ? fmt::format("{}", *v) : "mixer keeps its level";
}

std::vector<Reader> Readers() {
    return {
        {DataUtils::KeyStorageData, [] { return std::to_string(SavedEntries::KeyCounter()); }, "0"},
        {DataUtils::CurrentMapIndex, [] { return std::to_string(SavedEntries::CurrentMapIndex()); }, "0"},
        // The level loader's own fallback is its authored start index.
        {DataUtils::CurrentMapIndex, [] { return std::to_string(SavedEntries::CurrentMapIndex(2, 5)); }, "2"},
        {DataUtils::playerSelected, [] { return std::to_string(SavedEntries::PlayerSelected(3)); }, "0"},
        {"1_Health", [] { return std::to_string(SavedEntries::VehicleHealth("1", 4)); }, "4"},
        {"1_Speed", [] { return fmt::format("{}", SavedEntries::VehicleSpeed("1", 2.5f)); }, "2.5"},
        {"1_Earning", [] { return std::to_string(SavedEntries::VehicleEarning("1", 10)); }, "10"},
        {DataUtils::MusicVolumeKey,
         [] { return Shown(SavedEntries::Volume(SavedEntries::VolumeSwitch::Music)); },
         "mixer keeps its level"},
        {DataUtils::SoundEffectsVolumeKey,
         [] { return Shown(SavedEntries::Volume(SavedEntries::VolumeSwitch::SoundEffects)); },
         "mixer keeps its level"},
        {DataUtils::CurrencyData, [] { return Database::CurrencyData::GetDataJson(); },
         R"({"coin":0,"ruby":0})"},
        {DataUtils::StarStorageData, [] { return Database::StarStorageData::GetDataJson(); },
         R"({"count":0})"},
        {DataUtils::KeyStorageData, [] { return Database::KeyStorageData::GetDataJson(); }, R"({"count":0})"},
        {DataUtils::VehicleOwnedData, [] { return Database::VehicleOwnedData::GetDataJson(); },
         R"({"vehiclesOwned":[{"id":0,"isOwned":true,"statsList":[{"stats":1,"level":1,"point":1},)"
         R"({"stats":0,"level":1,"point":1},{"stats":2,"level":1,"point":1}]}]})"},
    };
}

// A value put in the store before reading, or none for a missing entry.
struct Saved {
    std::string name;
    std::function<void(PrefsStore&, const char* key)> put;
};

Saved Text(std::string text) {
    return {'"' + text + '"', [text](PrefsStore& s, const char* key) { s.SetString(key, text); }};
}
Saved Int(int value) {
    return {"int " + std::to_string(value),
            [value](PrefsStore& s, const char* key) { s.SetInt(key, value); }};
}
Saved Float(float value) {
    return {fmt::format("float {}", value),
            [value](PrefsStore& s, const char* key) { s.SetFloat(key, value); }};
}

// Reads key with a fresh store holding saved; returns the value and how many log lines there were, all
// of which must name the key.
std::pair<std::string, int> ReadWith(const Reader& reader, const Saved* saved) {
    PrefsStore store;
    EXPECT_TRUE(store.OpenInMemory());
    PrefsStore::Install(&store);
    Database::ForgetLiveRecords();
    if (saved) saved->put(store, reader.key);
    LogCapture log;
    const std::string value = reader.read();
    // The store quotes keys with ', the readers with ".
    const std::string key = reader.key;
    for (const auto& line : log.Lines()) {
        EXPECT_TRUE(line.text.find('"' + key + '"') != std::string::npos ||
                    line.text.find('\'' + key + '\'') != std::string::npos)
            << line.text;
    }
    Database::ForgetLiveRecords();
    PrefsStore::Install(nullptr);
    return {value, static_cast<int>(log.Lines().size())};
}

// Every key with every kind of bad value: the sane value and exactly one log line; a missing entry is
// the first-run state and reads quietly.
TEST(SavedEntriesTest, BadValuesOfEveryKeyGiveTheSaneValueAndOneLine) {
    const std::vector<Saved> bad = {
        Text(""),          Text("abc"), Text("-5"),  Text("99999999999999999999"),
        Text("{not json"), Int(-5),     Float(-5.f),
    };
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.key);
        EXPECT_EQ(ReadWith(reader, nullptr), std::make_pair(reader.sane, 0));
        for (const Saved& value : bad) {
            // -5 is a fine volume.
            if (value.name == "float -5" && reader.sane == "mixer keeps its level") continue;
            EXPECT_EQ(ReadWith(reader, &value), std::make_pair(reader.sane, 1)) << value.name;
        }
    }
}

// Readable values outside what a key can mean are replaced too; values inside are kept.
TEST(SavedEntriesTest, OutOfRangeValuesAreReplacedAndGoodOnesKept) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        size_t reader;  // position in Readers()
        Saved saved;
        std::string value;
        int lines;
    } cases[] = {
        {0, Text(" 2 "), "2", 0},
        {1, Text("3"), "3", 0},
        {2, Text("4"), "4", 0},
        {2, Text("5"), "2", 1},  // past the last of 5 levels
        {3, Int(2), "2", 0},
        {3, Int(3), "0", 1},  // only 3 vehicle kinds
        {3, Int(INT_MAX), "0", 1},
        {4, Int(6), "6", 0},
        {4, Int(0), "4", 1},
        {4, Int(INT_MAX), "4", 1},
        {5, Float(3.5f), "3.5", 0},
        {5, Float(0.f), "2.5", 1},
        {5, Float(inf), "2.5", 1},
        {5, Float(1e20f), "2.5", 1},
        {5, Int(3), "2.5", 1},
        {6, Int(0), "0", 0},
        {6, Int(INT_MAX), "10", 1},
        {7, Float(-80.f), "-80", 0},
        {7, Float(0.f), "0", 0},
        {7, Float(-80.5f), "-80", 1},  // clamped into the switch's range
        {7, Float(20.f), "0", 1},
        {7, Float(-inf), "-80", 1},
        {9, Text(R"({"coin":-5,"ruby":2})"), R"({"coin":-5,"ruby":2})", 0},
        {9, Text(R"({"coin":"abc","ruby":2})"), R"({"coin":0,"ruby":2})", 1},
        {11, Text(R"({"count":2})"), R"({"count":2})", 0},
    };
    const std::vector<Reader> readers = Readers();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(readers[c.reader].key) + " = " + c.saved.name);
        EXPECT_EQ(ReadWith(readers[c.reader], &c.saved), std::make_pair(c.value, c.lines));
    }
}

// The writers keep each entry in the form its readers and the saved-file comparisons expect; the garage
// choice and the volume switches reach the disk at once, the level index and key counter on the next
// flush.
TEST(SavedEntriesTest, WritersKeepTheStoredFormAndFlushOnlyTheSwitches) {
    std::string dir = (std::filesystem::temp_directory_path() / "saved_entries_XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    PrefsStore writer;
    ASSERT_TRUE(writer.Open(dir));
    PrefsStore::Install(&writer);
    SavedEntries::SetKeyCounter(-2);
    SavedEntries::SetCurrentMapIndex(11);
    SavedEntries::SetVehicleSpeed("1", 2.2f);
    SavedEntries::SetPlayerSelected(2);
    SavedEntries::SetVolume(SavedEntries::VolumeSwitch::Music, SavedEntries::MuteVolume);

    auto reader = prefs_on_disk::Open(dir);
    EXPECT_EQ(reader->GetInt(DataUtils::playerSelected, -1), 2);
    EXPECT_EQ(reader->GetFloat(DataUtils::MusicVolumeKey, 1.f), -80.f);
    // The speed went out with the flush of the switches: a flush writes every buffered entry.
    EXPECT_EQ(reader->GetFloat("1_Speed"), 2.2f);
    EXPECT_EQ(reader->GetString(DataUtils::KeyStorageData), "-2");
    EXPECT_EQ(reader->GetString(DataUtils::CurrentMapIndex), "11");
    SavedEntries::SetCurrentMapIndex(3);
    EXPECT_EQ(prefs_on_disk::Open(dir)->GetString(DataUtils::CurrentMapIndex), "11");
    EXPECT_TRUE(SavedEntries::Flush());
    EXPECT_EQ(prefs_on_disk::Open(dir)->GetString(DataUtils::CurrentMapIndex), "3");
    PrefsStore::Install(nullptr);
    writer.Close();
    reader->Close();
    std::filesystem::remove_all(dir);
}

TEST(SavedEntriesTest, VehicleKeysHaveNoSeparator) {
    EXPECT_EQ(SavedEntries::VehicleKey("0", SavedEntries::HealthSuffix), "0_Health");
    EXPECT_EQ(SavedEntries::VehicleKey("12", SavedEntries::SpeedSuffix), "12_Speed");
    EXPECT_EQ(SavedEntries::VehicleKey("3", SavedEntries::EarningSuffix), "3_Earning");
}

}  // namespace
