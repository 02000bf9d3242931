/*
 * Keeps one live record of each type in memory and mirrors it to the preference store; what
 * differs between types sits in Form, and the shared flow is written once over it. The first
 * Live() call loads: the entry's text is decoded, unusable parts are logged, and a fresh record
 * stands in where the text gives none. Setters change the live record in place and then call Save,
 * which encodes the whole record and flushes. A change made through a returned reference reaches
 * the store with the next Save of that holder, not by itself.
 */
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

// The flag tells a record that was never read from one that was read and happens to equal the
// fresh record.
template <class Record>
struct LiveSlot {
    Record record;
    bool loaded = false;
};

// Holds one function-local static for each record type, built on the first call. Load and
// ForgetLiveRecords assign into this object and do not replace it, which is why a reference to the
// record stays usable.
template <class Record>
LiveSlot<Record>& LiveOf() {
    static LiveSlot<Record> live;
    return live;
}

void LogBad(std::string_view key, const std::string& found, const std::string& replacement) {
    SavedEntries::ReportBadValue(key, found, replacement);
}

// The member pointer picks which half of each fix is joined, so one loop serves both sides of the
// log line.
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

// Reports all fixes of one entry in a single line: for {"coin":"abc"} the found side ends with
// `coin is "abc", not a 32-bit integer` and the replacement side is `coin 0`.
void LogFixes(std::string_view key, std::string_view text, const std::vector<MemberFix>& fixes) {
    if (fixes.empty()) return;
    LogBad(key, Util::QuoteSavedText(text) + " with " + Joined(fixes, &MemberFix::problem),
           Joined(fixes, &MemberFix::replacement));
}

// What a text that held no record held, for a log line.
std::string NoRecordText(std::string_view text, const ParseResult& parsed) {
    if (text.empty()) return "the empty text";
    if (parsed.outcome == ParseResult::Outcome::NoRecord) return "null";
    return Util::QuoteSavedText(text) + ", " + parsed.problem;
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
    // An empty list passes this test and stays empty; just an absent or null one is replaced. The
    // change is made in memory and reaches the store with the next Save.
    if (record.vehicleOwned) return;
    LogBad(DataUtils::VehicleOwnedData, "a record without a vehicle list", "the starter vehicle list");
    record = StarterVehicles();
}

// The key count held by a counter text or a key record; empty when it holds neither, with why.
std::optional<int32_t> KeyCount(std::string_view text, std::string& why) {
    // Decimal text is tried first because that is the stored form. A negative number ends the
    // search here with its own reason and is not tried as JSON.
    if (const auto decimal = Util::ParseDecimal(text)) {
        if (*decimal >= 0) return decimal;
        why = "the negative key count " + std::to_string(*decimal);
        return std::nullopt;
    }
    KeyStorage record;
    const ParseResult parsed = FromJson(text, record);
    // A record with a fix is refused: {"count":-2} parses with count 0, and accepting it would
    // turn damaged text into a count of zero keys.
    if (parsed.outcome == ParseResult::Outcome::Record && parsed.fixes.empty()) return record.count;
    why = text.empty() ? "the empty text" : Util::QuoteSavedText(text) + ", not a key count";
    return std::nullopt;
}

// What a stored text holds: the record, or why it holds none; fixes lists the members that were replaced.
template <class Record>
struct Decoded {
    std::optional<Record> record;
    std::string why;
    std::vector<MemberFix> fixes;
};

// How a record is kept: its key, its fresh record, how its text is written and read, whether
// SynchronizeData stores the given text as it stands, whether a missing entry is written at once, and
// what a loaded record is completed with.
template <class Record>
struct Form;

// Common behaviour of the records stored as JSON. A Form that derives from it overrides a member
// by declaring the same name; the choice is made at compile time, without virtual calls.
template <class Record>
struct JsonForm {
    static constexpr bool kStoresGivenText = true;
    static constexpr bool kWritesWhenMissing = false;
    static std::string Encode(const Record& record) { return ToJson(record); }
    static Decoded<Record> Decode(std::string_view text) {
        Record record{};
        ParseResult parsed = FromJson(text, record);
        if (parsed.outcome != ParseResult::Outcome::Record)
            return {std::nullopt, NoRecordText(text, parsed), {}};
        return {std::move(record), "", std::move(parsed.fixes)};
    }
    static std::string Described(const Record& record) { return "record " + ToJson(record); }
    static void Complete(Record&) {}
};

template <>
struct Form<Currency> : JsonForm<Currency> {
    static constexpr const char* key = DataUtils::CurrencyData;
    static Currency Fresh() { return {}; }
};

template <>
struct Form<StarStorage> : JsonForm<StarStorage> {
    static constexpr const char* key = DataUtils::StarStorageData;
    static StarStorage Fresh() { return {}; }
};

template <>
struct Form<VehicleOwned> : JsonForm<VehicleOwned> {
    static constexpr const char* key = DataUtils::VehicleOwnedData;
    static constexpr bool kWritesWhenMissing = true;
    static VehicleOwned Fresh() { return StarterVehicles(); }
    static void Complete(VehicleOwned& record) { GiveStarterListIfAbsent(record); }
};

// The game flows keep the key counter as decimal text under the same key, so the record is stored in
// that form and a given text is stored as the count it holds.
template <>
struct Form<KeyStorage> {
    static constexpr const char* key = DataUtils::KeyStorageData;
    static constexpr bool kStoresGivenText = false;
    static constexpr bool kWritesWhenMissing = false;
    static KeyStorage Fresh() { return {}; }
    static std::string Encode(const KeyStorage& record) { return std::to_string(record.count); }
    static Decoded<KeyStorage> Decode(std::string_view text) {
        std::string why;
        // The fixes list stays empty because KeyCount has already refused any record that needed
        // one.
        if (const auto count = KeyCount(text, why)) return {KeyStorage{*count}, "", {}};
        return {std::nullopt, why, {}};
    }
    static std::string Described(const KeyStorage& record) { return "count " + std::to_string(record.count); }
    static void Complete(KeyStorage&) {}
};

}  // namespace

template <class Record>
void RecordHolder<Record>::Load() {
    using F = Form<Record>;
    LiveSlot<Record>& live = LiveOf<Record>();
    // Must be set before Save can run below: Save calls Live(), which would enter Load again for
    // as long as the flag is false.
    live.loaded = true;
    // The fresh record goes in first, so the paths that decode nothing need no further work. On a
    // reload this also discards changes that were not saved.
    live.record = F::Fresh();
    const auto entry = SavedEntries::ReadText(F::key);
    if (entry.state == SavedEntries::State::Present) {
        Decoded<Record> decoded = F::Decode(entry.value);
        if (decoded.record) {
            LogFixes(F::key, entry.value, decoded.fixes);
            live.record = std::move(*decoded.record);
        } else {
            LogBad(F::key, decoded.why, "the fresh " + F::Described(live.record));
        }
    }
    F::Complete(live.record);
    // Text that was present but undecodable is not written over here. Of the four forms,
    // VehicleOwned alone sets the flag.
    if (F::kWritesWhenMissing && entry.state == SavedEntries::State::Missing) Save();
}

// Live() loads first when nothing was read yet, so an early Save writes back the stored progress
// and not a blank record.
template <class Record>
void RecordHolder<Record>::Save() {
    Store(Form<Record>::key, Form<Record>::Encode(Live()));
}

// Uses ToJson and not the form's Encode, so three keys give {"count":3} here while the store holds
// 3.
template <class Record>
std::string RecordHolder<Record>::GetDataJson() {
    return ToJson(Live());
}

template <class Record>
void RecordHolder<Record>::SynchronizeData(const std::string& data) {
    using F = Form<Record>;
    // Loads the saved record before judging the new text, so a refusal leaves it in place and can
    // describe it in the warning.
    Record& live = Live();
    Decoded<Record> decoded = F::Decode(data);
    if (!decoded.record) {
        engine::Debug::LogWarning("Synchronizing saved entry \"" + std::string(F::key) + "\" was given " +
                                  decoded.why + "; kept the saved " + F::Described(live));
        return;
    }
    if constexpr (F::kStoresGivenText) {
        // The text is stored exactly as given, with unknown or unusable members still in it. Fixes
        // and the starter list apply to the live record, and the next Save writes that cleaned
        // form over the text.
        Store(F::key, data);
        LogFixes(F::key, data, decoded.fixes);
        F::Complete(*decoded.record);
        live = std::move(*decoded.record);
    } else {
        // Save encodes the live record, so it has to be assigned first. Both 3 and {"count":3} end
        // up stored as 3.
        live = std::move(*decoded.record);
        Save();
    }
}

template <class Record>
Record& RecordHolder<Record>::Live() {
    if (!LiveOf<Record>().loaded) Load();
    return LiveOf<Record>().record;
}

template <class Record>
void RecordHolder<Record>::Replace(const Record& data) {
    // Going through Live() also marks the slot as loaded; otherwise the Live() inside Save would
    // load the old text over data.
    Live() = data;
    Save();
}

// The template bodies are visible in this file alone, so each record type is instantiated here. A
// new type needs a Form, a line here, its extern line in the header and a line in
// ForgetLiveRecords.
template class RecordHolder<Currency>;
template class RecordHolder<KeyStorage>;
template class RecordHolder<StarStorage>;
template class RecordHolder<VehicleOwned>;

Currency& CurrencyData::GetCurrencyData() {
    return Live();
}

void CurrencyData::SetCurrencyCoin(int32_t data) {
    Live().coin = data;
    Save();
}

void CurrencyData::SetCurrencyRuby(int32_t data) {
    Live().ruby = data;
    Save();
}

void CurrencyData::AddCurrencyCoin(int32_t data) {
    Currency& currency = Live();
    // The sum is formed in 64 bits before it is cut: 2147483000 + 1000 gives 2147484000, which is
    // stored as 2147483647.
    currency.coin = Saturated(int64_t{currency.coin} + data);
    Save();
}

KeyStorage& KeyStorageData::GetKeyData() {
    return Live();
}

void KeyStorageData::SetKey(const KeyStorage& data) {
    Replace(data);
}

void KeyStorageData::ResetKey() {
    Live().count = 0;
    Save();
}

StarStorage& StarStorageData::GetStarData() {
    return Live();
}

void StarStorageData::SetStar(const StarStorage& data) {
    Replace(data);
}

void StarStorageData::ResetStar() {
    Live().count = 0;
    Save();
}

std::vector<VehicleOwnedInfo>& VehicleOwnedData::GetVehicleOwned() {
    VehicleOwned& owned = Live();
    // Loading supplies a list, but SetVehicleOwnedData can install a record without one. The empty
    // list made here is not saved by this call.
    if (!owned.vehicleOwned) owned.vehicleOwned.emplace();
    return *owned.vehicleOwned;
}

void VehicleOwnedData::SetVehicleOwnedData(const VehicleOwned& data) {
    Replace(data);
}

void VehicleOwnedData::AddVehicleOwnedData(const VehicleOwnedInfo& vehicleOwnedData) {
    std::vector<VehicleOwnedInfo>& list = GetVehicleOwned();
    for (const auto& entry : list) {
        // The entry already present wins: its stats and owned flag stay as they are, and nothing
        // is written.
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
    // The pointer leads into the live vector, so adding a vehicle or replacing the record can
    // leave it dangling. Edits through it need a Save.
    return &list[static_cast<size_t>(index)];
}

int32_t VehicleOwnedData::GetVehicleCount() {
    return static_cast<int32_t>(GetVehicleOwned().size());
}

// The stats are listed as Health, Speed, Earning, which is not the enumeration's order, so look a
// stat up by its statsName and not by using the enum value as an index.
VehicleOwnedInfo VehicleOwnedData::DefaultVehicleOwnedInfo(int32_t vehicleId, int32_t healthPoint,
                                                           int32_t speedPoint) {
    using Collection::StatsType;
    return VehicleOwnedInfo{vehicleId, true,
                            std::vector<VehicleOwnedStats>{{StatsType::Health, 1, healthPoint},
                                                           {StatsType::Speed, 1, speedPoint},
                                                           {StatsType::Earning, 1, 1}}};
}

// Assigning an empty slot clears the loaded flag and drops unsaved changes; the store itself is
// not touched.
void ForgetLiveRecords() {
    LiveOf<Currency>() = {};
    LiveOf<KeyStorage>() = {};
    LiveOf<StarStorage>() = {};
    LiveOf<VehicleOwned>() = {};
}

}  // namespace Database
