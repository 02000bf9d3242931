// Frame cost of the render module against a bare SDL loop that draws the same textures at the same
// places: a 10 x 17 unit world fitted to a 450 x 800 screen, 300 sprites and 3 line strips of 200
// points, on the offscreen video driver (software GL, or SDL's software renderer).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_context.h"
#include "platform/render/render_module.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/stroke.h"

namespace {

constexpr int kWidth = 450, kHeight = 800;
constexpr int kSprites = 300, kLines = 3, kLinePoints = 200;

const char* const kArt[] = {"Sprites/Cars/car_red_vertical",
                            "Sprites/Cars/car_taxi_horizontal",
                            "Sprites/Map/house_1",
                            "Sprites/Map/house_2",
                            "Sprites/Map/tree_1",
                            "Sprites/Map/tree_2",
                            "Sprites/Bots/bot_car_1_ud_0",
                            "Sprites/Bots/person_1_lr_0",
                            "Sprites/Map/cone",
                            "Sprites/Map/bush"};

// One window, renderer and scene shared by both loops, so both draw through the same driver state.
struct Stage {
    SDL_Window* window = nullptr;
    std::unique_ptr<engine::Engine> engine;
    engine::RenderModule* render = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<engine::SpriteRenderer*> sprites;
    std::vector<engine::LineRenderer*> lines;

    // What the bare loop draws: each sprite's texture and place, each strip's triangles.
    struct Copy {
        SDL_Texture* texture;
        SDL_FRect dst;
        double angle;
    };
    std::vector<Copy> copies;
    std::vector<std::vector<engine::Vertex>> lineVertices;
    std::vector<std::vector<int>> lineIndices;
    bool ok = false;

    Stage() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::Debug::SetConsoleEnabled(false);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        if (!window) return;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return;
        engine = std::make_unique<engine::Engine>();
        engine->SetScreenSize(kWidth, kHeight);
        render = &engine->AddModule<engine::RenderModule>(
            *engine, std::make_unique<engine::SdlRenderBackend>(renderer, true));
        Build();
        render->Render();  // textures at their sizes
        BuildFloor();
        ok = true;
    }
    ~Stage() {
        engine.reset();
        if (window) SDL_DestroyWindow(window);
    }

    void Build() {
        engine::Scene& scene = engine->activeScene();
        engine::SceneObject& camObject = scene.CreateObject("cam");
        camObject.SetTag(engine::Camera::kMainCameraTag);
        camObject.transform().SetPosition({0, 0, -10});
        auto& cam = camObject.AddComponent<engine::Camera>();
        // Fit 10 x 17 units: the taller need of the two sides.
        cam.SetOrthographicSize(std::max(17.0f / 2, 10.0f / 2 / cam.aspect()));

        engine::Random random(7);
        engine::Assets& assets = render->assets();
        for (int i = 0; i < kSprites; ++i) {
            engine::SceneObject& o = scene.CreateObject("s");
            o.transform().SetPosition({random.Range(-5.0f, 5.0f), random.Range(-8.5f, 8.5f), 0});
            // A third of them turned, as cars on their way are.
            if (i % 3 == 0) o.transform().SetLocalRotation(random.Range(0.0f, 360.0f));
            auto& sr = o.AddComponent<engine::SpriteRenderer>(assets.LoadSprite(kArt[i % 10]));
            sr.SetSortingOrder(i % 5);
            sprites.push_back(&sr);
        }
        for (int l = 0; l < kLines; ++l) {
            auto& line = scene.CreateObject("line").AddComponent<engine::LineRenderer>();
            std::vector<engine::Vec3> pts;
            for (int k = 0; k < kLinePoints; ++k) {
                float t = k / float(kLinePoints - 1);
                pts.push_back({-4.5f + 9 * t, -6 + 6 * l + 1.5f * std::sin(t * 12 + l), 0});
            }
            line.SetPositions(pts);
            line.SetWidth(0.3f);
            line.SetColors(engine::Color::FromBytes(0, 160, 74), engine::Color::FromBytes(31, 118, 187));
            line.SetSortingOrder(10);
            lines.push_back(&line);
        }
    }

    void BuildFloor() {
        engine::Camera* cam = render->mainCamera();
        float ppu = cam->pixelsPerUnit();
        // The module's draw order, so that both loops paint the same picture.
        std::vector<engine::SpriteRenderer*> order = sprites;
        std::stable_sort(order.begin(), order.end(),
                         [](auto* a, auto* b) { return a->sortingOrder() < b->sortingOrder(); });
        for (engine::SpriteRenderer* sr : order) {
            const engine::Sprite& s = sr->sprite();
            SDL_Texture* tex = s.image->TextureFor(render->backend(), s.image->textureScale(), 0);
            engine::Vec3 p = cam->WorldToScreenPoint(sr->transform().position());
            engine::Vec2 size = sr->worldSize() * ppu;
            copies.push_back({tex,
                              {p.x - size.x / 2, kHeight - p.y - size.y / 2, size.x, size.y},
                              -static_cast<double>(sr->transform().rotation())});
        }
        for (engine::LineRenderer* line : lines) {
            std::vector<engine::StrokePoint> pts;
            float total = 0;
            for (int i = 0; i < line->positionCount(); ++i) {
                if (i)
                    total += engine::Vec2::Distance(line->GetPosition(i).xy(), line->GetPosition(i - 1).xy());
                engine::Vec3 s = cam->WorldToScreenPoint(line->GetPosition(i));
                pts.push_back({{s.x, kHeight - s.y}, line->startColor(), 0.15f * ppu});
            }
            lineVertices.emplace_back();
            lineIndices.emplace_back();
            engine::BuildStroke(pts, line->style(), lineVertices.back(), lineIndices.back());
        }
    }

    // Waits for the driver to finish the frame, as presenting would.
    void Sync() {
        Uint32 pixel;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

void ModuleFrame(Stage& s) {
    s.render->Render();
    s.Sync();
}

void BareFrame(Stage& s) {
    SDL_SetRenderDrawColor(s.renderer, 49, 77, 121, 255);
    SDL_RenderClear(s.renderer);
    for (const Stage::Copy& c : s.copies)
        SDL_RenderCopyExF(s.renderer, c.texture, nullptr, &c.dst, c.angle, nullptr, SDL_FLIP_NONE);
    for (size_t l = 0; l < s.lineVertices.size(); ++l)
        SDL_RenderGeometry(s.renderer, nullptr, reinterpret_cast<const SDL_Vertex*>(s.lineVertices[l].data()),
                           static_cast<int>(s.lineVertices[l].size()), s.lineIndices[l].data(),
                           static_cast<int>(s.lineIndices[l].size()));
    s.Sync();
}

void BM_RenderModuleFrame(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    for (auto _ : state) ModuleFrame(s);
}
BENCHMARK(BM_RenderModuleFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareSdlFrame(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("no offscreen renderer");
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
        std::printf("render frame: not measured (no offscreen renderer)\n");
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 21, kFramesPerRound = 15;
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
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double a = median(ours), b = median(floor);
    std::printf("render frame: %.3f us (floor %.3f us, ratio %.2f)\n", a, b, b > 0 ? a / b : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReportInterleaved();
    if (TheStage().ok) {
        SDL_RendererInfo info;
        SDL_GetRendererInfo(TheStage().renderer, &info);
        std::printf("(renderer: %s)\n", info.name);
    }
    return TheStage().ok ? 0 : 1;
}
