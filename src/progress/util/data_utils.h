#pragma once
// Every key of the preference store, and the number of keys one bonus popup costs. These constants are
// the only place a key is spelled; the game reads and writes the entries through SavedEntries
// (saved_entries.h) and the record holders (record_holders.h).
#include <cstdint>

namespace Util {

class DataUtils {
  public:
    DataUtils() = delete;

    static constexpr const char* CurrencyData = "currency_data";
    static constexpr const char* VehicleOwnedData = "vehicle_owned_data";
    static constexpr const char* StarStorageData = "star_storage_data";
    // The key counter, kept as decimal text.
    static constexpr const char* KeyStorageData = "key_storage_data";
    // The zero-based index of the level to play, kept as decimal text.
    static constexpr const char* CurrentMapIndex = "current_map_index";
    // The index of the selected vehicle kind, kept as an integer entry.
    static constexpr const char* playerSelected = "player_selected";
    // The two volume switches, in decibels, kept as float entries.
    static constexpr const char* MusicVolumeKey = "MusicVolumeKey";
    static constexpr const char* SoundEffectsVolumeKey = "SoundEffectsVolumeKey";
    // 1 when the cars wait for the Go button after the last line, 0 (the default) to start on their own.
    static constexpr const char* StartWithGoButton = "start_with_go_button";
    // Keys needed for one bonus popup.
    static constexpr int32_t totalKeysPerBounus = 3;
};

}  // namespace Util
