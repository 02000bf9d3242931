#pragma once
// The game's debug log (message, warning, error) on spdlog, and a capture that tests read line by line.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Message, Warning, Error };

const char* LogLevelName(LogLevel level);  // "message", "warning", "error"

struct LogLine {
    LogLevel level;
    std::string text;
};

class Debug {
  public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // True in dev and asan builds, false in release; tests may switch it.
    static bool isDebugBuild();
    static void SetDebugBuild(bool on);
    // Silences the console sink (headless tools keep stdout for their own output).
    static void SetConsoleEnabled(bool on);
};

// Records every line written while it lives; several captures may be alive at once.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // Number of lines with exactly this text (and level, when given).
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    // True when some line contains the fragment.
    bool Contains(std::string_view fragment) const;
    void Clear();

  private:
    friend class Debug;
    void Append(LogLevel level, std::string_view text);
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace engine
