#pragma once
// Text blobs the game keeps between runs (progress, unlocked levels), stored in the current preference
// store under the given key. SaveData buffers; the store writes it out on its next Save().
#include <string>

class DataPrefs {
  public:
    // The text stored under key, or "" when there is none.
    static std::string LoadData(const std::string& key);
    static void SaveData(const std::string& key, const std::string& value);
};
