#include "outcome/map_result.h"

#include <string>

#include "platform/prefs/data_prefs.h"
#include "progress/util/saved_entries.h"

namespace {
const std::string kKeyStorageData = "key_storage_data";
}

void MapResult::EndLevel(bool isWin) {
    if (!isWin || _keys <= 0) return;
    DataPrefs::SaveData(kKeyStorageData, std::to_string(GetKeyPrefs() + _keys));
}

int32_t MapResult::GetKeyPrefs() const {
    return Util::ParseDecimal(DataPrefs::LoadData(kKeyStorageData)).value_or(0);
}
