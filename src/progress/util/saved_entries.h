#pragma once
// The one typed accessor of each plain entry of the preference store (key counter, level index, selected
// vehicle, per-vehicle stats, volumes): game code reads and writes these entries only through here, so
// each key has one spelling, one stored form and one reading rule. Reading is built so that a bad saved
// value can never stop play.
//
// A missing entry is the first-run state: it gives its first-run value and logs nothing. An entry that is
// present but unusable (not a number, out of range, the wrong type) gives the same value and logs one
// warning that names the key, what it held and what replaced it; the stored entry is left as it is, so
// nothing is overwritten until the game next writes that key itself. When the store itself cannot read
// the entry (wrong type, damaged row), the store's own warning is that one line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Util {

// Decimal integer text as the saved counters use it: surrounding white space and one leading sign are
// accepted; the empty text, any other character, or a value outside 32 bits gives nullopt.
std::optional<int32_t> ParseDecimal(std::string_view text);

// The saved text shown in a log line: quoted, escaped, and cut short when long.
std::string QuoteSavedText(std::string_view text);

class SavedEntries {
  public:
    SavedEntries() = delete;

    // Suffixes of the per-vehicle stat keys: the vehicle index in decimal, then the suffix ("0_Health").
    static constexpr const char* HealthSuffix = "_Health";
    static constexpr const char* SpeedSuffix = "_Speed";
    static constexpr const char* EarningSuffix = "_Earning";

    // Saved stats above these are treated as damage: far beyond anything upgrades reach, and low enough
    // that adding an upgrade step can never overflow.
    static constexpr int32_t MaxStatValue = 1000000;
    static constexpr float MaxSpeed = 1000.f;

    // The volume range the settings switches use, in decibels.
    static constexpr float MuteVolume = -80.f;
    static constexpr float MaxVolume = 0.f;

    enum class State { Missing, Unreadable, Present };
    template <class T>
    struct Entry {
        State state = State::Missing;
        T value{};
    };
    // One entry of the current store as it stands. Unreadable means the store refused the read (and
    // logged why); value is then the type's zero.
    static Entry<std::string> ReadText(std::string_view key);
    static Entry<int32_t> ReadInt(std::string_view key);
    static Entry<float> ReadFloat(std::string_view key);

    // Writes the one warning line for a present but unusable entry.
    static void ReportBadValue(std::string_view key, std::string_view found, std::string_view replacement);

    // "key_storage_data" as decimal text: a count of zero or more; 0 otherwise.
    static int32_t KeyCounter();
    // The counter's text as stored ("" when missing), for readers that must tell a number from none.
    static std::string KeyCounterText();
    // Stores count as decimal text; the store writes it out on its next Save().
    static void SetKeyCounter(int32_t count);

    // "current_map_index" as decimal text: a level index of zero or more, below levelCount when that is
    // given (levelCount > 0); fallback otherwise (0 for most readers, the authored start index for the
    // level loader).
    static int32_t CurrentMapIndex(int32_t fallback = 0, int32_t levelCount = 0);
    // The index's text as stored ("" when missing).
    static std::string CurrentMapIndexText();
    // Stores index as decimal text; the store writes it out on its next Save().
    static void SetCurrentMapIndex(int32_t index);

    // "player_selected" as an integer: a valid index of a vehicle list of vehicleCount kinds (any index of
    // zero or more when vehicleCount is 0); 0 otherwise.
    static int32_t PlayerSelected(int32_t vehicleCount);
    // Stores the selected vehicle kind and flushes: the choice made in the garage survives a crash in
    // the level that follows.
    static void SetPlayerSelected(int32_t index);

    // "start_with_go_button" as an integer: true for 1; false when missing, 0 or unusable.
    static bool StartWithGoButton();
    static void SetStartWithGoButton(bool on);

    // playerID is the decimal text of the vehicle kind's index.
    static std::string VehicleKey(std::string_view playerID, std::string_view suffix);
    // The saved stat of a vehicle kind, or authored (the value the kind already has) when there is none
    // or it is out of range: health 1..MaxStatValue, speed above 0 up to MaxSpeed, earning 0..MaxStatValue.
    static int32_t VehicleHealth(std::string_view playerID, int32_t authored);
    static float VehicleSpeed(std::string_view playerID, float authored);
    static int32_t VehicleEarning(std::string_view playerID, int32_t authored);
    // Store one stat; Flush() writes them out.
    static void SetVehicleHealth(std::string_view playerID, int32_t health);
    static void SetVehicleSpeed(std::string_view playerID, float speed);
    static void SetVehicleEarning(std::string_view playerID, int32_t earning);

    enum class VolumeSwitch { Music, SoundEffects };
    // "MusicVolumeKey" or "SoundEffectsVolumeKey".
    static const char* VolumeKey(VolumeSwitch which);
    // The saved volume in decibels, or nullopt when there is none (the mixer then keeps its level). A
    // value outside MuteVolume..MaxVolume is clamped into it, with a warning; one that is not a number
    // counts as none.
    static std::optional<float> Volume(VolumeSwitch which);
    // Stores the volume and flushes at once: quitting right after a press keeps the choice.
    static void SetVolume(VolumeSwitch which, float decibels);

    // Writes every buffered entry to disk; false when that failed (the entries stay buffered).
    static bool Flush();
};

}  // namespace Util
