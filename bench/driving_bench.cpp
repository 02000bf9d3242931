// What drawing costs: the frames of drawing a path (a 200-point stroke, one point per frame) on a level
// with three cars, against the floor of the same 200 frames with the same finger moving where no car is,
// so that no line takes the touch. (Driving itself is measured in traffic_bench, on the busiest level
// against a bare physics world of the same bodies.)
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

    engine::PrefsStore store;
    engine::Engine e;
    engine::Input& input = e.AddModule<engine::Input>(e);
    engine::Physics2D& physics = e.AddModule<engine::Physics2D>(e);
    MapManager* map = nullptr;
};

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
    DrivingLevel level;
    engine::Camera* camera = engine::Camera::FindMain(level.e);
    // The same zig-zag, started in the map's top left corner, far from the cars at the bottom.
    const engine::Vec3 start{-4.5f, 7.0f, 0};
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
        level.input.FeedUp(0, px(StrokePoint(start, kStrokePoints - 1)));
        level.e.Tick();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DrawingFramesFloor);

}  // namespace

int main(int argc, char** argv) {
    engine::Debug::SetConsoleEnabled(false);
    return bench::RunAndReport(argc, argv,
                               {{"drawing frame, 200-point stroke", "BM_DrawingFrames",
                                 "BM_DrawingFramesFloor", kStrokePoints, "ns"}});
}
