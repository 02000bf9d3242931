#pragma once
#include <unistd.h>
// Engines for render and UI tests: a headless one whose null backend records every draw, and one with
// a hidden SDL window (the offscreen video driver in CI) whose pixels can be read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/render_backend.h"
#include "platform/render/render_module.h"

namespace test {

inline engine::Camera& AddMainCamera(engine::Engine& e, float orthoSize,
                                     engine::Vec3 position = {0, 0, -10}) {
    engine::SceneObject& o = e.activeScene().CreateObject("Main Camera");
    o.SetTag(engine::Camera::kMainCameraTag);
    o.transform().SetPosition(position);
    auto& cam = o.AddComponent<engine::Camera>();
    cam.SetOrthographicSize(orthoSize);
    return cam;
}

struct HeadlessRender {
    engine::Engine engine;
    engine::Input& input;
    engine::RenderModule& render;

    explicit HeadlessRender(int width = 450, int height = 800)
        : input((engine.SetScreenSize(width, height), engine.AddModule<engine::Input>(engine))),
          render(engine.AddModule<engine::RenderModule>(engine)) {}

    const std::vector<engine::NullRenderBackend::Record>& Drawn() {
        return render.nullBackend()->lastFrame();
    }
};

// An SVG of one colour, written to a temporary folder; its absolute path serves as an asset path.
inline std::string WriteSolidSvg(const std::string& name, const char* fill, int w = 100, int h = 100) {
    auto dir = std::filesystem::temp_directory_path() /
               ("streetscribe-render-tests-" + std::to_string(::getpid()));  // tests run side by side
    std::filesystem::create_directories(dir);
    auto file = dir / (name + ".svg");
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
                        << "\"><rect width=\"" << w << "\" height=\"" << h << "\" fill=\"" << fill
                        << "\"/></svg>";
    return file.string();
}

// A hidden window with a real renderer, and an engine drawing into it.
class SdlRender {
  public:
    // `renderer` names the SDL render driver ("software" unless a test asks for the one the game picks).
    explicit SdlRender(int width, int height, const char* renderer = "software",
                       engine::EngineConfig config = {}) {
        // The window's own pixels, not a GL texture behind them: no GL driver is loaded at all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error_ = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (!window_) {
            error_ = std::string("window: ") + SDL_GetError();
            return;
        }
        // SDL's software renderer: the same pixels on every machine, and no GL driver inside the test.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderer);
        SDL_Renderer* r = SDL_CreateRenderer(window_, -1, 0);
        if (!r) {
            error_ = std::string("renderer: ") + SDL_GetError();
            return;
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        engine_ = std::make_unique<engine::Engine>(config);
        engine_->SetScreenSize(w, h);
        render_ = &engine_->AddModule<engine::RenderModule>(
            *engine_, std::make_unique<engine::SdlRenderBackend>(r, true));
    }
    ~SdlRender() {
        if (pixels_) SDL_FreeSurface(pixels_);
        engine_.reset();
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    bool ok() const { return engine_ != nullptr; }
    const std::string& error() const { return error_; }
    engine::Engine& engine() { return *engine_; }
    engine::RenderModule& render() { return *render_; }

    // Runs one engine frame (the render module draws it without presenting) and keeps its pixels.
    void Frame() {
        engine_->Tick();
        if (pixels_) SDL_FreeSurface(pixels_);
        pixels_ = render_->backend().ReadPixels();
    }
    struct Rgba {
        int r, g, b, a;
    };
    // The colour at a screen point (origin bottom left) of the last frame.
    Rgba PixelAt(int x, int yFromBottom) const {
        if (!pixels_ || x < 0 || yFromBottom < 0 || x >= pixels_->w || yFromBottom >= pixels_->h)
            return {-1, -1, -1, -1};
        int y = pixels_->h - 1 - yFromBottom;
        const auto* p = static_cast<const Uint8*>(pixels_->pixels) + y * pixels_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }

  private:
    SDL_Window* window_ = nullptr;
    std::unique_ptr<engine::Engine> engine_;
    engine::RenderModule* render_ = nullptr;
    SDL_Surface* pixels_ = nullptr;
    std::string error_;
};

}  // namespace test
