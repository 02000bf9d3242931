#pragma once
// The search over candidate strokes: a few route variants per car (direct, through each star, past
// coins and keys, around a detour point), combined and judged in the engine on every core, in worker
// processes so that each engine has the process to itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "solver/solver.h"

namespace solve {

struct SearchOptions {
    double seconds = 20;             // time budget for one level
    long long maxCandidates = 4000;  // candidate budget for one level, over all workers
    int jobs = 1;                    // worker processes
    uint64_t seed = 1;
    int frameBudget = 3600;        // frames one candidate may run before it counts as undecided
    std::string workDir = "/tmp";  // each worker keeps its scratch data folder below it
    bool stopAtFirstWin = false;   // enough to prove the level winnable (CI)
    bool straightOnly = false;     // judge only the straight strokes: does the level need any thought?
};

// A route of one car: its drawn points and what it was planned through.
struct RouteVariant {
    std::string name;  // "direct", "star1", "coin0+star1", "detour3", ...
    std::vector<Point> points;
    float length = 0;
    bool passesStar = false;
};

struct Found {
    Candidate candidate;
    Verdict verdict;
    std::string key;   // which variant each car drove and the first frame: the identity of a solution
    float length = 0;  // the strokes' total length
};

struct LevelReport {
    int level = 0;
    std::string file, title;
    std::string error;  // the level could not be read
    bool solvable = false;
    int distinctSolutions = 0;
    long long candidatesJudged = 0;
    long long framesSimulated = 0;
    std::optional<Found> shortest;  // the winning strokes of least total length
    std::optional<Found> best;      // the most stars, then the most coins, then the shortest
    int trivialTried = 0;           // straight strokes from each car to its destination (and pickup, star)
    int trivialWins = 0;
    double seconds = 0;
};

// The route variants planned for every car of the layout.
std::vector<std::vector<RouteVariant>> PlanVariants(const LevelLayout& layout, uint64_t seed);
// Straight strokes ignoring every hazard: from the car through its pickup point (and, for one car, a
// star) to its destination. A level that such strokes win needs no thought.
std::vector<Candidate> TrivialCandidates(const LevelLayout& layout);

LevelReport SolveLevel(int level, const SearchOptions& options);

}  // namespace solve
