#include "progress/database/record_holders.h"

#include <fmt/format.h>

#include <limits>
#include <optional>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"

namespace Database {

namespace {

using Util::DataUtils;
using Util::SavedEntries;

template <class Record>
struct Live {
    Record record;
    bool loaded = false;
};

template <class Record>
Live<Record>& LiveOf() {
    static Live<Record> live;
    return live;
}

void LogBad(std::string_view key, const std::string& found, const std::string& replacement) {
    SavedEntries::ReportBadValue(key, found, replacement);
}

std::string Joined(const std::vector<MemberFix>& fixes, std::string MemberFix::*part) {
    std::string out;
    for (const auto& fix : fixes) out += (out.empty() ? "" : ", ") + fix.*part;
    return out;
}

// Writes the text and flushes at once: a coin award must survive the game being killed right after.
void Store(const char* key, const std::string& text) {
    DataPrefs::SaveData(key, text);
    engine::PrefsStore::Current().Save();
}

void LogFixes(std::string_view key, std::string_view text, const ParseResult& parsed) {
    if (parsed.fixes.empty()) return;
    LogBad(key, Util::QuoteSavedText(text) + " with " + Joined(parsed.fixes, &MemberFix::problem),
           Joined(parsed.fixes, &MemberFix::replacement));
}

// What a text that held no record held, for a log line.
std::string NoRecordText(std::string_view text, const ParseResult& parsed) {
    if (text.empty()) return "the empty text";
    if (parsed.outcome == ParseResult::Outcome::NoRecord) return "null";
    return Util::QuoteSavedText(text) + ", " + parsed.problem;
}

// The record a saved text holds, after logging whatever had to be replaced; empty when it holds none
// (logged as replaced by fallback).
template <class Record>
std::optional<Record> ReadRecord(const char* key, std::string_view text, const Record& fallback) {
    Record record{};
    const ParseResult parsed = FromJson(text, record);
    if (parsed.outcome != ParseResult::Outcome::Record) {
        LogBad(key, NoRecordText(text, parsed), "the default record " + ToJson(fallback));
        return std::nullopt;
    }
    LogFixes(key, text, parsed);
    return record;
}

// Loads a JSON-backed holder: the saved record, or fallback when there is none to use. Returns the state
// of the entry.
template <class Record>
SavedEntries::State LoadJson(const char* key, const Record& fallback) {
    Live<Record>& live = LiveOf<Record>();
    live.loaded = true;
    live.record = fallback;
    const auto entry = SavedEntries::ReadText(key);
    if (entry.state == SavedEntries::State::Present) {
        if (auto record = ReadRecord<Record>(key, entry.value, fallback)) live.record = std::move(*record);
    }
    return entry.state;
}

// SynchronizeData for a JSON-backed holder: stores data and returns its record, or refuses data that
// holds no record (nothing is stored, the live record stays).
template <class Record>
std::optional<Record> SynchronizeJson(const char* key, const std::string& data) {
    Record record{};
    const ParseResult parsed = FromJson(data, record);
    if (parsed.outcome != ParseResult::Outcome::Record) {
        engine::Debug::LogWarning("Synchronizing saved entry \"" + std::string(key) + "\" was given " +
                                  NoRecordText(data, parsed) + "; kept the saved record " +
                                  ToJson(LiveOf<Record>().record));
        return std::nullopt;
    }
    Store(key, data);
    LogFixes(key, data, parsed);
    return record;
}

template <class Record>
Record& Ensure(void (*load)()) {
    if (!LiveOf<Record>().loaded) load();
    return LiveOf<Record>().record;
}

int32_t Saturated(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The starter record: vehicle 0, owned, every stat at level 1 and point 1.
VehicleOwned StarterVehicles() {
    return VehicleOwned{std::vector<VehicleOwnedInfo>{VehicleOwnedData::DefaultVehicleOwnedInfo(0, 1, 1)}};
}

// A record without a list would leave the player owning nothing; the starter vehicle is always owned.
void GiveStarterListIfAbsent(VehicleOwned& record) {
    if (record.vehicleOwned) return;
    LogBad(DataUtils::VehicleOwnedData, "a record without a vehicle list", "the starter vehicle list");
    record = StarterVehicles();
}

// The key count held by a counter text or a key record; empty when it holds neither, with why.
std::optional<int32_t> KeyCount(std::string_view text, std::string& why) {
    if (const auto decimal = Util::ParseDecimal(text)) {
        if (*decimal >= 0) return decimal;
        why = "the negative key count " + std::to_string(*decimal);
        return std::nullopt;
    }
    KeyStorage record;
    const ParseResult parsed = FromJson(text, record);
    if (parsed.outcome == ParseResult::Outcome::Record && parsed.fixes.empty()) return record.count;
    why = text.empty() ? "the empty text" : Util::QuoteSavedText(text) + ", not a key count";
    return std::nullopt;
}

}  // namespace

// ---- CurrencyData ----

void CurrencyData::Load() {
    LoadJson(DataUtils::CurrencyData, Currency{});
}

void CurrencyData::Save() {
    Store(DataUtils::CurrencyData, ToJson(Ensure<Currency>(Load)));
}

std::string CurrencyData::GetDataJson() {
    return ToJson(Ensure<Currency>(Load));
}

void CurrencyData::SynchronizeData(const std::string& data) {
    Currency& live = Ensure<Currency>(Load);
    if (auto record = SynchronizeJson<Currency>(DataUtils::CurrencyData, data)) live = *record;
}

Currency& CurrencyData::GetCurrencyData() {
    return Ensure<Currency>(Load);
}

void CurrencyData::SetCurrencyCoin(int32_t data) {
    Ensure<Currency>(Load).coin = data;
    Save();
}

void CurrencyData::SetCurrencyRuby(int32_t data) {
    Ensure<Currency>(Load).ruby = data;
    Save();
}

void CurrencyData::AddCurrencyCoin(int32_t data) {
    Currency& currency = Ensure<Currency>(Load);
    currency.coin = Saturated(int64_t{currency.coin} + data);
    Save();
}

// ---- KeyStorageData ----

void KeyStorageData::Load() {
    Live<KeyStorage>& live = LiveOf<KeyStorage>();
    live.loaded = true;
    live.record = KeyStorage{};
    const auto entry = SavedEntries::ReadText(DataUtils::KeyStorageData);
    if (entry.state != SavedEntries::State::Present) return;
    std::string why;
    if (const auto count = KeyCount(entry.value, why)) {
        live.record.count = *count;
    } else {
        LogBad(DataUtils::KeyStorageData, why, "0 keys");
    }
}

void KeyStorageData::Save() {
    Store(DataUtils::KeyStorageData, std::to_string(Ensure<KeyStorage>(Load).count));
}

std::string KeyStorageData::GetDataJson() {
    return ToJson(Ensure<KeyStorage>(Load));
}

void KeyStorageData::SynchronizeData(const std::string& data) {
    KeyStorage& live = Ensure<KeyStorage>(Load);
    std::string why;
    const auto count = KeyCount(data, why);
    if (!count) {
        engine::Debug::LogWarning("Synchronizing saved entry \"" + std::string(DataUtils::KeyStorageData) +
                                  "\" was given " + why + "; kept the saved count " +
                                  std::to_string(live.count));
        return;
    }
    live.count = *count;
    Save();
}

KeyStorage& KeyStorageData::GetKeyData() {
    return Ensure<KeyStorage>(Load);
}

void KeyStorageData::SetKey(const KeyStorage& data) {
    Ensure<KeyStorage>(Load) = data;
    Save();
}

void KeyStorageData::ResetKey() {
    Ensure<KeyStorage>(Load).count = 0;
    Save();
}

// ---- StarStorageData ----

void StarStorageData::Load() {
    LoadJson(DataUtils::StarStorageData, StarStorage{});
}

void StarStorageData::Save() {
    Store(DataUtils::StarStorageData, ToJson(Ensure<StarStorage>(Load)));
}

std::string StarStorageData::GetDataJson() {
    return ToJson(Ensure<StarStorage>(Load));
}

void StarStorageData::SynchronizeData(const std::string& data) {
    StarStorage& live = Ensure<StarStorage>(Load);
    if (auto record = SynchronizeJson<StarStorage>(DataUtils::StarStorageData, data)) live = *record;
}

StarStorage& StarStorageData::GetStarData() {
    return Ensure<StarStorage>(Load);
}

void StarStorageData::SetStar(const StarStorage& data) {
    Ensure<StarStorage>(Load) = data;
    Save();
}

void StarStorageData::ResetStar() {
    Ensure<StarStorage>(Load).count = 0;
    Save();
}

// ---- VehicleOwnedData ----

void VehicleOwnedData::Load() {
    const SavedEntries::State state = LoadJson(DataUtils::VehicleOwnedData, StarterVehicles());
    GiveStarterListIfAbsent(LiveOf<VehicleOwned>().record);
    if (state == SavedEntries::State::Missing) Save();
}

void VehicleOwnedData::Save() {
    Store(DataUtils::VehicleOwnedData, ToJson(Ensure<VehicleOwned>(Load)));
}

std::string VehicleOwnedData::GetDataJson() {
    return ToJson(Ensure<VehicleOwned>(Load));
}

void VehicleOwnedData::SynchronizeData(const std::string& data) {
    VehicleOwned& live = Ensure<VehicleOwned>(Load);
    if (auto record = SynchronizeJson<VehicleOwned>(DataUtils::VehicleOwnedData, data)) {
        GiveStarterListIfAbsent(*record);
        live = std::move(*record);
    }
}

std::vector<VehicleOwnedInfo>& VehicleOwnedData::GetVehicleOwned() {
    VehicleOwned& owned = Ensure<VehicleOwned>(Load);
    if (!owned.vehicleOwned) owned.vehicleOwned.emplace();
    return *owned.vehicleOwned;
}

void VehicleOwnedData::SetVehicleOwnedData(const VehicleOwned& data) {
    Ensure<VehicleOwned>(Load) = data;
    Save();
}

void VehicleOwnedData::AddVehicleOwnedData(const VehicleOwnedInfo& vehicleOwnedData) {
    std::vector<VehicleOwnedInfo>& list = GetVehicleOwned();
    for (const auto& entry : list) {
        if (entry.id == vehicleOwnedData.id) return;
    }
    list.push_back(vehicleOwnedData);
    Save();
}

VehicleOwnedInfo* VehicleOwnedData::GetVehicleSelected(int32_t index) {
    std::vector<VehicleOwnedInfo>& list = GetVehicleOwned();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        engine::Debug::LogWarning(
            fmt::format("Owned vehicle {} asked for, but the saved list \"{}\" holds {}", index,
                        DataUtils::VehicleOwnedData, list.size()));
        return nullptr;
    }
    return &list[static_cast<size_t>(index)];
}

int32_t VehicleOwnedData::GetVehicleCount() {
    return static_cast<int32_t>(GetVehicleOwned().size());
}

VehicleOwnedInfo VehicleOwnedData::DefaultVehicleOwnedInfo(int32_t vehicleId, int32_t healthPoint,
                                                           int32_t speedPoint) {
    using Collection::StatsType;
    return VehicleOwnedInfo{vehicleId, true,
                            std::vector<VehicleOwnedStats>{{StatsType::Health, 1, healthPoint},
                                                           {StatsType::Speed, 1, speedPoint},
                                                           {StatsType::Earning, 1, 1}}};
}

void ForgetLiveRecords() {
    LiveOf<Currency>() = {};
    LiveOf<KeyStorage>() = {};
    LiveOf<StarStorage>() = {};
    LiveOf<VehicleOwned>() = {};
}

}  // namespace Database
