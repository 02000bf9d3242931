#pragma once
// The holders of the saved progress records. Each owns the single live record of its type in memory and
// one key of the preference store; it loads the record on first use and writes the whole record back,
// and flushes the store, after every change.
//
// Bad saved text never stops play: a missing entry gives the fresh record quietly; text that holds no
// usable record gives the fresh record, one warning naming the key and what it held, and no write, so
// the stored text stays as it was until the next change. SynchronizeData refuses text that holds no
// record (one warning) rather than overwrite saved progress with it.
//
// The key counter under "key_storage_data" is kept by the game flows as decimal text; KeyStorageData
// reads and writes that same decimal text, so both ways of changing the counter agree. Its GetDataJson
// still gives the record's JSON form.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs/data_prefs.h"
#include "progress/database/records.h"

namespace Database {

// The text helper over the preference store belongs with the saved records.
using ::DataPrefs;

class CurrencyData {
  public:
    CurrencyData() = delete;

    // (Re)reads the live record from the store.
    static void Load();
    // Writes the live record under "currency_data".
    static void Save();
    // The live record as compact JSON; writes nothing.
    static std::string GetDataJson();
    // Stores data under "currency_data" and makes the record it holds the live record.
    static void SynchronizeData(const std::string& data);

    // The live record; it stays the same object for the whole run, so a caller may keep the reference.
    static Currency& GetCurrencyData();
    static void SetCurrencyCoin(int32_t data);
    static void SetCurrencyRuby(int32_t data);
    // Adds data (which may be negative); the total stops at the 32-bit limits instead of wrapping.
    static void AddCurrencyCoin(int32_t data);
};

class KeyStorageData {
  public:
    KeyStorageData() = delete;

    static void Load();
    static void Save();
    static std::string GetDataJson();
    // data is either the record's JSON or the decimal counter text; the counter is stored as decimal text.
    static void SynchronizeData(const std::string& data);

    static KeyStorage& GetKeyData();
    static void SetKey(const KeyStorage& data);
    static void ResetKey();
};

class StarStorageData {
  public:
    StarStorageData() = delete;

    static void Load();
    static void Save();
    static std::string GetDataJson();
    static void SynchronizeData(const std::string& data);

    static StarStorage& GetStarData();
    static void SetStar(const StarStorage& data);
    static void ResetStar();
};

class VehicleOwnedData {
  public:
    VehicleOwnedData() = delete;

    // A store with no "vehicle_owned_data" entry gets the starter record written at once. A saved record
    // without a vehicle list reads as the starter list too (the starter vehicle is always owned).
    static void Load();
    static void Save();
    static std::string GetDataJson();
    static void SynchronizeData(const std::string& data);

    // The live list; an absent list becomes an empty one.
    static std::vector<VehicleOwnedInfo>& GetVehicleOwned();
    static void SetVehicleOwnedData(const VehicleOwned& data);
    // Appends the entry and saves, unless an entry with the same id is present (then nothing changes).
    static void AddVehicleOwnedData(const VehicleOwnedInfo& vehicleOwnedData);
    // The entry at this position of the list (a position, not an id); nullptr, with a warning, when there
    // is none.
    static VehicleOwnedInfo* GetVehicleSelected(int32_t index);
    static int32_t GetVehicleCount();
    // An owned entry with the stats Health (healthPoint), Speed (speedPoint) and Earning (1), all level 1.
    static VehicleOwnedInfo DefaultVehicleOwnedInfo(int32_t vehicleId, int32_t healthPoint,
                                                    int32_t speedPoint);
};

// Drops every live record so that the next use of each holder loads it again from the current store.
// For code that installs another store (tests, tools); the game itself never needs it.
void ForgetLiveRecords();

}  // namespace Database
