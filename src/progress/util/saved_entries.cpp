/*
 * Turns raw entries of the preference store into values the game can use at once. A typed read
 * first sorts an entry into missing, unreadable or present; the checked getters answer the first
 * two with their default, and replace a present value that breaks their rule after reporting it.
 * The key counter and level index are stored as text and go through ParseDecimal, the rest as
 * integers or floats. Setters write without checking the range. Those for the selection, the Go
 * switch and the volumes flush too; the others stay buffered until a later save.
 */
#include "progress/util/saved_entries.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/data_utils.h"

namespace Util {

namespace {

// Compares plain characters instead of calling std::isspace, which depends on the locale and is
// undefined for negative char values such as the bytes of UTF-8 text.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// With no precision given, fmt writes the shortest text that reads back as the same float, so
// -80.f appears as "-80" in a warning.
std::string FloatText(float value) {
    return fmt::format("{}", value);
}

}  // namespace

std::optional<int32_t> ParseDecimal(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    text = text.substr(begin, end - begin);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        // Only one sign is taken off, so "--5" still has a '-' in front and fails the digit test
        // below.
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Catches the empty text, text of white space only and a lone sign, which would otherwise come
    // out as 0.
    if (text.empty()) return std::nullopt;
    int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one above the 32-bit maximum because "-2147483648" is valid. Testing after
        // each digit also keeps the 64-bit total from overflowing: it is at most 2147483648 before
        // the next multiplication, however long the text is.
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Only a positive 2147483648 gets this far and is refused; the negative one fits.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::string QuoteSavedText(std::string_view text) {
    constexpr size_t kShown = 60;
    const bool cut = text.size() > kShown;
    // The cut counts bytes and may split a multi-byte character. Without the replace handler
    // below, dump would throw on the broken tail.
    const std::string shown(text.substr(0, kShown));
    // Saved text may hold anything, including broken UTF-8: replace what cannot be shown.
    std::string quoted = nlohmann::json(shown).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (cut) quoted += fmt::format(" (cut, {} bytes in all)", text.size());
    return quoted;
}

SavedEntries::Entry<std::string> SavedEntries::ReadText(std::string_view key) {
    engine::PrefsStore& store = engine::PrefsStore::Current();
    if (!store.HasKey(key)) return {};
    // A stored "?" cannot be taken for a refusal, since the second read happens only after an
    // empty first answer.
    std::string text = store.GetString(key, "");
    // An empty answer is either the empty text or a refused read: a second default tells them apart.
    if (text.empty() && store.GetString(key, "?") == "?") return {State::Unreadable, {}};
    return {State::Present, std::move(text)};
}

SavedEntries::Entry<int32_t> SavedEntries::ReadInt(std::string_view key) {
    engine::PrefsStore& store = engine::PrefsStore::Current();
    if (!store.HasKey(key)) return {};
    const int value = store.GetInt(key, 0);
    // A 0 may be the stored value or the default handed back by a refused read. Asked again with
    // default 1, a stored 0 still answers 0 while a refused read answers 1.
    if (value == 0 && store.GetInt(key, 1) == 1) return {State::Unreadable, 0};
    return {State::Present, value};
}

SavedEntries::Entry<float> SavedEntries::ReadFloat(std::string_view key) {
    engine::PrefsStore& store = engine::PrefsStore::Current();
    if (!store.HasKey(key)) return {};
    const float value = store.GetFloat(key, 0.f);
    // The same two-default test as in ReadInt. A stored NaN does not equal 0 and so counts as
    // present; VehicleSpeed and Volume have to sort it out themselves.
    if (value == 0.f && store.GetFloat(key, 1.f) == 1.f) return {State::Unreadable, 0.f};
    return {State::Present, value};
}

void SavedEntries::ReportBadValue(std::string_view key, std::string_view found,
                                  std::string_view replacement) {
    engine::Debug::LogWarning("Saved entry " + Quoted(key) + " holds " + std::string(found) + "; using " +
                              std::string(replacement) + " instead");
}

int32_t SavedEntries::KeyCounter() {
    const auto entry = ReadText(DataUtils::KeyStorageData);
    if (entry.state != State::Present) return 0;
    const auto count = ParseDecimal(entry.value);
    // A present but empty text lands here too and is reported, whereas a missing entry has already
    // returned 0 silently.
    if (!count) {
        ReportBadValue(DataUtils::KeyStorageData, QuoteSavedText(entry.value) + ", not a key count", "0");
        return 0;
    }
    if (*count < 0) {
        ReportBadValue(DataUtils::KeyStorageData, "the negative key count " + std::to_string(*count), "0");
        return 0;
    }
    return *count;
}

std::string SavedEntries::KeyCounterText() {
    return engine::PrefsStore::Current().GetString(DataUtils::KeyStorageData);
}

void SavedEntries::SetKeyCounter(int32_t count) {
    engine::PrefsStore::Current().SetString(DataUtils::KeyStorageData, std::to_string(count));
}

std::string SavedEntries::CurrentMapIndexText() {
    return engine::PrefsStore::Current().GetString(DataUtils::CurrentMapIndex);
}

void SavedEntries::SetCurrentMapIndex(int32_t index) {
    engine::PrefsStore::Current().SetString(DataUtils::CurrentMapIndex, std::to_string(index));
}

int32_t SavedEntries::CurrentMapIndex(int32_t fallback, int32_t levelCount) {
    const auto entry = ReadText(DataUtils::CurrentMapIndex);
    if (entry.state != State::Present) return fallback;
    const std::string replacement = "level index " + std::to_string(fallback);
    const auto index = ParseDecimal(entry.value);
    if (!index) {
        ReportBadValue(DataUtils::CurrentMapIndex, QuoteSavedText(entry.value) + ", not a level index",
                       replacement);
        return fallback;
    }
    // With ten levels a saved "9" is accepted and "10" gives fallback. A levelCount of 0 switches
    // off the upper limit, and fallback itself is returned unchecked, so the caller must pass a
    // usable one.
    if (*index < 0 || (levelCount > 0 && *index >= levelCount)) {
        ReportBadValue(DataUtils::CurrentMapIndex,
                       fmt::format("the level index {}, outside the {} levels", *index, levelCount),
                       replacement);
        return fallback;
    }
    return *index;
}

int32_t SavedEntries::PlayerSelected(int32_t vehicleCount) {
    const auto entry = ReadInt(DataUtils::playerSelected);
    if (entry.state != State::Present) return 0;
    // With three kinds a saved 3 gives 0 and a warning. When vehicleCount is 0 there is no upper
    // limit, so the result must not be used as an index without a check of its own.
    if (entry.value < 0 || (vehicleCount > 0 && entry.value >= vehicleCount)) {
        ReportBadValue(
            DataUtils::playerSelected,
            fmt::format("the vehicle index {}, outside the {} vehicle kinds", entry.value, vehicleCount),
            "vehicle 0");
        return 0;
    }
    return entry.value;
}

void SavedEntries::SetPlayerSelected(int32_t index) {
    engine::PrefsStore::Current().SetInt(DataUtils::playerSelected, index);
    Flush();
}

bool SavedEntries::StartWithGoButton() {
    const auto entry = ReadInt(DataUtils::StartWithGoButton);
    if (entry.state != State::Present) return false;
    // Other numbers are not read as true: a saved 2 gives false and a warning.
    if (entry.value != 0 && entry.value != 1) {
        ReportBadValue(DataUtils::StartWithGoButton, fmt::format("{}, neither 0 nor 1", entry.value),
                       "0 (the cars start on their own)");
        return false;
    }
    return entry.value == 1;
}

void SavedEntries::SetStartWithGoButton(bool on) {
    engine::PrefsStore::Current().SetInt(DataUtils::StartWithGoButton, on ? 1 : 0);
    Flush();
}

// Both the getters and the setters of the stats build their keys here, so a stat is read back
// under the key it was written to.
std::string SavedEntries::VehicleKey(std::string_view playerID, std::string_view suffix) {
    return std::string(playerID) + std::string(suffix);
}

namespace {

// The reading rule shared by health and earning, which differ only in lowest. The authored value
// is returned as it is, without the range test, and what serves only the wording of the warning.
int32_t ReadStat(const std::string& key, int32_t authored, int32_t lowest, const char* what) {
    const auto entry = SavedEntries::ReadInt(key);
    if (entry.state != SavedEntries::State::Present) return authored;
    if (entry.value < lowest || entry.value > SavedEntries::MaxStatValue) {
        SavedEntries::ReportBadValue(
            key,
            fmt::format("the {} {}, outside {}..{}", what, entry.value, lowest, SavedEntries::MaxStatValue),
            "the vehicle's own " + std::string(what) + " " + std::to_string(authored));
        return authored;
    }
    return entry.value;
}

}  // namespace

int32_t SavedEntries::VehicleHealth(std::string_view playerID, int32_t authored) {
    // The lowest health is 1, so a saved 0 is reported and replaced by the authored health.
    return ReadStat(VehicleKey(playerID, HealthSuffix), authored, 1, "health");
}

int32_t SavedEntries::VehicleEarning(std::string_view playerID, int32_t authored) {
    // An earning of 0 is valid and is returned as saved, unlike a health of 0.
    return ReadStat(VehicleKey(playerID, EarningSuffix), authored, 0, "earning");
}

float SavedEntries::VehicleSpeed(std::string_view playerID, float authored) {
    const std::string key = VehicleKey(playerID, SpeedSuffix);
    const auto entry = ReadFloat(key);
    if (entry.state != State::Present) return authored;
    // The finite test is needed for NaN, which compares false with both limits and would otherwise
    // be returned as a speed.
    if (!std::isfinite(entry.value) || entry.value <= 0.f || entry.value > MaxSpeed) {
        ReportBadValue(
            key, "the speed " + FloatText(entry.value) + ", not above 0 and at most " + FloatText(MaxSpeed),
            "the vehicle's own speed " + FloatText(authored));
        return authored;
    }
    return entry.value;
}

// The stat setters store the number as given. A health of 0 written here is turned down on the
// next read, which then gives the authored health.
void SavedEntries::SetVehicleHealth(std::string_view playerID, int32_t health) {
    engine::PrefsStore::Current().SetInt(VehicleKey(playerID, HealthSuffix), health);
}

void SavedEntries::SetVehicleSpeed(std::string_view playerID, float speed) {
    engine::PrefsStore::Current().SetFloat(VehicleKey(playerID, SpeedSuffix), speed);
}

void SavedEntries::SetVehicleEarning(std::string_view playerID, int32_t earning) {
    engine::PrefsStore::Current().SetInt(VehicleKey(playerID, EarningSuffix), earning);
}

const char* SavedEntries::VolumeKey(VolumeSwitch which) {
    return which == VolumeSwitch::Music ? DataUtils::MusicVolumeKey : DataUtils::SoundEffectsVolumeKey;
}

std::optional<float> SavedEntries::Volume(VolumeSwitch which) {
    const char* key = VolumeKey(which);
    const auto entry = ReadFloat(key);
    if (entry.state != State::Present) return std::nullopt;
    // NaN has to be caught before the range test: it is neither below MuteVolume nor above
    // MaxVolume and would reach the final return.
    if (std::isnan(entry.value)) {
        ReportBadValue(key, "a volume that is not a number", "the mixer's current level");
        return std::nullopt;
    }
    if (entry.value < MuteVolume || entry.value > MaxVolume) {
        // A saved -95 becomes -80 and a saved 6 becomes 0. The entry itself keeps the old number,
        // so the warning returns on each read until SetVolume replaces it.
        const float clamped = entry.value < MuteVolume ? MuteVolume : MaxVolume;
        ReportBadValue(key,
                       "the volume " + FloatText(entry.value) + " dB, outside " + FloatText(MuteVolume) +
                           ".." + FloatText(MaxVolume),
                       FloatText(clamped) + " dB");
        return clamped;
    }
    return entry.value;
}

void SavedEntries::SetVolume(VolumeSwitch which, float decibels) {
    engine::PrefsStore::Current().SetFloat(VolumeKey(which), decibels);
    Flush();
}

// Saves the whole store, so a flush after a volume change also writes out a key counter or stat
// still waiting in the buffer.
bool SavedEntries::Flush() {
    return engine::PrefsStore::Current().Save();
}

}  // namespace Util
