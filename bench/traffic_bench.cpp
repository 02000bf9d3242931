// One physics tick plus one frame tick of the busiest shipped levels (level 12: three cars driving their
// winning paths, every bot of the level on its route; level 20, the busiest with traffic lights: two cars,
// street traffic, two lights with their stop bar, crossing and police route), against the floor: a bare
// Box2D world holding the same bodies and shapes, moved along the very poses recorded from the level and
// stepped the same way. Both are timed over the same window of ticks, in which every car drives and no
// bot has been knocked yet.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/headless_runner.h"
#include "content/level_scene.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "figure.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/prefs/data_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "progress/util/saved_entries.h"
#include "traffic/bot_car_controller.h"
#include "traffic/bot_car_group.h"
#include "ui/screen_manager.h"

namespace {

constexpr int kBusiestLevel = 11;         // level_12.tmj
constexpr int kBusiestTrafficLevel = 19;  // level_20.tmj
constexpr int kWindowTicks = 150;         // 3 s of driving, before the first car arrives
constexpr float kTick = 0.02f;            // one frame per physics tick
constexpr double kTickBudgetUs = 20000;

std::string WinScript(int levelIndex) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", levelIndex + 1);
    return std::string(STREETSCRIBE_SOURCE_ASSETS) + "/../tests/scenarios/win_scripts/" + name;
}

// The level scene of a busy level, played from its start until all its cars drive.
class BusyLevel {
  public:
    explicit BusyLevel(int levelIndex) : levelIndex_(levelIndex) {
        engine::Debug::SetConsoleEnabled(false);
        store_.OpenInMemory();
        engine::PrefsStore::Install(&store_);
        e_.AddModule<engine::Assets>();
        e_.AddModule<engine::Input>(e_);
        e_.AddModule<engine::Physics2D>(e_);
        e_.AddModule<engine::Audio>(e_);
        e_.AddModule<ResultJournal>();
        content::Register(e_);
        content::GameData data = content::LoadGameData(e_);
        // The level template spawns its bots: where the game's level does not yet carry its bot
        // spawner, one is added here, so that the measurement has every bot of the level.
        engine::TemplateRef level = data.maps->maps.at(levelIndex_).mapObject;
        data.maps->maps[levelIndex_].mapObject =
            e_.templates().Register(level->name + "_traffic", [level](engine::SceneObject& root) {
                level->build(root);
                root.SetName(level->name);
                if (!root.GetComponent<BotCarGroup>())
                    root.AddComponent<BotCarGroup>().botCarDataList = BotCarDataFromLevel(root);
            });
        content::RegisterLevelScene(e_, data);
        std::vector<content::ScriptStroke> strokes;
        if (std::string error = content::ParseStrokeScript(WinScript(levelIndex_), strokes); !error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        for (const auto& s : strokes) {
            paths_.push_back(s.points);
            // The script's last stroke lifts on the frame after its last point; the cars start 0.5 s later.
            const double lift = static_cast<double>(s.frame + static_cast<long long>(s.points.size())) / 60.0;
            startSeconds_ = std::max(startSeconds_, lift + 0.5);
        }
    }
    ~BusyLevel() { engine::PrefsStore::Install(nullptr); }

    // A fresh copy of the level whose cars get their winning paths when the script would start them,
    // so that the traffic stands where the script meets it.
    void Start() {
        Util::SavedEntries::SetCurrentMapIndex(levelIndex_);
        e_.LoadSceneNow(MapManager::kLevelScene);
        const double loaded = e_.clock().time();
        e_.Tick(kTick);
        while (e_.clock().time() - loaded < startSeconds_) e_.Tick(kTick);
        MapManager* map = e_.FindObjectOfType<MapManager>();
        engine::SceneObject* root = map->CurrentMapInstance();
        auto& lines = map->FollowPaths();
        // Each car gets the stroke that starts on it (a script may draw the cars in any order).
        for (size_t i = 0; i < lines.size(); ++i) {
            engine::SceneObject* car = lines[i]->Cars().empty() ? nullptr : lines[i]->Cars()[0].get();
            if (!car) continue;
            const std::vector<engine::Vec2>* best = nullptr;
            float bestDistance = 1e30f;
            for (const auto& path : paths_) {
                const engine::Vec3 start = root->transform().TransformPoint({path[0].x, path[0].y, 0});
                const float d = engine::Vec3::Distance(start, car->transform().position());
                if (d < bestDistance) bestDistance = d, best = &path;
            }
            auto& points = lines[i]->Points();
            points.clear();
            for (engine::Vec2 p : *best) points.push_back(root->transform().TransformPoint({p.x, p.y, 0}));
        }
        for (auto& line : lines) line->PathCompleted();
        for (int i = 0; i < 5; ++i) e_.Tick(kTick);
    }
    void Tick() { e_.Tick(kTick); }
    engine::Engine& engine() { return e_; }

    // Every collider in play, and whether all three cars still drive and every bot still stands.
    std::vector<engine::Collider2D*> Colliders() {
        std::vector<engine::Collider2D*> out;
        for (auto* c : e_.activeScene().FindObjectsOfType<engine::Collider2D>())
            if (c->isActiveAndEnabled()) out.push_back(c);
        return out;
    }
    int DrivingCars() {
        int n = 0;
        for (auto* f : e_.activeScene().FindObjectsOfType<FollowPath>())
            n += !f->Path().empty() && f->GetComponent<PlayerInfo>()->Speed() > 0;
        return n;
    }
    int Cars() const { return static_cast<int>(paths_.size()); }
    int Bots() { return static_cast<int>(e_.activeScene().FindObjectsOfType<BotCarController>().size()); }
    int KnockedBots() {
        int n = 0;
        for (auto* b : e_.activeScene().FindObjectsOfType<BotCarController>()) n += b->knocked();
        return n;
    }

  private:
    int levelIndex_;
    engine::PrefsStore store_;
    engine::Engine e_;
    std::vector<std::vector<engine::Vec2>> paths_;
    double startSeconds_ = 0;
};

// One level scene at a time: the game's single instances (sound manager, camera shake) belong to one engine.
BusyLevel& Level(int levelIndex) {
    static std::unique_ptr<BusyLevel> level;
    static int built = -1;
    if (built != levelIndex) {
        level.reset();
        level = std::make_unique<BusyLevel>(levelIndex);
        built = levelIndex;
    }
    return *level;
}

void BM_BusiestLevelTick(benchmark::State& state) {
    BusyLevel& level = Level(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        level.Start();
        state.ResumeTiming();
        for (int i = 0; i < kWindowTicks; ++i) level.Tick();
        state.PauseTiming();
        const bool intact = level.DrivingCars() == level.Cars() && level.KnockedBots() == 0;
        if (!intact) {
            std::fprintf(stderr, "driving %d knocked %d bots %d\n", level.DrivingCars(), level.KnockedBots(),
                         level.Bots());
            state.SkipWithError("the window lost a car or a bot");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["bots"] = level.Bots();
    state.counters["colliders"] = static_cast<double>(level.Colliders().size());
}
BENCHMARK(BM_BusiestLevelTick)->Unit(benchmark::kMillisecond)->Arg(kBusiestLevel);

// The same bodies in a bare Box2D world: static shapes in world space, the bots as static bodies and the
// cars as dynamic ones, moved each tick to the poses the level gave them.
struct Recorded {
    std::unique_ptr<b2World> world;
    std::vector<b2Body*> moving;                  // bots and cars
    std::vector<std::vector<b2Transform>> poses;  // [tick][moving body]
};

class BeginRecorder : public b2ContactListener {
  public:
    long begun = 0;
    void BeginContact(b2Contact*) override { ++begun; }
};

void AddShapes(b2Body& body, const engine::Collider2D& c, const engine::Affine2D& toBody) {
    const engine::Collider2D::Outline& outline = c.outline();
    b2FixtureDef fd;
    fd.isSensor = true;
    fd.density = 0;
    if (outline.isCircle) {
        b2CircleShape circle;
        const engine::Vec3 centre = toBody.Apply(engine::Vec3(outline.circleCenter));
        circle.m_p.Set(centre.x, centre.y);
        const engine::Vec3 edge = toBody.ApplyVector({outline.circleRadius, 0, 0});
        circle.m_radius = std::max(0.01f, std::hypot(edge.x, edge.y));
        fd.shape = &circle;
        body.CreateFixture(&fd);
        return;
    }
    for (const engine::ConvexPiece& piece : outline.pieces) {
        b2Vec2 points[engine::kMaxPieceVertices];
        for (int i = 0; i < piece.count; ++i) {
            const engine::Vec3 p = toBody.Apply(engine::Vec3(piece.points[i]));
            points[i].Set(p.x, p.y);
        }
        b2PolygonShape polygon;
        if (piece.count < 3) continue;
        polygon.Set(points, piece.count);
        fd.shape = &polygon;
        body.CreateFixture(&fd);
    }
}

Recorded& Floor(int levelIndex) {
    static std::map<int, Recorded> floors;
    if (auto it = floors.find(levelIndex); it != floors.end()) return it->second;
    Recorded& floor = floors[levelIndex];
    floor = [levelIndex] {
        Recorded r;
        r.world = std::make_unique<b2World>(b2Vec2(0, 0));
        r.world->SetContinuousPhysics(false);
        BusyLevel& level = Level(levelIndex);
        level.Start();
        std::vector<engine::Transform*> movers;
        for (engine::Collider2D* c : level.Colliders()) {
            const engine::SceneObject& o = c->gameObject();
            const bool car = c->attachedRigidbody() != nullptr;
            const bool bot = o.GetComponent<BotCarController>() != nullptr;
            b2BodyDef def;
            def.type = car ? b2_dynamicBody : b2_staticBody;
            def.fixedRotation = true;
            def.allowSleep = false;
            def.gravityScale = 0;
            b2Body* body = r.world->CreateBody(&def);
            if (car || bot) {
                // Shapes in the object's own frame, scaled as the object is; the pose comes each tick.
                const engine::Vec3 s = o.transform().lossyScale();
                engine::Affine2D scale = engine::Affine2D::FromTRS({}, 0, s);
                AddShapes(*body, *c, scale);
                r.moving.push_back(body);
                movers.push_back(&const_cast<engine::SceneObject&>(o).transform());
            } else {
                AddShapes(*body, *c, o.transform().localToWorld());
            }
        }
        for (int t = 0; t < kWindowTicks; ++t) {
            level.Tick();
            std::vector<b2Transform> pose;
            for (engine::Transform* m : movers) {
                const engine::Vec3 p = m->position();
                pose.emplace_back(b2Vec2(p.x, p.y), b2Rot(m->rotation() * engine::kDeg2Rad));
            }
            r.poses.push_back(std::move(pose));
        }
        return r;
    }();
    return floor;
}

void BM_BusiestLevelTickFloor(benchmark::State& state) {
    Recorded& r = Floor(static_cast<int>(state.range(0)));
    BeginRecorder recorder;
    r.world->SetContactListener(&recorder);
    for (auto _ : state) {
        for (const std::vector<b2Transform>& pose : r.poses) {
            for (size_t i = 0; i < r.moving.size(); ++i)
                r.moving[i]->SetTransform(pose[i].p, pose[i].q.GetAngle());
            r.world->Step(kTick, 8, 3);
            for (b2Body* b : r.moving) benchmark::DoNotOptimize(b->GetPosition());
        }
    }
    benchmark::DoNotOptimize(recorder.begun);
    r.world->SetContactListener(nullptr);
    state.counters["bodies"] = r.world->GetBodyCount();
}
BENCHMARK(BM_BusiestLevelTickFloor)->Unit(benchmark::kMillisecond)->Arg(kBusiestLevel);
// The traffic level's pair after the first, so that each level scene is built once.
BENCHMARK(BM_BusiestLevelTick)->Unit(benchmark::kMillisecond)->Arg(kBusiestTrafficLevel);
BENCHMARK(BM_BusiestLevelTickFloor)->Unit(benchmark::kMillisecond)->Arg(kBusiestTrafficLevel);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int status = 0;
    auto report = [&](int levelIndex, const char* label) {
        const std::string arg = "/" + std::to_string(levelIndex);
        auto a = reporter.nsPerIteration.find("BM_BusiestLevelTick" + arg);
        auto b = reporter.nsPerIteration.find("BM_BusiestLevelTickFloor" + arg);
        if (a == reporter.nsPerIteration.end() || b == reporter.nsPerIteration.end()) {
            std::printf("%s: not measured (filtered out or failed)\n", label);
            status = 1;
            return;
        }
        const double us = a->second / kWindowTicks / 1e3, floorUs = b->second / kWindowTicks / 1e3;
        const double ratio = floorUs > 0 ? us / floorUs : 0;
        std::printf("%s: %.3f us (floor %.3f us, ratio %.2f)\n", label, us, floorUs, ratio);
        std::printf("%s share of the 20 ms tick: %.3f %% (floor %.3f %%, ratio %.2f)\n", label,
                    100 * us / kTickBudgetUs, 100 * floorUs / kTickBudgetUs, ratio);
    };
    report(kBusiestLevel, "busiest level tick");
    report(kBusiestTrafficLevel, "busiest traffic level tick");
    return status;
}
