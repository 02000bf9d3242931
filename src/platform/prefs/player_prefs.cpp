/*
 * Forwards each call to whichever store is current at that moment, keeping no state here. Reads
 * see buffered writes at once, while the file changes only when the store saves.
 */
#include "platform/prefs/player_prefs.h"

#include "platform/prefs/prefs_store.h"

namespace engine {

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return PrefsStore::Current().GetString(key, defaultValue);
}
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return PrefsStore::Current().GetInt(key, defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return PrefsStore::Current().GetFloat(key, defaultValue);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    PrefsStore::Current().SetString(key, value);
}
void PlayerPrefs::SetInt(std::string_view key, int value) {
    PrefsStore::Current().SetInt(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
    PrefsStore::Current().SetFloat(key, value);
}
bool PlayerPrefs::HasKey(std::string_view key) {
    return PrefsStore::Current().HasKey(key);
}
// Buffers the removal; the row stays in the file until the next save.
void PlayerPrefs::DeleteKey(std::string_view key) {
    PrefsStore::Current().DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
    PrefsStore::Current().DeleteAll();
}
// While a transaction is open this returns true without writing, and the transaction's end does
// the save.
bool PlayerPrefs::Save() {
    return PrefsStore::Current().Save();
}

}  // namespace engine
