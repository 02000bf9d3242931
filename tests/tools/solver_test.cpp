/*
 * Tests the level solver from path planning up to whole searches. The path tests plan over a small
 * hand-made grid and check the returned points against the same grid. The judge and search tests
 * work on numbered game levels: strokes read from a script or found by a search are judged, and
 * the verdict is compared with the expected one. Those tests write to scratch folders named after
 * the process, which they remove themselves.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "content/headless_runner.h"
#include "solver/search.h"
#include "solver/solver.h"

namespace {

namespace fs = std::filesystem;

// Only builds the name and creates nothing. The same word gives the same path throughout one
// process, so a test can call it again to clean up, while the process id keeps parallel runs
// apart.
std::string Scratch(const std::string& what) {
    return (fs::temp_directory_path() / ("streetscribe-solver-" + what + "-" + std::to_string(::getpid())))
        .string();
}

// A 4 x 4 map with a wall across the middle row, open only at its right end.
solve::LevelLayout WalledLayout(bool gap) {
    solve::LevelLayout l;
    l.halfWidth = 2;
    l.halfHeight = 2;
    l.cellSize = 0.5f;
    l.columns = 8;
    l.rows = 8;
    l.blocked.assign(64, 0);
    l.road.assign(64, 1);
    // The wall is two cells thick, rows 3 and 4, covering y from -0.5 to 0.5. Column 2, for
    // example, blocks cells 26 and 34; with a gap, cells 31 and 39 stay free, leaving x from 1.5
    // to 2 open.
    for (int c = 0; c < 8; ++c)
        if (!(gap && c == 7))
            l.blocked[static_cast<size_t>(3 * 8 + c)] = l.blocked[static_cast<size_t>(4 * 8 + c)] = 1;
    return l;
}

// Samples eleven points per segment, both ends included, and looks up the cell under each. A
// segment 3 units long is tested every 0.3, finer than a 0.5 cell. Points must lie inside the map,
// short of its right and top edges; a path of fewer than two points counts as clear.
bool CrossesBlocked(const solve::LevelLayout& l, const std::vector<solve::Point>& path) {
    for (size_t i = 1; i < path.size(); ++i)
        for (int s = 0; s <= 10; ++s) {
            float x = path[i - 1].x + (path[i].x - path[i - 1].x) * s / 10;
            float y = path[i - 1].y + (path[i].y - path[i - 1].y) * s / 10;
            int c = static_cast<int>((x + l.halfWidth) / l.cellSize);
            int r = static_cast<int>((y + l.halfHeight) / l.cellSize);
            if (l.blocked[static_cast<size_t>(r * l.columns + c)]) return true;
        }
    return false;
}

TEST(SolverPaths, ARouteGoesRoundAWallThroughItsGapAndEndsOnTheTarget) {
    const solve::LevelLayout open = WalledLayout(true);
    const std::vector<solve::Point> path = solve::PlanPath(open, {-1.7f, -1.7f}, {}, {-1.7f, 1.7f});
    // Must stop the test on failure, since front() and back() below need a non-empty path and the
    // crossing check passes on an empty one.
    ASSERT_GE(path.size(), 3u);
    EXPECT_FALSE(CrossesBlocked(open, path));
    EXPECT_FLOAT_EQ(path.front().x, -1.7f);
    EXPECT_FLOAT_EQ(path.back().y, 1.7f);
    float furthestRight = -2;
    for (const solve::Point& p : path) furthestRight = std::max(furthestRight, p.x);
    EXPECT_GT(furthestRight, 1.5f) << "the only way through is the gap at the right end";

    // With the gap closed the target is unreachable, which the planner reports as an empty path.
    EXPECT_TRUE(solve::PlanPath(WalledLayout(false), {-1.7f, -1.7f}, {}, {-1.7f, 1.7f}).empty());
}

TEST(SolverPaths, ARouteVisitsItsViaPointsInOrder) {
    const solve::LevelLayout open = WalledLayout(true);
    const solve::Point via{1.0f, -1.0f};
    const std::vector<solve::Point> path = solve::PlanPath(open, {-1.7f, -1.7f}, {via}, {-1.7f, -1.2f});
    bool visited = false;
    // Looks for a path point on the via point itself; a segment merely passing over it does not
    // count. Start and target are only 0.5 apart, so nothing else calls for a trip to x = 1.
    for (const solve::Point& p : path) visited = visited || std::hypot(p.x - via.x, p.y - via.y) < 0.01f;
    EXPECT_TRUE(visited);
}

// The engine decides: the shipped solution wins, the drowning script loses and names its car.
TEST(SolverJudge, TheGameDecidesEachCandidate) {
    struct Case {
        const char* script;
        solve::Verdict::Outcome outcome;
        bool blamesACar;
    } cases[] = {
        {"/scenarios/solutions/level_01.json", solve::Verdict::Outcome::Win, false},
        {"/scenarios/win_scripts/losses/water_level_01.json", solve::Verdict::Outcome::Loss, true},
    };
    for (const Case& c : cases) {
        std::vector<content::ScriptStroke> strokes;
        ASSERT_EQ(content::ParseStrokeScript(std::string(STREETSCRIBE_TESTS_DIR) + c.script, strokes), "");
        // Levels count from 0 here, so 0 goes with the level_01 scripts.
        solve::Verdict v = solve::JudgeStrokes(0, strokes, Scratch("judge"), 3000);
        EXPECT_EQ(v.outcome, c.outcome) << c.script;
        EXPECT_EQ(!v.culprits.empty(), c.blamesACar) << c.script;
    }
    fs::remove_all(Scratch("judge"));
}

// A found solution, written as a stroke script and played by the headless runner's parser, wins again.
TEST(SolverSearch, TheBestSolutionIsAScriptThatWinsTheLevel) {
    solve::SearchOptions options;
    options.seconds = 60;
    options.maxCandidates = 40;
    options.jobs = 2;
    options.workDir = Scratch("search");
    fs::create_directories(options.workDir);
    solve::LevelReport report = solve::SolveLevel(1, options);
    ASSERT_TRUE(report.solvable) << report.error;
    ASSERT_TRUE(report.best.has_value());
    EXPECT_GE(report.best->verdict.stars, 1);

    const std::string file = options.workDir + "/best.json";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before the parser opens it.
    std::ofstream(file) << solve::CandidateScript(report.best->candidate);
    std::vector<content::ScriptStroke> strokes;
    ASSERT_EQ(content::ParseStrokeScript(file, strokes), "");
    EXPECT_EQ(solve::JudgeStrokes(1, strokes, options.workDir + "/replay", 3000).outcome,
              solve::Verdict::Outcome::Win);
    fs::remove_all(options.workDir);
}

// The straight check plays only the straight strokes: it finds them winning on the teaching level whose
// cars drive straight up their roads, and losing on the level whose ponds force the blue car round.
TEST(SolverSearch, TheStraightCheckPlaysOnlyStraightStrokes) {
    struct Case {
        int level;
        bool straightWins;
    } cases[] = {{4, true}, {3, false}};
    for (const Case& c : cases) {
        solve::SearchOptions options;
        options.straightOnly = true;
        options.jobs = 2;
        options.workDir = Scratch("straight");
        fs::create_directories(options.workDir);
        const solve::LevelReport report = solve::SolveLevel(c.level, options);
        // Removed before the assertions, so a failing one leaves no folder behind.
        fs::remove_all(options.workDir);
        ASSERT_TRUE(report.error.empty()) << report.error;
        // Without this, a search that tried nothing would pass the count comparison as 0 == 0 and
        // look like a correct loss on level 3.
        ASSERT_GT(report.trivialTried, 0) << "level " << c.level;
        EXPECT_EQ(report.candidatesJudged, report.trivialTried) << "level " << c.level;
        EXPECT_EQ(report.trivialWins > 0, c.straightWins) << "level " << c.level;
    }
}

}  // namespace
