// Feeds arbitrary bytes to the readers of saved progress: the JSON reader of each record type, and each
// record holder and saved entry reading the bytes from the preference store as a corrupted save would
// leave them. Every input must read as a record (or the fresh one, with a warning): no crash, no
// sanitizer report, and a record that was read writes back as text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/database/record_holders.h"
#include "progress/database/records.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"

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
    Database::ForgetLiveRecords();
    Database::CurrencyData::GetCurrencyData();
    Database::KeyStorageData::GetKeyData();
    Database::StarStorageData::GetStarData();
    Database::VehicleOwnedData::GetVehicleCount();
    Database::VehicleOwnedData::GetVehicleSelected(0);
    Util::SavedEntries::KeyCounter();
    const int32_t level = Util::SavedEntries::CurrentMapIndex(0, 12);
    if (level < 0 || level >= 12) __builtin_trap();  // a saved level index always names a shipped level
    return 0;
}
