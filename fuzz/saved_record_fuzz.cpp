// Feeds arbitrary bytes to the readers of saved progress: the JSON reader of each record type, and each
// record holder and saved entry reading the bytes from the preference store as a corrupted save would
// leave them, as text and as an int or a float in each typed entry. Every input must read as a record
// (or the fresh one, with a warning) or a value in its range: no crash, no sanitizer report, and a record
// that was read writes back as text that reads as the same record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/database/record_holders.h"
#include "progress/database/records.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "saved_records.h"

namespace {

template <class Record>
void ReadAndRoundTrip(std::string_view text) {
    Record record;
    const Database::ParseResult result = Database::FromJson(text, record);
    if (result.outcome != Database::ParseResult::Outcome::Record) return;
    const std::string written = Database::ToJson(record);
    Record again;
    if (Database::FromJson(written, again).outcome != Database::ParseResult::Outcome::Record)
        __builtin_trap();
    if (!(again == record)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::PrefsStore* store = [] {
        engine::Debug::SetConsoleEnabled(false);
        auto* s = new engine::PrefsStore;  // lives for the whole run, like the fuzzer process
        s->OpenInMemory();
        engine::PrefsStore::Install(s);
        return s;
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ReadAndRoundTrip<Database::Currency>(text);
    ReadAndRoundTrip<Database::KeyStorage>(text);
    ReadAndRoundTrip<Database::StarStorage>(text);
    ReadAndRoundTrip<Database::VehicleOwned>(text);

    using Util::DataUtils;
    store->DeleteAll();
    for (const char* key : {DataUtils::CurrencyData, DataUtils::VehicleOwnedData, DataUtils::StarStorageData,
                            DataUtils::KeyStorageData, DataUtils::CurrentMapIndex})
        store->SetString(key, text);
    fuzzing::ReadEverySavedRecord();
    const int32_t level = Util::SavedEntries::CurrentMapIndex(0, 12);
    if (level < 0 || level >= 12) __builtin_trap();  // a saved level index always names a shipped level

    // The same bytes as a value of each stored type in every typed entry: the first four bytes as an int
    // and as a float (NaN, infinities and denormals included), the whole input as text. Every reader
    // falls back to its default or clamps into its range.
    int32_t asInt = 0;
    float asFloat = 0;
    if (size > 0) {
        std::memcpy(&asInt, data, std::min(size, sizeof asInt));
        std::memcpy(&asFloat, data, std::min(size, sizeof asFloat));
    }
    using Util::SavedEntries;
    const std::string vehicle = "Car_1";
    const std::string typedKeys[] = {DataUtils::playerSelected,
                                     DataUtils::MusicVolumeKey,
                                     DataUtils::SoundEffectsVolumeKey,
                                     DataUtils::StartWithGoButton,
                                     SavedEntries::VehicleKey(vehicle, SavedEntries::HealthSuffix),
                                     SavedEntries::VehicleKey(vehicle, SavedEntries::SpeedSuffix),
                                     SavedEntries::VehicleKey(vehicle, SavedEntries::EarningSuffix)};
    for (int type = 0; type < 3; ++type) {
        store->DeleteAll();
        for (const std::string& key : typedKeys) {
            if (type == 0) store->SetInt(key, asInt);
            if (type == 1) store->SetFloat(key, asFloat);
            if (type == 2) store->SetString(key, text);
        }
        store->Save();  // the readers see the rows as the file holds them
        const int32_t selected = SavedEntries::PlayerSelected(6);
        if (selected < 0 || selected >= 6) __builtin_trap();
        for (auto which : {SavedEntries::VolumeSwitch::Music, SavedEntries::VolumeSwitch::SoundEffects})
            if (auto volume = SavedEntries::Volume(which))
                if (!(*volume >= SavedEntries::MuteVolume && *volume <= SavedEntries::MaxVolume))
                    __builtin_trap();
        SavedEntries::StartWithGoButton();
        const int32_t health = SavedEntries::VehicleHealth(vehicle, 3);
        const float speed = SavedEntries::VehicleSpeed(vehicle, 2.f);
        const int32_t earning = SavedEntries::VehicleEarning(vehicle, 1);
        if (health < 1 || health > SavedEntries::MaxStatValue) __builtin_trap();
        if (!(speed >= 0 && speed <= SavedEntries::MaxSpeed)) __builtin_trap();
        if (earning < 0 || earning > SavedEntries::MaxStatValue) __builtin_trap();
    }
    return 0;
}
