#pragma once
// Scripted taps on the result popup's buttons, for headless play: a script file may list
//   "presses": [{"frame": 640, "button": "load"}, {"frame": 700, "button": "boost"}]
// next to its strokes. Each press lands in the UI slot of its frame, as a tap would.
#include <string>
#include <vector>

namespace engine {
class Engine;
}

struct ScriptedPress {
    long long frame = 1;  // the engine's frame numbers: the first Tick is frame 1
    std::string button;   // "load" or "boost"
};

// Reads the optional "presses" list of a script file; returns an error text naming the file and the
// press, or "". A script without the list gives no presses.
std::string ParseScriptedPresses(const std::string& path, std::vector<ScriptedPress>& out);
// Queues the presses on the engine (a module added on first use).
void AddScriptedPresses(engine::Engine& engine, std::vector<ScriptedPress> presses);
