// What driving costs: one physics tick of a level with three cars following their paths, and one frame of
// drawing a path (a 200-point stroke, one point per frame). The floors evaluate the same curve points in
// a bare loop: the tick's floor the three look-ahead targets the cars steer towards, the drawing floor
// the stroke's curve at each of its points.
#include <memory>
#include <vector>

#include "content/level_scene.h"
#include "driving/curve.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "driving/line.h"
#include "figure.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "progress/util/saved_entries.h"

namespace {

constexpr int kStrokePoints = 200;
constexpr int kThreeCarLevel = 2;  // level_03: three cars side by side

// A long zig-zag up and down inside the map, starting at the car, so that a car drives for minutes.
std::vector<engine::Vec3> LongPath(engine::Vec3 from) {
    std::vector<engine::Vec3> points;
    for (int i = 0; i < 4000; ++i) {
        float t = static_cast<float>(i % 80) / 40.0f;  // 0..2
        float y = t < 1 ? t : 2 - t;
        points.push_back({from.x + 0.3f * static_cast<float>((i / 40) % 2), from.y + y * 10.0f, 0});
    }
    return points;
}

// The three-car level loaded headless, without rendering: what a physics tick costs in the game.
struct DrivingLevel {
    DrivingLevel() {
        store.OpenInMemory();
        engine::PrefsStore::Install(&store);
        e.AddModule<engine::Audio>(e);
        content::RegisterLevelScene(e, content::LoadGameData(e));
        Util::SavedEntries::SetCurrentMapIndex(kThreeCarLevel);
        e.LoadSceneNow(1);
        e.Tick();
        map = e.FindObjectOfType<MapManager>();
    }
    ~DrivingLevel() { engine::PrefsStore::Install(nullptr); }

    std::vector<FollowPath*> Cars() {
        std::vector<FollowPath*> cars;
        for (auto& path : map->FollowPaths()) cars.push_back(path->currentCar.get());
        return cars;
    }

    engine::PrefsStore store;
    engine::Engine e;
    engine::Input& input = e.AddModule<engine::Input>(e);
    engine::Physics2D& physics = e.AddModule<engine::Physics2D>(e);
    MapManager* map = nullptr;
};

void BM_DrivingTick(benchmark::State& state) {
    DrivingLevel level;
    std::vector<FollowPath*> cars = level.Cars();
    for (FollowPath* car : cars) car->SetPath(LongPath(car->transform().position()));
    for (auto _ : state) {
        level.e.Tick(engine::Clock::kFixedDeltaTime);  // exactly one physics tick per frame
        for (FollowPath* car : cars)
            if (car->Path().empty()) car->SetPath(LongPath(car->transform().position()));
    }
    state.counters["cars"] = static_cast<double>(cars.size());
}
BENCHMARK(BM_DrivingTick);

void BM_DrivingTickFloor(benchmark::State& state) {
    std::vector<Curve> curves;
    for (int i = 0; i < 3; ++i) curves.emplace_back(LongPath({static_cast<float>(i), -6.5f, 0}));
    const float advance = 2.2f * engine::Clock::kFixedDeltaTime;
    float index = 0;
    for (auto _ : state) {
        for (const Curve& c : curves) benchmark::DoNotOptimize(c.GetPosition(index + advance));
        index = index > 3990 ? 0 : index + 0.01f;
    }
}
BENCHMARK(BM_DrivingTickFloor);

// The stroke's i-th point from its start: a zig-zag 3 units wide climbing 0.05 a frame, 0.13 units from
// one point to the next, so that every frame adds a point to the path and to the drawn strip.
engine::Vec3 StrokePoint(engine::Vec3 start, int i) {
    const int phase = i % 50;
    const float across = 0.12f * static_cast<float>(phase < 25 ? phase : 50 - phase);
    return {start.x + across, start.y + 0.05f * static_cast<float>(i), 0};
}

void BM_DrawingFrames(benchmark::State& state) {
    DrivingLevel level;
    Line* line = level.map->FollowPaths()[0]->GetComponent<Line>();
    FollowPathManager* path = line->GetFollowPathManager();
    engine::Camera* camera = engine::Camera::FindMain(level.e);
    const engine::Vec3 start = path->currentCar->transform().position();
    auto px = [&](engine::Vec3 w) {
        engine::Vec3 s = camera->WorldToScreenPoint(w);
        return engine::Vec2{s.x, s.y};
    };
    for (auto _ : state) {
        level.input.FeedDown(0, px(start));
        level.e.Tick();
        for (int i = 1; i < kStrokePoints; ++i) {
            level.input.FeedMove(0, px(StrokePoint(start, i)));
            level.e.Tick();
        }
        state.PauseTiming();
        if (path->Points().size() != static_cast<size_t>(kStrokePoints)) {
            state.SkipWithError("the stroke did not add a point every frame");
            break;
        }
        level.input.FeedUp(0, px(StrokePoint(start, kStrokePoints - 1)));
        level.e.Tick();
        path->Points().clear();
        line->SetIsLineCompleted(false);
        level.map->SetLineUserDraw(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawingFrames);

void BM_DrawingFramesFloor(benchmark::State& state) {
    std::vector<engine::Vec3> stroke;
    for (int i = 0; i < kStrokePoints; ++i) stroke.push_back(StrokePoint({-3.5f, -6, 0}, i));
    const Curve curve(stroke);
    for (auto _ : state)
        for (int i = 0; i < kStrokePoints; ++i)
            benchmark::DoNotOptimize(curve.GetPosition(static_cast<float>(i)));
}
BENCHMARK(BM_DrawingFramesFloor);

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetConsoleEnabled(false);
    return bench::RunAndReport(
        argc, argv,
        {{"physics tick, three cars driving", "BM_DrivingTick", "BM_DrivingTickFloor", 1, "ns"},
         {"drawing frame, 200-point stroke", "BM_DrawingFrames", "BM_DrawingFramesFloor", kStrokePoints,
          "ns"}});
}
