#pragma once
// The game in a window as a player runs it (engine::App: the same window, renderer and modules), on a
// shipped level played by its winning script, for the benchmarks that time the game's frames against
// the same draw calls replayed bare: each frame's calls into SDL are kept by the render backend and sent
// again with plain SDL calls, so that the floor does exactly the drawing the game did.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/play_script.h"
#include "driving/follow_path.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/draw_log_replay.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_module.h"
#include "progress/util/saved_entries.h"

namespace bench {

constexpr int kBusiestLevel = 11;  // level_12.tmj: three cars and the most bots

class LevelWindow {
  public:
    LevelWindow(int levelIndex, int width, int height) {
        engine::Debug::SetConsoleEnabled(false);
        engine::AppOptions options;
        options.windowWidth = width;
        options.windowHeight = height;
        options.windowGiven = true;
        options.memoryPrefs = true;
        app_ = std::make_unique<engine::App>(options);
        if (!app_->ready()) return;
        engine::Engine& e = app_->engine();
        render_ = e.module<engine::RenderModule>();
        backend_ = dynamic_cast<engine::SdlRenderBackend*>(&render_->backend());
        if (!backend_) return;
        content::RegisterGame(e);
        Util::SavedEntries::SetCurrentMapIndex(levelIndex);
        char name[32];
        std::snprintf(name, sizeof name, "level_%02d.json", levelIndex + 1);
        const std::string script =
            std::string(STREETSCRIBE_SOURCE_ASSETS) + "/../tests/scenarios/win_scripts/" + name;
        std::vector<content::ScriptStroke> strokes;
        if (std::string error = content::ParseStrokeScript(script, strokes); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        cars_ = static_cast<int>(strokes.size());
        content::AddStrokeInput(e, std::move(strokes), script);
        e.LoadSceneNow(MapManager::kLevelScene);
        ok_ = true;
    }

    bool ok() const { return ok_; }
    engine::Engine& engine() { return app_->engine(); }
    engine::RenderModule& render() { return *render_; }
    engine::SdlRenderBackend& backend() { return *backend_; }
    SDL_Renderer* renderer() { return backend_->sdlRenderer(); }
    std::string RendererName() {
        SDL_RendererInfo info;
        return SDL_GetRendererInfo(renderer(), &info) == 0 ? info.name : "?";
    }

    // One frame of the game as the window's loop runs it: events, then the engine's tick (update, draw,
    // present).
    void Frame() {
        PollEvents();
        engine().Tick();
    }
    // Plays frames until every car of the script drives (false if that never happens).
    bool PlayUntilAllDrive(int maxFrames = 1200) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            if (DrivingCars() == cars_) return true;
        }
        return false;
    }
    int DrivingCars() {
        int n = 0;
        for (auto* f : engine().activeScene().FindObjectsOfType<FollowPath>())
            n += !f->Path().empty() && f->GetComponent<PlayerInfo>()->Speed() > 0;
        return n;
    }
    int cars() const { return cars_; }

    static void PollEvents() {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
        }
    }

  private:
    std::unique_ptr<engine::App> app_;
    engine::RenderModule* render_ = nullptr;
    engine::SdlRenderBackend* backend_ = nullptr;
    int cars_ = 0;
    bool ok_ = false;
};

// A frame's draw calls as the game's backend made them.
struct RecordedFrame {
    std::vector<engine::SdlRenderBackend::DrawCall> calls;
    bool cleared = false;              // the whole screen
    std::vector<SDL_Rect> clearBoxes;  // or only these parts of it
    engine::Color clear;
};

inline RecordedFrame Record(const engine::SdlRenderBackend& backend) {
    return {backend.lastDrawCalls(), backend.lastFrameCleared(), backend.lastFrameClearBoxes(),
            backend.clearColor()};
}

// The same calls sent with plain SDL: the clear as the game made it (of the screen or of boxes), each
// call's blend mode, clip and geometry, then the present.
inline void ReplayBare(SDL_Renderer* r, const RecordedFrame& f, bool present) {
    SDL_SetRenderDrawColor(r, engine::ColorByte(f.clear.r), engine::ColorByte(f.clear.g),
                           engine::ColorByte(f.clear.b), 255);
    if (f.cleared) {
        SDL_RenderClear(r);
    } else if (!f.clearBoxes.empty()) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_RenderFillRects(r, f.clearBoxes.data(), static_cast<int>(f.clearBoxes.size()));
    }
    for (const engine::SdlRenderBackend::DrawCall& c : f.calls)
        engine::drawlog::DrawBare(
            r, c.texture, c.blend, c.clip, reinterpret_cast<const SDL_Vertex*>(c.vertices.data()),
            static_cast<int>(c.vertices.size()), c.indices.data(), static_cast<int>(c.indices.size()));
    if (present) SDL_RenderPresent(r);
}

// Waits for the driver to finish the frame, as presenting would.
inline void Sync(SDL_Renderer* r) {
    Uint32 pixel;
    SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
