/*
 * Forwards to the current store, so LoadData also sees text that SaveData has only buffered.
 */
#include "platform/prefs/data_prefs.h"

#include "platform/prefs/prefs_store.h"

std::string DataPrefs::LoadData(const std::string& key) {
    return engine::PrefsStore::Current().GetString(key);
}

void DataPrefs::SaveData(const std::string& key, const std::string& value) {
    engine::PrefsStore::Current().SetString(key, value);
}
