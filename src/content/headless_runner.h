#pragma once
// Plays one level headless from a stroke script and writes what happened as a JSON report:
//   streetscribe --headless --level N --script FILE --frames F --data-dir DIR --report OUT.json
//   (or --level-file PATH to play one level file outside the catalogue)
// The script format is described in content/play_script.h. Two runs of the same command with the same
// data folder contents give byte-identical reports.
//
// The game's own flags (the engine's are in platform/app/app.h) are read here for every mode: an unknown
// flag or a missing value is refused with the usage text and exit code 2.
#include <string>
#include <vector>

#include "content/play_script.h"
#include "platform/app/app.h"
#include "platform/core/math.h"

class ResultJournal;
class ScreenWatch;
namespace sdk {
class LocalAnalytics;
}

namespace content {

// `--pref KEY=VALUE` or `--pref KEY:TYPE=VALUE` with TYPE int, float or string (the default).
struct PrefSetting {
    enum class Type { String, Int, Float };
    std::string key;
    Type type = Type::String;
    std::string text;
    int intValue = 0;
    float floatValue = 0;
};

struct HeadlessOptions {
    int level = -1;          // index in the level catalogue; -1 keeps the saved index
    std::string levelFile;   // a level file played instead of the catalogue (made absolute)
    std::string scriptPath;  // no script: nothing is drawn
    std::string reportPath;  // empty: the report goes to standard output
    std::string recordPath;  // windowed play: the player's touches are written here as a script
    std::string replayPath;  // windowed play: this recording plays at normal speed
    std::vector<PrefSetting> prefs;
    bool offline = false;      // network reachability false
    std::string ads = "ok";    // the ad stand-in: "ok", "no-fill" or "never-opens"
    std::string startScene;    // "menu" or "level"; empty: the game's first scene (headless: level)
    bool checkLevels = false;  // --check-levels [FILES]
    std::vector<std::string> checkLevelFiles;
};

// The game's flags, for the usage text.
std::string GameUsage();

// True when the extra flags name a headless level run (--level, --level-file, --script or --report).
bool WantsHeadlessRun(const engine::AppOptions& options);
// Reads the game's flags from the app's extra flags; returns an error text or "".
std::string ParseHeadlessOptions(const std::vector<std::string>& extra, HeadlessOptions& out);

// Applies the run settings that do not depend on the scene: --pref entries (to the installed store),
// --offline and --ads. Call after the app (and its store) exists and before the first scene loads.
void ApplyRunSettings(engine::Engine& engine, const HeadlessOptions& options);

// What PrepareHeadlessRun set up: the modules a run reads its outcome from, and the level it opens on.
struct HeadlessRun {
    ResultJournal* results = nullptr;
    sdk::LocalAnalytics* analytics = nullptr;
    ScreenWatch* screens = nullptr;
    ScriptInput* input = nullptr;  // feeds the strokes, frame by frame
    int level = -1;                // catalogue index the level scene opens on; -1 keeps the saved one
    int levelCount = 0;            // levels in the catalogue played
};

// Readies a headless app's engine for one level run, exactly as the runner plays it: the input, audio,
// render and physics modules, the result journal, the screen watch, the strokes, the local analytics and
// ads stand-ins, the run settings, the game's templates and catalogues (or the one level file), the menu
// and level scenes, and the saved level index. Load the scene and tick the engine next.
HeadlessRun PrepareHeadlessRun(engine::Engine& engine, const HeadlessOptions& options,
                               std::vector<ScriptStroke> strokes);

// Runs the level for options.frames frames (120 when unset) and writes the report; returns the exit code
// (0 when the run and the report succeeded, 2 for bad flags or a bad script, 1 for an unwritable report).
int RunHeadless(const engine::AppOptions& options);

}  // namespace content
