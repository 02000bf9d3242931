#pragma once
// Static access to the current preference store (PrefsStore::Current()) for game code.
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
  public:
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes buffered changes to disk; false when that failed (the changes stay buffered).
    static bool Save();
};

}  // namespace engine
