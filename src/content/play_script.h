#pragma once
// Stroke scripts: what a script, a recording or a test feeds into the touch input, frame by frame.
//
//   {"strokes": [{"frame": 30, "finger": 0, "space": "world", "points": [[x, y], ...]},
//                {"frame": 400, "press": "Result/LoadButton"}]}
//
// A stroke goes down at `frame` on its first point, moves to the next point each frame and lifts on the
// frame after its last point; a one-point stroke is a tap. "world" points are carried to the screen
// through the main camera at the frame they are fed; "map" points are in the level's own frame (tile
// units, map centre at the origin, y up) and go through the fitted level root first; "screen" points are
// pixels (origin bottom left); "normalized" points are fractions of the screen (0..1, origin bottom left,
// as recordings store them, so they play back at any window size).
//
// A "press" entry taps the centre of the shown button that the name points at (see
// platform/ui/ui_query.h: "LoadButton", "Result/LoadButton"): down at `frame`, up the frame after. The tap
// is a real touch, so it fails as a finger would on a button that is covered or not interactable. A name
// that matches no shown button is logged at its frame and the run goes on.
//
// The older "presses": [{"frame": F, "button": "load" | "boost"}] list presses the result popup's load or
// ad button the same way, timed so that the finger lifts (and the button clicks) at frame F.
//
// "cancel": true ends a stroke as cancelled instead of lifted, as a touch ends when the window loses focus.
//
// Recordings add "version", "level" (or "levelFile"), "seed" and "window": [W, H] at the top; the
// headless runner uses them where its command line does not say otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace engine {
class Engine;
}

namespace content {

struct ScriptStroke {
    enum class Space { World, Map, Screen, Normalized };
    int finger = 0;
    long long frame = 1;  // the engine's frame numbers: the first Tick is frame 1
    Space space = Space::World;
    std::vector<engine::Vec2> points;
    std::string press;    // a tap on the named button instead of points
    bool cancel = false;  // the touch ends cancelled (the window lost focus), not lifted
};

struct PlayScript {
    std::vector<ScriptStroke> strokes;
    std::string version;
    std::optional<int> level;
    std::string levelFile;
    std::optional<uint64_t> seed;
    std::optional<std::pair<int, int>> window;
};

// The largest frame number a script may name (the runner counts frames in an int).
constexpr long long kMaxScriptFrame = 2147483647;
// Fingers a script may use: 0 (the mouse) to this.
constexpr int kMaxScriptFinger = 31;

// Reads a script, streaming it so that a huge file costs memory for its points only; returns one error
// text naming the file, the entry and the problem, or "" (and then `out` holds the whole script).
std::string ParseStrokeScript(const std::string& path, PlayScript& out);
std::string ParseStrokeScript(const std::string& path, std::vector<ScriptStroke>& out);

// What became of one press by name.
struct PressOutcome {
    long long frame = 0;
    std::string press;
    std::string result;  // "tapped", "covered", "not interactable" or "no shown button"
    std::string detail;  // the object hit instead, or the matched button's path
    engine::Vec2 at;     // where the tap went down (screen pixels)
};

// Feeds a script's strokes and presses into the input module; strokes are sorted by frame, and each
// frame only touches the strokes under way, so a long script costs nothing per frame for what is done.
class ScriptInput : public engine::InputSource {
  public:
    ScriptInput(engine::Engine& engine, std::vector<ScriptStroke> strokes, std::string scriptName = "script");
    void Feed(engine::Input& input, long long frame) override;
    const std::vector<PressOutcome>& presses() const { return presses_; }
    // Where point i of the stroke lands on the screen now (pixels, origin bottom left).
    engine::Vec2 ToScreen(const ScriptStroke& s, long long i) const;

  private:
    // Resolves a press to its tap point; false when nothing is there to tap.
    bool ResolvePress(const ScriptStroke& s, long long frame, engine::Vec2& at);

    engine::Engine& engine_;
    std::string scriptName_;
    std::vector<ScriptStroke> strokes_;
    size_t next_ = 0;
    struct Active {
        size_t stroke;
        engine::Vec2 tap;  // presses: where the finger stays
        bool done;
    };
    std::vector<Active> active_;
    std::vector<PressOutcome> presses_;
};

// Feeds the strokes into the engine's input module frame by frame; returns the source (owned by the
// input module) or null when the engine has no input module.
ScriptInput* AddStrokeInput(engine::Engine& engine, std::vector<ScriptStroke> strokes,
                            std::string scriptName = "script");

}  // namespace content
