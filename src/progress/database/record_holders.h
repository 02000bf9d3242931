#pragma once
// The holders of the saved progress records. Each is RecordHolder over its record type plus the record's
// own operations: it owns the single live record of that type in memory and one key of the preference
// store, loads the record on first use and writes the whole record back, and flushes the store, after
// every change.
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

// The operations every holder shares. Record is Currency, KeyStorage, StarStorage or VehicleOwned; the
// key, the stored form and the fresh record of each are fixed in record_holders.cpp.
template <class Record>
class RecordHolder {
  public:
    RecordHolder() = delete;

    // (Re)reads the live record from the store.
    static void Load();
    // Writes the live record under the holder's key.
    static void Save();
    // The live record in its JSON form; writes nothing.
    static std::string GetDataJson();
    // Stores data under the holder's key and makes the record it holds the live record.
    static void SynchronizeData(const std::string& data);

  protected:
    // The live record, loaded on first use; it stays the same object for the whole run, so a caller may
    // keep the reference.
    static Record& Live();
    // Makes data the live record and saves it.
    static void Replace(const Record& data);
};

class CurrencyData : public RecordHolder<Currency> {
  public:
    static Currency& GetCurrencyData();
    static void SetCurrencyCoin(int32_t data);
    static void SetCurrencyRuby(int32_t data);
    // Adds data (which may be negative); the total stops at the 32-bit limits instead of wrapping.
    static void AddCurrencyCoin(int32_t data);
};

// Stored as the decimal counter text; SynchronizeData takes either that text or the record's JSON.
class KeyStorageData : public RecordHolder<KeyStorage> {
  public:
    static KeyStorage& GetKeyData();
    static void SetKey(const KeyStorage& data);
    static void ResetKey();
};

class StarStorageData : public RecordHolder<StarStorage> {
  public:
    static StarStorage& GetStarData();
    static void SetStar(const StarStorage& data);
    static void ResetStar();
};

// A store with no "vehicle_owned_data" entry gets the starter record written at once. A saved record
// without a vehicle list reads as the starter list too (the starter vehicle is always owned).
class VehicleOwnedData : public RecordHolder<VehicleOwned> {
  public:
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

extern template class RecordHolder<Currency>;
extern template class RecordHolder<KeyStorage>;
extern template class RecordHolder<StarStorage>;
extern template class RecordHolder<VehicleOwned>;

// Drops every live record so that the next use of each holder loads it again from the current store.
// For code that installs another store (tests, tools); the game itself never needs it.
void ForgetLiveRecords();

}  // namespace Database
