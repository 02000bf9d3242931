#pragma once
// Plays one level headless from scripted strokes and writes what happened as a JSON report:
//   streetscribe --headless --level N --script FILE --frames F --data-dir DIR --report OUT.json
//   (or --level-file PATH to play one level file outside the catalogue)
// Script: {"strokes": [{"frame": 30, "finger": 0, "space": "world", "points": [[x, y], ...]}]}. A stroke
// goes down at `frame` on its first point, moves to the next point each frame and lifts on the frame
// after its last point. "world" points are carried to the screen through the main camera at the frame
// they are fed; "map" points are in the level's own frame (tile units, map centre at the origin, y up,
// as the level file places its objects) and go through the fitted level root first; "screen" points are
// pixels (origin bottom left).
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/math.h"

namespace content {

struct ScriptStroke {
    enum class Space { World, Map, Screen };
    int finger = 0;
    long long frame = 1;  // the engine's frame numbers: the first Tick is frame 1
    Space space = Space::World;
    std::vector<engine::Vec2> points;
};

// Reads a stroke script; returns an error text naming the file and the stroke, or "".
std::string ParseStrokeScript(const std::string& path, std::vector<ScriptStroke>& out);
// Feeds the strokes into the engine's input module frame by frame.
void AddStrokeInput(engine::Engine& engine, std::vector<ScriptStroke> strokes);

struct HeadlessOptions {
    int level = -1;          // index in the level catalogue; -1 keeps the saved index
    std::string levelFile;   // a level file played instead of the catalogue
    std::string scriptPath;  // no script: nothing is drawn
    std::string reportPath;  // empty: the report goes to standard output
};

// True when the extra flags name a headless level run (--level, --level-file, --script or --report).
bool WantsHeadlessRun(const engine::AppOptions& options);
// Reads the runner's flags from the app's extra flags; returns an error text or "".
std::string ParseHeadlessOptions(const std::vector<std::string>& extra, HeadlessOptions& out);
// Runs the level for options.frames frames (120 when unset) and writes the report; returns the exit code
// (0 when the run and the report succeeded, 2 for bad flags, 1 for an unreadable script or report file).
int RunHeadless(const engine::AppOptions& options);

}  // namespace content
