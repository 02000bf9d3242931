// What the level solver costs. One candidate judged by the solver (a fresh headless engine, the strokes
// fed, frames ticked until the first result, the cars' states read) against the floor of a plain headless
// run of the same script for the same number of frames through the game's runner. Then how many
// candidates a second the search judges on every core, against the same search on one core.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "content/headless_runner.h"
#include "figure.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "solver/search.h"
#include "solver/solver.h"

namespace {

constexpr int kBusiestLevel = 11;  // level_12, "Rush Hour": three cars and every bot of the first twelve

struct Fixture {
    Fixture() {
        engine::Debug::SetConsoleEnabled(false);
        std::filesystem::create_directories(dir);
        solve::SearchOptions options;
        options.stopAtFirstWin = true;
        options.jobs = 2;
        options.seconds = 120;
        options.workDir = dir + "/search";
        std::filesystem::create_directories(options.workDir);
        solve::LevelReport report = solve::SolveLevel(kBusiestLevel, options);
        if (report.best) candidate = report.best->candidate;
        std::ofstream(script) << solve::CandidateScript(candidate);
        frames = static_cast<int>(solve::Judge(kBusiestLevel, candidate, dir + "/probe", 4000).framesRun);
    }
    std::string dir =
        (std::filesystem::temp_directory_path() / ("streetscribe-solver-bench-" + std::to_string(::getpid())))
            .string();
    std::string script = dir + "/script.json";
    solve::Candidate candidate;
    int frames = 0;
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_SolverCandidate(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        solve::Verdict v = solve::Judge(kBusiestLevel, f.candidate, f.dir + "/judge", 4000);
        benchmark::DoNotOptimize(v.frame);
    }
    state.counters["frames"] = f.frames;
}
BENCHMARK(BM_SolverCandidate)->Unit(benchmark::kMillisecond);

void BM_PlainHeadlessRun(benchmark::State& state) {
    Fixture& f = Shared();
    engine::AppOptions options;
    options.headless = true;
    options.frames = f.frames;
    options.dataDir = f.dir + "/plain";
    options.extra = {"--level",  std::to_string(kBusiestLevel), "--script", f.script,
                     "--report", f.dir + "/report.json"};
    for (auto _ : state) {
        std::filesystem::remove_all(options.dataDir);
        benchmark::DoNotOptimize(content::RunHeadless(options));
    }
    state.counters["frames"] = f.frames;
}
BENCHMARK(BM_PlainHeadlessRun)->Unit(benchmark::kMillisecond);

// Candidates judged per second by a two-second search of the busiest level.
double CandidatesPerSecond(int jobs) {
    Fixture& f = Shared();
    solve::SearchOptions options;
    options.jobs = jobs;
    options.seconds = 2;
    options.maxCandidates = 1000000;
    options.workDir = f.dir + "/rate" + std::to_string(jobs);
    std::filesystem::create_directories(options.workDir);
    solve::LevelReport r = solve::SolveLevel(kBusiestLevel, options);
    return r.seconds > 0 ? r.candidatesJudged / r.seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = bench::RunAndReport(argc, argv,
                                     {{"solver candidate on one core (busiest level)", "BM_SolverCandidate",
                                       "BM_PlainHeadlessRun", 1, "ms"}});
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const double all = CandidatesPerSecond(cores), one = CandidatesPerSecond(1);
    std::printf("solver candidates per second on %d cores: %.1f /s (floor %.1f /s on one core, ratio %.2f)\n",
                cores, all, one, one > 0 ? all / one : 0.0);
    std::filesystem::remove_all(Shared().dir);
    return status;
}
