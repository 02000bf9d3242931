// A frame while the cars drive on the busiest level (level 12), in a 1080 x 1920 window, as the player's
// loop runs it: events, update, draw and present. The floor, in the same run: the very draw calls the
// game made in that frame, replayed bare with plain SDL calls and presented. Each game frame is followed
// by the replay of its own calls, so load from other processes falls on both alike; the medians count.
// Every other frame is drawn as submitted (no fill saving), for the figure before it, against its own
// replay. The pixel fill (pixels written per frame, the clear included) of the same frames drawn both
// ways is counted separately, so that counting costs no frame time. With --fill-table it prints instead,
// for the last of those frames drawn both ways, the pixels each draw wrote, summed by what drew them.
// With --parts it prints instead where the game's driving frames spend their time, step by step and
// per component type (the engine's detailed frame timing).
//   Needs a display (make bench runs it under xvfb-run when there is none).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "figure.h"
#include "level_window.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1080, kHeight = 1920;
constexpr int kFillFrames = 20;    // driving frames whose fill is counted both ways
constexpr int kTimedFrames = 160;  // driving frames timed (half of them without fill saving)
constexpr double kFrameBudgetMs = 1000.0 / 60;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

const char* KindName(engine::DrawKind k) {
    switch (k) {
        case engine::DrawKind::Sprite:
            return "sprite";
        case engine::DrawKind::Line:
            return "line";
        case engine::DrawKind::Particles:
            return "particles";
        case engine::DrawKind::Static:
            return "static";
        case engine::DrawKind::Image:
            return "image";
        case engine::DrawKind::Text:
            return "text";
        case engine::DrawKind::Shape:
            return "shape";
    }
    return "?";
}

// The pixels each draw of the frame just counted wrote, summed by what drew them (the kind, the
// object's name and the picture), largest first: where the fill above the screen's own pixels goes.
void PrintFillTable(bench::LevelWindow& level, const char* title) {
    std::map<const void*, std::string> names;
    for (engine::Scene* scene : {&level.engine().activeScene(), &level.engine().persistentScene()})
        for (engine::Component* c : scene->FindObjectsOfType<engine::Component>())
            names[c] = c->gameObject().name();
    struct Row {
        int draws = 0;
        double pixels = 0, blended = 0;
    };
    std::map<std::string, Row> rows;
    double total = 0;
    for (const engine::SdlRenderBackend::DrawFill& d : level.backend().lastFrameFill()) {
        auto n = names.find(d.tag.source);
        std::string key = std::string(KindName(d.tag.kind)) + " " + (n != names.end() ? n->second : "?");
        if (d.tag.source == &level.backend()) key = "kept picture of a box of unchanged draws";
        if (d.tag.image) key += " [" + d.tag.image->file() + "]";
        Row& r = rows[key];
        ++r.draws;
        r.pixels += d.pixels;
        if (d.blended) r.blended += d.pixels;
        total += d.pixels;
    }
    std::vector<std::pair<std::string, Row>> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(),
              [](auto& a, auto& b) { return a.second.pixels > b.second.pixels; });
    std::printf("%s: %.3f Mpx in draws (clear not included), %zu kinds\n", title, total / 1e6, sorted.size());
    std::printf("  %9s %9s %5s  %s\n", "kpx", "blended", "draws", "what");
    for (auto& [key, r] : sorted)
        std::printf("  %9.1f %9.1f %5d  %s\n", r.pixels / 1e3, r.blended / 1e3, r.draws, key.c_str());
}

// Where a driving frame's time goes: each step of the frame order and every hook summed per component
// type, as the engine's detailed frame timing notes them, averaged over frames while the cars drive.
// Detailed timing reads the clock around every hook, so the parts show shares rather than exact costs.
void PrintFrameParts(bench::LevelWindow& level) {
    engine::Engine& e = level.engine();
    e.SetFrameTiming(true);
    std::map<std::string, double> total;
    int frames = 0;
    for (int i = 0; i < kTimedFrames && level.DrivingCars() == level.cars(); ++i, ++frames) {
        e.RequestDetailedFrameTiming();
        level.Frame();
        for (const engine::FramePart& p : e.lastFrameParts()) total[p.name] += p.ms;
    }
    e.SetFrameTiming(false);
    std::vector<std::pair<std::string, double>> sorted(total.begin(), total.end());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second > b.second; });
    std::printf("mean ms per driving frame over %d frames, level 12 (parts nest: they do not add up)\n",
                frames);
    for (auto& [name, ms] : sorted)
        if (frames > 0) std::printf("  %8.4f  %s\n", ms / frames, name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bool fillTable = false, parts = false;
    for (int i = 1; i < argc; ++i) {
        fillTable = fillTable || std::strcmp(argv[i], "--fill-table") == 0;
        parts = parts || std::strcmp(argv[i], "--parts") == 0;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        std::printf("driving frame, level 12: not measured (no display; run under xvfb-run)\n");
        return 0;
    }
    bench::LevelWindow level(bench::kBusiestLevel, kWidth, kHeight);
    if (!level.ok()) {
        std::printf("driving frame, level 12: not measured (no window or level)\n");
        return 1;
    }
    if (!level.PlayUntilAllDrive()) {
        std::printf("driving frame, level 12: not measured (the cars never all drove)\n");
        return 1;
    }
    engine::SdlRenderBackend& backend = level.backend();
    engine::RenderModule& render = level.render();
    if (parts) {
        PrintFrameParts(level);
        return 0;
    }

    // Pixel fill: each frame drawn again without presenting, as submitted and with fill saving.
    double filled[2] = {0, 0}, blended[2] = {0, 0};
    backend.SetCountFill(true);
    render.SetPresentFrames(false);
    for (int i = 0; i < kFillFrames; ++i) {
        level.Frame();
        for (int saving = 0; saving < 2; ++saving) {
            backend.SetFillSaving(saving == 1);
            render.Render();
            filled[saving] += backend.stats().pixelsFilled / kFillFrames;
            blended[saving] += backend.stats().pixelsBlended / kFillFrames;
            if (fillTable && i == kFillFrames - 1)
                PrintFillTable(level,
                               saving ? "fill per draw, with fill saving" : "fill per draw, as submitted");
        }
    }
    if (fillTable) return 0;
    backend.SetFillSaving(true);
    backend.SetCountFill(false);
    render.SetPresentFrames(true);

    std::vector<double> ours[2], floor[2], game;
    // Where the time of a fill-saving frame goes, and of its replay: submitting the calls, presenting.
    std::vector<double> drawMs, presentMs, replaySubmitMs, replayPresentMs;
    int over = 0, skipped = 0, frames = 0;
    backend.SetKeepDrawCalls(true);
    for (int i = 0; i < kTimedFrames && level.DrivingCars() == level.cars(); ++i) {
        const int saving = i % 2 == 0;
        backend.SetFillSaving(saving);
        const int dropped = backend.droppedCalls();
        auto t0 = Clock::now();
        level.Frame();
        const double ms = Ms(t0);
        // A texture destroyed after its draw leaves the replay short: such a frame is left out.
        if (backend.droppedCalls() != dropped) {
            ++skipped;
            continue;
        }
        const bench::RecordedFrame calls = bench::Record(backend);
        t0 = Clock::now();
        bench::LevelWindow::PollEvents();
        bench::ReplayBare(level.renderer(), calls, false);
        const double submitted = Ms(t0);
        SDL_RenderPresent(level.renderer());
        floor[saving].push_back(Ms(t0));
        if (saving) {
            drawMs.push_back(render.lastDrawMs());
            presentMs.push_back(render.lastPresentMs());
            replaySubmitMs.push_back(submitted);
            replayPresentMs.push_back(floor[saving].back() - submitted);
        }
        ours[saving].push_back(ms);
        if (saving) {
            game.push_back(ms);
            over += ms > kFrameBudgetMs;
        }
        ++frames;
    }
    backend.SetKeepDrawCalls(false);
    backend.SetFillSaving(true);

    bench::PrintFigure("driving frame, level 12 (1080x1920 window)", bench::Median(ours[1]),
                       bench::Median(floor[1]), "ms");
    bench::PrintFigure("driving frame drawn as submitted, level 12 (1080x1920 window)",
                       bench::Median(ours[0]), bench::Median(floor[0]), "ms");
    bench::PrintFigure(
        "pixels written per driving frame, level 12 (1080x1920), against the frame drawn as submitted",
        filled[1] / 1e6, filled[0] / 1e6, "Mpx");
    bench::PrintFigure(
        "pixels blended per driving frame, level 12 (1080x1920), against the frame drawn as submitted",
        blended[1] / 1e6, blended[0] / 1e6, "Mpx");
    std::printf(
        "(renderer: %s; %d frames timed while all cars drove, %zu with fill saving, %d of them over "
        "16.7 ms; %d left out)\n",
        level.RendererName().c_str(), frames, game.size(), over, skipped);
    std::printf(
        "(medians with fill saving: the game's frame %.3f ms of which drawing %.3f ms and presenting %.3f "
        "ms; the replay's calls %.3f ms and presenting %.3f ms)\n",
        bench::Median(ours[1]), bench::Median(drawMs), bench::Median(presentMs),
        bench::Median(replaySubmitMs), bench::Median(replayPresentMs));
    return 0;
}
