#pragma once
// The render module: each frame it draws every visible renderer through the main camera, sorted by
// sorting layer, then order, then creation, and then every enabled UI canvas over the world, lowest
// sorting order first. Its UI-events slot turns touches into button presses and clicks.
//
// With the null backend (the default, and every headless run) nothing touches SDL video, but every
// step still runs (camera maths, bounds, culling, layout, hit tests) and the backend records the draws.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/render/render_backend.h"

namespace engine {

class Assets;
class Button;
class Camera;
class Canvas;
class Image;
class PreparedBakes;
class SceneObject;
class Renderer;
class TextRunCache;

class RenderModule : public EngineModule {
  public:
    // Adds the Assets module to the engine when it has none yet. A null backend means NullRenderBackend.
    explicit RenderModule(Engine& engine, std::unique_ptr<RenderBackend> backend = nullptr);
    ~RenderModule() override;

    Engine& engine() const { return engine_; }
    RenderBackend& backend() { return *backend_; }
    // The backend when it only records (headless), else null.
    NullRenderBackend* nullBackend() { return dynamic_cast<NullRenderBackend*>(backend_.get()); }
    Assets& assets() { return *assets_; }
    TextRunCache& textRuns() { return *textRuns_; }
    // Static-layer bakes made ahead for a scene about to switch in (see StaticLayer::PrepareBake).
    PreparedBakes& preparedBakes() { return *preparedBakes_; }

    // The main camera (see Camera::main), remembered until it is disabled, untagged or destroyed.
    Camera* mainCamera();
    // The colour the screen is cleared to when there is no main camera.
    void SetFallbackClearColor(Color c) { fallbackClear_ = c; }
    // Whether a drawn frame is shown on the screen (the windowed app) or only kept (tests, screenshots).
    void SetPresentFrames(bool on) { present_ = on; }

    // Saves the next drawn frame as a PNG file before it is presented.
    void RequestScreenshot(std::string path) { screenshotPath_ = std::move(path); }
    bool screenshotPending() const { return !screenshotPath_.empty(); }
    // Outcome of the last screenshot: true when the file was written.
    bool lastScreenshotSaved() const { return screenshotSaved_; }

    // Render targets lost their pixels (SDL_RENDER_TARGETS_RESET): static layers bake again.
    void NotifyTargetsReset() {
        ++targetGeneration_;
        backend_->OnTargetsReset();
    }

    const FrameStats& lastFrameStats() const { return lastStats_; }
    // Wall time of the last frame's drawing (building and submitting the draws) and presenting, in ms.
    double lastDrawMs() const { return lastDrawMs_; }
    double lastPresentMs() const { return lastPresentMs_; }
    // A line drawn over everything in the top left corner (the frame-time readout); empty draws nothing.
    void SetOverlayText(std::string text) { overlayText_ = std::move(text); }
    int rendererCount() const { return static_cast<int>(renderers_.size()); }
    // Pictures the first frame of the current scene gathered and rasterised side by side (0 without
    // worker threads or a window).
    int lastGatheredPictures() const { return lastGathered_; }

    // Rasterises on a worker thread the pictures of a hidden part of the UI (a popup that has not opened)
    // at the sizes it draws them at, so that the frame it opens in only uploads them. alsoShown: images
    // of it that later show another sprite in the same place (a star lit once won). Only in windowed play
    // with pictures rasterised in the background; nothing changes on screen.
    void ReadyHiddenPictures(SceneObject& root, const std::vector<std::pair<Image*, Sprite>>& alsoShown = {});

    void UiEvents() override;
    void Render() override;
    void OnSceneSwitched() override;

    // Called by renderers and canvases as they are enabled and disabled.
    void AddRenderer(Renderer& r);
    void RemoveRenderer(Renderer& r);
    void MarkSortDirty() { sortDirty_ = true; }
    void AddCanvas(Canvas& c);
    void RemoveCanvas(Canvas& c);
    void MarkCanvasOrderDirty() { canvasSortDirty_ = true; }
    const std::vector<Canvas*>& canvases();

  private:
    void AdoptExisting();
    void SaveScreenshot();
    void DrawOverlay(class RenderContext& ctx);
    // Clears the frame and draws the world and the canvases into it.
    void DrawFrame();

    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<TextRunCache> textRuns_;
    std::unique_ptr<PreparedBakes> preparedBakes_;
    Assets* assets_;
    std::vector<Renderer*> renderers_;
    bool sortDirty_ = true;
    std::vector<Canvas*> canvases_;
    bool canvasSortDirty_ = true;
    Handle<Camera> mainCamera_;
    std::vector<Handle<Button>> pressedButtons_;
    Color fallbackClear_ = Color::FromBytes(30, 30, 40);
    bool present_ = false;
    std::string screenshotPath_;
    bool screenshotSaved_ = false;
    FrameStats lastStats_;
    double lastDrawMs_ = 0;
    double lastPresentMs_ = 0;
    std::string overlayText_;
    int targetGeneration_ = 0;
    // Most threads that rasterise the pictures a scene's first frame gathered.
    static constexpr unsigned kMaxRasterThreads = 8;
    bool gatherFirstFrame_ = false;
    int lastGathered_ = 0;  // a scene switched in: its first frame gathers its pictures first
    std::vector<std::unique_ptr<BackgroundJob>> readyJobs_;  // rasterising hidden screens' pictures
};

}  // namespace engine
