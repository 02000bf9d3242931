/*
 * Sends each log line to a stderr logger, when the console is on, and to every live LogCapture.
 * Debug::Write is the one path: the three level calls feed it, and captures keep themselves on a
 * shared list while they live. The list has one lock and each capture its own, taken in that
 * order. Code that holds a capture's lock must not log, or it would wait on itself.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

namespace engine {
namespace {

// Built on first use, so a capture or log call that runs while globals are still being set up
// finds the mutex ready.
std::mutex& CapturesMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> v;
    return v;
}

#ifdef STREETSCRIBE_DEBUG_BUILD
std::atomic<bool> gDebugBuild{true};
#else
std::atomic<bool> gDebugBuild{false};
#endif
std::atomic<bool> gConsole{true};

spdlog::logger& Logger() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto l = std::make_shared<spdlog::logger>("game", sink);
        l->set_pattern("[%L] %v");
        l->set_level(spdlog::level::trace);
        return l;
    }();
    return *logger;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Message:
            return "message";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "message";
}

void Debug::Log(std::string_view text) {
    Write(LogLevel::Message, text);
}
void Debug::LogWarning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Debug::LogError(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Debug::Write(LogLevel level, std::string_view text) {
    if (gConsole) {
        auto lvl = level == LogLevel::Error     ? spdlog::level::err
                   : level == LogLevel::Warning ? spdlog::level::warn
                                                : spdlog::level::info;
        // The text goes in as an argument, not as the format, so braces in it are printed as they
        // stand.
        Logger().log(lvl, "{}", text);
    }
    // Held through the loop, so a capture being destroyed on another thread waits in its
    // destructor until its Append has returned. Captures get the line whether or not the console
    // is on.
    std::lock_guard lock(CapturesMutex());
    for (LogCapture* c : Captures()) c->Append(level, text);
}

bool Debug::isDebugBuild() {
    return gDebugBuild;
}
void Debug::SetDebugBuild(bool on) {
    gDebugBuild = on;
}
void Debug::SetConsoleEnabled(bool on) {
    gConsole = on;
}

LogCapture::LogCapture() {
    std::lock_guard lock(CapturesMutex());
    Captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(CapturesMutex());
    auto& v = Captures();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void LogCapture::Append(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text)});
}

// Copies under the lock, so the caller can walk the result while other threads log.
std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](auto& l) { return l.text == text; }));
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [&](auto& l) { return l.level == level && l.text == text; }));
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](auto& l) { return l.text.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
