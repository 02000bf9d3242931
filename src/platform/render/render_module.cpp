/*
 * Runs the drawing of a frame and keeps the lists of renderers and canvases it draws. The lists
 * hold raw pointers that the components' registration must keep valid, and dirty flags put off
 * sorting until a list is next used. Render calls DrawFrame, twice when a new scene's pictures are
 * to be rasterised first, then flushes, saves a requested screenshot and ends the frame, in that
 * order. DrawFrame sets up the camera transform, culls and draws the world, then draws the
 * canvases and the overlay over it.
 */
#include "platform/render/render_module.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/assets/assets.h"
#include "platform/assets/raster_batch.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/render_context.h"
#include "platform/render/renderer.h"
#include "platform/render/static_layer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_layout.h"

namespace engine {

RenderModule::RenderModule(Engine& engine, std::unique_ptr<RenderBackend> backend)
    : engine_(engine),
      backend_(backend ? std::move(backend) : std::make_unique<NullRenderBackend>()),
      textRuns_(std::make_unique<TextRunCache>()),
      preparedBakes_(std::make_unique<PreparedBakes>()) {
    assets_ = engine.module<Assets>();
    if (!assets_) assets_ = &engine.AddModule<Assets>();
    assets_->SetDecodeImages(backend_->hasVideo());
    // In windowed play a picture wanted at a new size is rasterised on a worker while its texture serves.
    assets_->SetRasterInBackground(backend_->hasVideo() && engine.config().threadedLoads);
    // Components enabled before this module existed found none to join, so they are picked up
    // here.
    AdoptExisting();
}

RenderModule::~RenderModule() {
    // Components can outlive the module; with module_ cleared, a renderer's later OnDisable does
    // not call into it.
    for (Renderer* r : renderers_) r->module_ = nullptr;
    for (Canvas* c : canvases_) c->module_ = nullptr;
    textRuns_.reset();
    preparedBakes_.reset();
}

void RenderModule::AdoptExisting() {
    for (Scene* scene : {&engine_.activeScene(), &engine_.persistentScene()})
        for (auto& root : scene->roots()) {
            // The module_ test keeps a component that is already registered from being listed, and
            // drawn, twice.
            for (Renderer* r : root->GetComponentsInChildren<Renderer>())
                if (r->isActiveAndEnabled() && !r->module_) {
                    r->module_ = this;
                    AddRenderer(*r);
                }
            for (Canvas* c : root->GetComponentsInChildren<Canvas>())
                if (c->isActiveAndEnabled() && !c->module_) {
                    c->module_ = this;
                    AddCanvas(*c);
                }
        }
}

Camera* RenderModule::mainCamera() {
    // The remembered camera is checked on each call, so one that was disabled or lost its tag is
    // replaced at once. A second tagged camera does not displace one that still qualifies.
    Camera* c = mainCamera_.get();
    if (c && c->isActiveAndEnabled() && c->gameObject().CompareTag(Camera::kMainCameraTag)) return c;
    c = Camera::FindMain(engine_);
    mainCamera_ = c;
    return c;
}

void RenderModule::OnSceneSwitched() {
    mainCamera_.Reset();
    // A scene readied while the one before showed has its pictures: gathering them would walk the
    // first frame twice to find none.
    gatherFirstFrame_ = !engine_.lastSwitchReadied();
    lastGathered_ = 0;
}

void RenderModule::AddRenderer(Renderer& r) {
    renderers_.push_back(&r);
    sortDirty_ = true;
}

void RenderModule::RemoveRenderer(Renderer& r) {
    auto it = std::find(renderers_.begin(), renderers_.end(), &r);
    if (it != renderers_.end()) renderers_.erase(it);
}

void RenderModule::AddCanvas(Canvas& c) {
    canvases_.push_back(&c);
    canvasSortDirty_ = true;
}

void RenderModule::RemoveCanvas(Canvas& c) {
    auto it = std::find(canvases_.begin(), canvases_.end(), &c);
    if (it != canvases_.end()) canvases_.erase(it);
}

const std::vector<Canvas*>& RenderModule::canvases() {
    if (canvasSortDirty_) {
        // The sort is stable, so canvases with equal sorting order keep their places relative to
        // each other and do not swap from one sort to the next.
        std::stable_sort(canvases_.begin(), canvases_.end(),
                         [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
        canvasSortDirty_ = false;
    }
    return canvases_;
}

void RenderModule::ReadyHiddenPictures(SceneObject& root,
                                       const std::vector<std::pair<Image*, Sprite>>& alsoShown) {
    if (!backend_->hasVideo() || !assets_->rasterInBackground()) return;
    const ScreenInfo& screen = engine_.screen();
    PictureNeeds needs;
    RenderContext ctx(*backend_, engine_.clock().frameCount());
    ctx.SetAssets(assets_);
    ctx.SetTargetSize(std::max(screen.width, 1), std::max(screen.height, 1));
    ctx.SetGatherNeeds(&needs);
    for (Canvas* canvas : root.GetComponentsInChildren<Canvas>(true)) canvas->GatherPictures(ctx, alsoShown);
    // Each image at the scale its first draw would rasterise it at, unless its texture already serves.
    std::vector<std::pair<std::shared_ptr<SpriteImage>, Vec2>> rasters;
    for (auto& [key, entry] : needs) {
        auto& [image, need] = entry;
        const Vec2 have = image->textureScaleXY();
        // A bitmap that has a texture is skipped whatever its scale. Other kinds are rasterised
        // again when either axis needs over 1% more than it has: a texture at 1.0 serves a need of
        // 1.005 but not one of 1.02.
        if (image->kind() == SpriteImage::Kind::Bitmap && have.x > 0) continue;
        if (have.x > 0 && need.x <= have.x * 1.01f && need.y <= have.y * 1.01f) continue;
        rasters.emplace_back(image, need);
    }
    if (rasters.empty()) return;
    // readyJobs_ owns the jobs, so finished ones are dropped here, on the next call that has work,
    // and running ones stay.
    std::erase_if(readyJobs_, [](const std::unique_ptr<BackgroundJob>& job) { return job->done(); });
    auto job = std::make_unique<BackgroundJob>();
    // The lambda holds shared pointers, so the images stay alive until the worker is through with
    // them, even if the hidden part is destroyed meanwhile.
    job->Start(true, [rasters = std::move(rasters)] {
        for (const auto& [image, scale] : rasters) image->Decode(scale);
    });
    readyJobs_.push_back(std::move(job));
}

void RenderModule::UiEvents() {
    if (Input* input = engine_.module<Input>()) DispatchUiTouches(*input, canvases(), pressedButtons_);
}

void RenderModule::Render() {
    using Clock = std::chrono::steady_clock;
    const auto drawStart = Clock::now();
    // The first frame of a scene is drawn once to gather the pictures it needs that have no pixels yet,
    // which are then rasterised side by side on worker threads, and drawn again for the screen: the
    // frame waits for the slowest picture, not for all of them one after the other.
    auto msSince = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    if (gatherFirstFrame_ && backend_->hasVideo() && engine_.config().threadedLoads) {
        RasterBatch batch;
        // While the batch is set, TextureFor offers it the pictures and DrawSprite skips those
        // without a texture. It must be unset before the second DrawFrame, or pictures could be
        // put off again, and before the local batch goes out of scope.
        assets_->SetRasterBatch(&batch);
        DrawFrame();
        assets_->SetRasterBatch(nullptr);
        lastGathered_ = static_cast<int>(batch.size());
        // hardware_concurrency may return 0, which becomes one thread; 16 hardware threads give 8,
        // the cap.
        batch.Run(std::min(kMaxRasterThreads, std::max(1u, std::thread::hardware_concurrency())));
        engine_.NoteFramePart("draw: pictures gathered and rasterised", msSince(drawStart));
    }
    // Cleared even when nothing was gathered, so a scene switch leads to at most one such pass, in
    // its first frame.
    gatherFirstFrame_ = false;
    DrawFrame();

    const auto flushStart = Clock::now();
    backend_->Flush();
    engine_.NoteFramePart("draw: flush", msSince(flushStart));
    // The pixels are read after the flush, so that queued draws are in them, and before EndFrame,
    // since a presented back buffer need not keep its contents.
    if (!screenshotPath_.empty()) SaveScreenshot();
    const auto presentStart = Clock::now();
    backend_->EndFrame(present_);
    // This time covers everything before presenting: the gathering pass, the rasterising, the
    // flush and any screenshot.
    lastDrawMs_ = std::chrono::duration<double, std::milli>(presentStart - drawStart).count();
    lastPresentMs_ = msSince(presentStart);
    engine_.NoteFramePart("present", lastPresentMs_);
    textRuns_->EndFrame(engine_.clock().frameCount());
    lastStats_ = backend_->stats();
}

void RenderModule::DrawFrame() {
    using Clock = std::chrono::steady_clock;
    const ScreenInfo& screen = engine_.screen();
    int w = std::max(screen.width, 1), h = std::max(screen.height, 1);
    Camera* cam = mainCamera();
    // Without a main camera the world is skipped, but canvases and the overlay are still drawn
    // over the fallback colour.
    backend_->BeginFrame(w, h, cam ? cam->backgroundColor() : fallbackClear_);
    RenderContext ctx(*backend_, engine_.clock().frameCount());
    ctx.SetAssets(assets_);
    ctx.SetTextRuns(textRuns_.get());
    ctx.SetTargetSize(w, h);
    ctx.SetTargetGeneration(targetGeneration_);
    FrameStats& stats = backend_->mutableStats();

    if (cam) {
        // World to target pixels: into the camera's turned frame, scale to pixels, flip y, centre.
        float o = cam->orthographicSize(), a = cam->aspect();
        // orthographicSize is half the view's height in world units. A 1280 by 720 target with
        // size 5 and aspect 16:9 gives 72 pixels per unit on both axes.
        float sx = w / (2.0f * o * a), sy = h / (2.0f * o);
        float r = cam->transform().rotation() * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
        Vec3 p = cam->transform().position();
        Affine2D m;
        m.a = sx * cs;
        m.c = sx * sn;
        m.b = sy * sn;
        m.d = -sy * cs;
        // The offset puts the camera's position at the target's centre. In the same example,
        // unrotated, a point one unit above the camera lands at y = 360 - 72 = 288.
        m.tx = w * 0.5f - (m.a * p.x + m.c * p.y);
        m.ty = h * 0.5f - (m.b * p.x + m.d * p.y);
        ctx.SetWorldToTarget(m, sy);
        assets_->SetPreferredScale(sy / kDefaultPixelsPerUnit);
        Bounds view = cam->viewBounds();
        Vec2 lo = view.min().xy(), hi = view.max().xy();
        ctx.SetView(lo, hi);

        if (sortDirty_) {
            // Creation indexes differ, so no two renderers tie and an unstable sort still gives
            // one fixed order.
            std::sort(renderers_.begin(), renderers_.end(), [](const Renderer* x, const Renderer* y) {
                if (x->sortingLayer() != y->sortingLayer()) return x->sortingLayer() < y->sortingLayer();
                if (x->sortingOrder() != y->sortingOrder()) return x->sortingOrder() < y->sortingOrder();
                return x->creationIndex() < y->creationIndex();
            });
            sortDirty_ = false;
        }
        const bool detail = engine_.detailedFrameTiming();
        for (Renderer* rd : renderers_) {
            if (rd->baked_) continue;
            if (!rd->alwaysDraw()) {
                Bounds b = rd->bounds();
                Vec3 bl = b.min(), bh = b.max();
                // Only boxes wholly outside the view are culled; one that just touches its edge is
                // drawn.
                if (bh.x < lo.x || bl.x > hi.x || bh.y < lo.y || bl.y > hi.y) {
                    ++stats.culled;
                    continue;
                }
            }
            if (detail) {
                const auto start = Clock::now();
                rd->Draw(ctx);
                engine_.NoteFramePart(
                    "draw " + engine_.TypeName(*rd),
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            } else {
                rd->Draw(ctx);
            }
            ++stats.renderersDrawn;
        }
    }
    for (Canvas* c : canvases()) {
        if (!c->isActiveAndEnabled()) continue;
        const auto start = Clock::now();
        c->DrawCanvas(ctx);
        if (engine_.detailedFrameTiming())
            engine_.NoteFramePart("draw canvas " + c->gameObject().name(),
                                  std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (!overlayText_.empty()) DrawOverlay(ctx);
}

void RenderModule::DrawOverlay(RenderContext& ctx) {
    constexpr float kMarginPx = 8, kPaddingPx = 6;
    // A target 1080 pixels high gives size 18; heights below 900 give 14.
    const int fontPx = std::max(14, ctx.targetHeight() / 60);
    TTF_Font* font = assets_->Font(Assets::kDefaultFont, fontPx, true);
    std::shared_ptr<TextRunTexture> run =
        font ? textRuns_->Get(*backend_, font, overlayText_, ctx.frame()) : nullptr;
    if (!run) return;
    const float w = static_cast<float>(run->widthPx()), h = static_cast<float>(run->heightPx());
    const DrawTag tag{DrawKind::Text, nullptr, this};
    // The box adds padding on both sides of the text: for a run 200 wide it spans x 8 to 220, with
    // the text from 14 to 214.
    const Vec2 box[4] = {{kMarginPx, kMarginPx},
                         {kMarginPx + w + 2 * kPaddingPx, kMarginPx},
                         {kMarginPx + w + 2 * kPaddingPx, kMarginPx + h + 2 * kPaddingPx},
                         {kMarginPx, kMarginPx + h + 2 * kPaddingPx}};
    ctx.DrawSolidQuad(box, {0, 0, 0, 0.6f}, tag);
    const float x0 = kMarginPx + kPaddingPx, y0 = kMarginPx + kPaddingPx;
    Vertex v[4] = {{x0, y0, 255, 255, 255, 255, 0, 0},
                   {x0 + w, y0, 255, 255, 255, 255, 1, 0},
                   {x0 + w, y0 + h, 255, 255, 255, 255, 1, 1},
                   {x0, y0 + h, 255, 255, 255, 255, 0, 1}};
    backend_->DrawQuad(run->texture(), v, tag);
}

void RenderModule::SaveScreenshot() {
    // The request is taken before anything can fail, so a failed screenshot is not tried again
    // every frame. The clear() matters because a moved-from string has no guaranteed content.
    std::string path = std::move(screenshotPath_);
    screenshotPath_.clear();
    screenshotSaved_ = false;
    SDL_Surface* s = backend_->ReadPixels();
    if (!s) {
        Debug::LogError("Could not take the screenshot " + path + ": this renderer has no pixels to read");
        return;
    }
    if (IMG_SavePNG(s, path.c_str()) != 0) {
        Debug::LogError("Could not save the screenshot " + path + ": " + IMG_GetError());
    } else {
        screenshotSaved_ = true;
        Debug::Log("Saved the screenshot " + path);
    }
    SDL_FreeSurface(s);
}

}  // namespace engine
