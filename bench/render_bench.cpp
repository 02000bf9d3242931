// Draw cost of the render module on a real level: the busiest level (level 12) at 1080 x 1920, stopped
// while its three cars drive, drawn by RenderModule::Render (its ground layer, cars, bots, paths and the
// level's panels), against the floor: the very calls into SDL that frame made, replayed bare with plain
// SDL calls. Both wait for the driver to finish the frame and neither presents. On the offscreen video
// driver (software GL, or SDL's software renderer).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "level_window.h"

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

// One window and level shared by both loops, so both draw through the same driver state.
struct Stage {
    std::unique_ptr<bench::LevelWindow> level;
    bench::RecordedFrame calls;
    bool ok = false;

    Stage() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        level = std::make_unique<bench::LevelWindow>(bench::kBusiestLevel, kWidth, kHeight);
        if (!level->ok() || !level->PlayUntilAllDrive()) return;
        // Into the drive, with the traffic spread over the streets.
        for (int i = 0; i < 30; ++i) level->Frame();
        level->render().SetPresentFrames(false);
        level->backend().SetKeepDrawCalls(true);
        level->render().Render();
        calls = bench::Record(level->backend());
        level->backend().SetKeepDrawCalls(false);
        ok = !calls.calls.empty();
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

void ModuleFrame(Stage& s) {
    s.level->render().Render();
    bench::Sync(s.level->renderer());
}

void BareFrame(Stage& s) {
    bench::ReplayBare(s.level->renderer(), s.calls, false);
    bench::Sync(s.level->renderer());
}

void BM_RenderModuleFrame(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no offscreen renderer or level");
        return;
    }
    for (auto _ : state) ModuleFrame(s);
}
BENCHMARK(BM_RenderModuleFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareSdlFrame(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no offscreen renderer or level");
        return;
    }
    for (auto _ : state) BareFrame(s);
}
BENCHMARK(BM_BareSdlFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The figure: rounds that alternate between both loops, so that load from other processes on a shared
// machine falls on both alike; the median round of each counts.
void ReportInterleaved() {
    Stage& s = TheStage();
    if (!s.ok) {
        std::printf("render frame, level 12 (1080x1920): not measured (no offscreen renderer or level)\n");
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 21, kFramesPerRound = 10;
    std::vector<double> ours, floor;
    auto time = [&](void (*frame)(Stage&)) {
        auto t0 = Clock::now();
        for (int i = 0; i < kFramesPerRound; ++i) frame(s);
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kFramesPerRound;
    };
    for (int i = 0; i < 3; ++i) {  // warm both
        ModuleFrame(s);
        BareFrame(s);
    }
    for (int r = 0; r < kRounds; ++r) {
        if (r % 2 == 0) {
            ours.push_back(time(ModuleFrame));
            floor.push_back(time(BareFrame));
        } else {
            floor.push_back(time(BareFrame));
            ours.push_back(time(ModuleFrame));
        }
    }
    const double a = bench::Median(ours), b = bench::Median(floor);
    std::printf("render frame, level 12 (1080x1920): %.3f us (floor %.3f us, ratio %.2f)\n", a, b,
                b > 0 ? a / b : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TheStage();  // the level is played to its drive before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportInterleaved();
    if (TheStage().ok)
        std::printf("(renderer: %s, %zu draw calls)\n", TheStage().level->RendererName().c_str(),
                    TheStage().calls.calls.size());
    return TheStage().ok ? 0 : 1;
}
