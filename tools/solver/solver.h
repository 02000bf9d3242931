#pragma once
// The level solver: it reads a level's layout from the real level scene, plans candidate paths for
// every car over a grid of the map (through its pickup point, a star, coins and keys), and judges each
// combination by playing it in the engine, headless, exactly as a stroke script would. The game's own
// rules decide every verdict; the solver only proposes strokes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/headless_runner.h"

namespace solve {

struct Point {
    float x = 0, y = 0;
};

// One car of the level, in the level's own frame (tile units, map centre at the origin, y up).
struct CarLayout {
    std::string name;
    std::string category;
    Point start;
    Point target;
    std::optional<Point> pickup;  // set when the car must load its package before arriving
};

struct LevelLayout {
    int level = 0;
    std::string file;
    std::string title;
    float halfWidth = 0, halfHeight = 0;  // the map spans [-halfWidth, halfWidth] x [-halfHeight, halfHeight]
    std::vector<CarLayout> cars;
    std::vector<Point> stars, coins, keys;

    // The planning grid: cells of `cellSize` units, row 0 at the bottom.
    float cellSize = 0.25f;
    int columns = 0, rows = 0;
    std::vector<uint8_t> blocked;  // water, obstacles and the map's rim, widened by a car's half size
    std::vector<uint8_t> road;     // asphalt, crossings and parking: where a car would naturally drive
};

// Loads level `level` of the catalogue in a headless engine and reads its layout after the level has been
// fitted and its cars spawned. Returns nullopt (with `error` set) when the level cannot be played.
std::optional<LevelLayout> ReadLayout(int level, const std::string& dataDir, std::string& error);

// A path from `from` through every point of `via` in order to `to`, over free cells, preferring roads,
// pulled tight and resampled for drawing. Empty when some leg has no way through.
std::vector<Point> PlanPath(const LevelLayout& layout, Point from, const std::vector<Point>& via, Point to);

// One way to play a level: a path per car (in car order) and the frame the first stroke goes down.
struct Candidate {
    std::vector<std::vector<Point>> paths;
    long long firstFrame = 5;
};

// The strokes that draw a candidate, one after another with one finger, in the level's own frame.
std::vector<content::ScriptStroke> CandidateStrokes(const Candidate& candidate);
// The stroke script of a candidate, in the runner's format.
std::string CandidateScript(const Candidate& candidate);

struct Verdict {
    enum class Outcome { Win, Loss, None };
    Outcome outcome = Outcome::None;
    long long frame = 0;  // the frame of the first result report
    int32_t stars = 0;
    int32_t coins = 0;
    std::vector<int> culprits;  // cars that lost a hit point, ran out of road or arrived without a package
    bool noStar = false;        // every car arrived, but no star was picked up
    long long framesRun = 0;
};

// Plays the candidate in a fresh headless engine until the first result report or `frameBudget` frames.
Verdict Judge(int level, const Candidate& candidate, const std::string& dataDir, int frameBudget);
// The same for any strokes (a stroke script read from a file).
Verdict JudgeStrokes(int level, std::vector<content::ScriptStroke> strokes, const std::string& dataDir,
                     int frameBudget);

}  // namespace solve
