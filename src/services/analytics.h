#pragma once
// Every analytics event of the game goes out through Send, which holds the one guard that decides
// whether an event is sent: never from a debug build, and only once the analytics start-up (FirebaseInit)
// has completed, unless the event asks for the debug-build test alone. A dropped event leaves no trace.
#include <cstdint>
#include <string>

namespace engine {
class Engine;
}

namespace Analytics {

enum class Guard {
    ReleaseAndStarted,  // not a debug build, and FirebaseInit::Instance() is initialised
    ReleaseOnly,        // not a debug build (the rewarded ad's load error)
};

// The guard alone, for callers that skip work whose only use is an event.
bool ShouldSend(Guard guard = Guard::ReleaseAndStarted);
// The default guard: release build with analytics started.
bool IsReady();

// Sends the event with its one text or integer parameter when the guard passes, and says whether it did
// (an engine without an analytics SDK has nowhere to send it, but the guard still decides).
bool Send(engine::Engine& engine, const std::string& name, const std::string& parameter,
          const std::string& value, Guard guard = Guard::ReleaseAndStarted);
bool Send(engine::Engine& engine, const std::string& name, const std::string& parameter, int64_t value,
          Guard guard = Guard::ReleaseAndStarted);

}  // namespace Analytics
