#pragma once
// What the fuzz targets over saved progress share: every record the game keeps, read afresh through the
// holder the game reads it with at start.
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"

namespace fuzzing {

inline void ReadEverySavedRecord() {
    Database::ForgetLiveRecords();
    Database::CurrencyData::GetCurrencyData();
    Database::KeyStorageData::GetKeyData();
    Database::StarStorageData::GetStarData();
    Database::VehicleOwnedData::GetVehicleCount();
    Database::VehicleOwnedData::GetVehicleSelected(0);
    Util::SavedEntries::KeyCounter();
}

}  // namespace fuzzing
