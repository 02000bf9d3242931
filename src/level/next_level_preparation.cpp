#include "level/next_level_preparation.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "level/level_data.h"
#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/core/jobs.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/render_context.h"
#include "platform/render/render_module.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "platform/ui/text.h"
#include "progress/util/saved_entries.h"
#include "ui/hud.h"
#include "ui/level_title_banner.h"
#include "ui/tutorial_manager.h"

namespace {

// Frames the result popup takes to open, before which nothing is readied.
constexpr long long kPopupOpeningFrames = 30;

// The out-of-sight copy and where the next scene's camera will look at it from.
struct Preview {
    engine::Handle<engine::SceneObject> holder;
    engine::Handle<engine::StaticLayer> ground;
    engine::Affine2D worldToTarget;
    float pixelsPerUnit = 1;
    int widthPx = 1, heightPx = 1;
    // Rasterises the images that need new pixels on a worker thread; the main thread only uploads them.
    engine::BackgroundJob decode;
};

// The scale each image is drawn at, on each axis: the largest of its sprites'.
using ImageNeeds = std::map<const engine::SpriteImage*, std::pair<engine::Sprite, engine::Vec2>>;

void Need(ImageNeeds& needs, const engine::Sprite& sprite, float drawnW, float drawnH) {
    if (!sprite.valid() || sprite.rect.w <= 0 || sprite.rect.h <= 0) return;
    const engine::Vec2 needed{drawnW / sprite.rect.w, drawnH / sprite.rect.h};
    auto [it, added] = needs.try_emplace(sprite.image.get(), sprite, needed);
    if (!added)
        it->second.second = {std::max(it->second.second.x, needed.x),
                             std::max(it->second.second.y, needed.y)};
}

// The scale drawing the image at `needed` would rasterise it at, as SpriteImage::TextureFor decides; 0 when
// its texture serves. A texture that grows gets headroom there; one made fresh is rasterised as drawn.
engine::Vec2 RasterFor(const engine::SpriteImage& image, engine::Vec2 needed) {
    constexpr float kGrowHeadroom = 1.25f;
    const engine::Vec2 have = image.textureScaleXY();
    if (have.x <= 0 || have.y <= 0) return needed;
    if (image.kind() == engine::SpriteImage::Kind::Bitmap ||
        (needed.x <= have.x * 1.01f && needed.y <= have.y * 1.01f))
        return {0, 0};
    return {std::max(needed.x * kGrowHeadroom, have.x), std::max(needed.y * kGrowHeadroom, have.y)};
}

// A context that maps the world as the next scene's first frame will: the camera at `centre`, unturned.
engine::RenderContext ContextFor(engine::RenderModule& render, const Preview& p) {
    engine::RenderContext ctx(render.backend(), render.engine().clock().frameCount());
    ctx.SetAssets(&render.assets());
    ctx.SetTargetSize(p.widthPx, p.heightPx);
    ctx.SetWorldToTarget(p.worldToTarget, p.pixelsPerUnit);
    return ctx;
}

// The level index the next scene's loader will pick, as MapManager::Awake picks it.
int32_t NextLevelIndex(const MapManager& map) {
    const int32_t levels = map.mapInfoSO ? static_cast<int32_t>(map.mapInfoSO->maps.size()) : 0;
    const int32_t fallback = map.mapPlay >= 0 && (levels == 0 || map.mapPlay < levels) ? map.mapPlay : 0;
    return Util::SavedEntries::CurrentMapIndex(fallback, levels);
}

// Builds the copy and queues the uploads, the bake and the copy's removal behind it.
void BuildPreview(MapManager& map, const std::shared_ptr<engine::AsyncOperation>& load) {
    engine::Engine& engine = map.engine();
    auto* render = engine.module<engine::RenderModule>();
    engine::Camera* camera = map.mainCamera.get();
    if (!render || !camera || !map.mapInfoSO) return;
    const int32_t index = NextLevelIndex(map);
    if (index < 0 || index >= static_cast<int32_t>(map.mapInfoSO->maps.size())) return;
    const engine::TemplateRef& level = map.mapInfoSO->maps[index].mapObject;
    float bottom = 0, top = 0;
    if (!level || !map.StripHeights(bottom, top)) return;

    auto preview = std::make_shared<Preview>();
    engine::SceneObject& holder = map.scene().CreateObject("NextLevelPreview");
    holder.SetActive(false);
    preview->holder = &holder;
    engine::SceneObject* root = map.scene().Instantiate(level, &holder);
    std::optional<engine::Vec2> centre =
        root ? MapManager::FitLevelRoot(*root, *camera, bottom, top) : std::nullopt;
    if (!centre) {
        engine.DestroyImmediate(holder);
        return;
    }
    // The world-to-screen mapping of the render module for an unturned camera at the fitted centre.
    const engine::ScreenInfo& screen = engine.screen();
    preview->widthPx = std::max(screen.width, 1);
    preview->heightPx = std::max(screen.height, 1);
    const float o = camera->orthographicSize(), a = camera->aspect();
    const float sx = preview->widthPx / (2.0f * o * a), sy = preview->heightPx / (2.0f * o);
    engine::Affine2D& m = preview->worldToTarget;
    m.a = sx;
    m.d = -sy;
    m.tx = preview->widthPx * 0.5f - m.a * centre->x;
    m.ty = preview->heightPx * 0.5f - m.d * centre->y;
    preview->pixelsPerUnit = sy;
    preview->ground = root->GetComponentInChildren<engine::StaticLayer>(true);
    // The teaching overlay the level opens with, on the level's own frame as the overlay follows it, so
    // that its pictures are readied with the level's and its hint's text is made ahead.
    const TutorialManager* tutorial = engine.FindObjectOfType<TutorialManager>();
    const bool teaching = tutorial && tutorial->Teaches(index);
    if (teaching) map.scene().Instantiate(tutorial->GetTutorial(index + 1), root);

    // Each image once, at the largest scale any of its sprites is drawn at: the sprites drawn one by one,
    // and the ground's tiles at the scale of its bake.
    engine::RenderContext ctx = ContextFor(*render, *preview);
    ImageNeeds needs;
    for (engine::SpriteRenderer* r : root->GetComponentsInChildren<engine::SpriteRenderer>(true)) {
        if (!r->enabled()) continue;
        engine::Vec2 c[4];
        r->WorldCorners(c);
        for (engine::Vec2& p : c) p = ctx.ToTarget(p);
        Need(needs, r->sprite(), engine::Vec2::Distance(c[0], c[1]), engine::Vec2::Distance(c[0], c[3]));
    }
    if (engine::StaticLayer* ground = preview->ground.get(); ground && ground->tileCount() > 0) {
        int w = 0, h = 0;
        ground->BakeSize(ctx, w, h);
        const engine::Vec2 box = ground->localMax() - ground->localMin();
        const float sx = w / std::max(box.x, 1e-6f), sy = h / std::max(box.y, 1e-6f);
        for (const engine::StaticLayer::Tile& t : ground->tiles()) {
            auto drawn = [&](engine::Vec2 a, engine::Vec2 b) {
                return engine::Vec2::Distance({a.x * sx, a.y * sy}, {b.x * sx, b.y * sy});
            };
            float dw = drawn(t.corners[0], t.corners[1]), dh = drawn(t.corners[0], t.corners[3]);
            if (t.transpose) std::swap(dw, dh);
            Need(needs, t.sprite, dw, dh);
        }
    }
    std::vector<std::pair<std::shared_ptr<engine::SpriteImage>, engine::Vec2>> decodes;
    std::vector<std::pair<engine::Sprite, engine::Vec2>> uploads;
    for (auto& [image, entry] : needs)
        if (engine::Vec2 raster = RasterFor(*image, entry.second); raster.x > 0) {
            decodes.emplace_back(entry.first.image, raster);
            uploads.push_back(entry);
        }
    preview->decode.Start(engine, [decodes] {
        for (const auto& [image, scale] : decodes) image->Decode(scale);
    });

    engine::Handle<MapManager> owner(&map);
    load->AddResumableStep(
        [preview](bool mustFinish) {
            if (preview->decode.done()) return true;
            if (!mustFinish) return false;
            preview->decode.Wait();
            return true;
        },
        "pictures rasterised");
    for (auto& [sprite, needed] : uploads)
        load->AddMainThreadStep(
            [owner, preview, sprite = sprite, needed = needed] {
                MapManager* m = owner.get();
                auto* render = m ? m->engine().module<engine::RenderModule>() : nullptr;
                if (render) ContextFor(*render, *preview).TextureFor(sprite, needed);
            },
            "texture uploaded");
    // The labels the level's first frame lays out anew: the HUD's level number and the title card of
    // this scene stand where the next scene's will, and the copy's own labels (the overlay's hint) are
    // laid out where they will show. Their textures are held until the switch.
    std::vector<std::pair<engine::Handle<engine::Text>, std::string>> labels;
    if (const GamePlayUI* hud = engine.FindObjectOfType<GamePlayUI>(); hud && hud->gameLevelText)
        labels.emplace_back(hud->gameLevelText, fmt::format("Level {}", index + 1));
    const LevelInfo* info = root->GetComponent<LevelInfo>();
    if (const LevelTitleBanner* banner = engine.FindObjectOfType<LevelTitleBanner>();
        banner && banner->titleText && info && !info->title.empty() && !teaching)
        labels.emplace_back(banner->titleText, info->title);
    for (engine::Text* t : root->GetComponentsInChildren<engine::Text>(true))
        if (!t->text().empty()) labels.emplace_back(t, t->text());
    std::weak_ptr<engine::AsyncOperation> weakLoad = load;
    for (auto& [label, text] : labels)
        load->AddMainThreadStep(
            [owner, weakLoad, label = label, text = text] {
                MapManager* m = owner.get();
                auto* render = m ? m->engine().module<engine::RenderModule>() : nullptr;
                std::shared_ptr<engine::AsyncOperation> l = weakLoad.lock();
                engine::Text* t = label.get();
                if (!render || !l || !t) return;
                engine::RenderContext ctx(render->backend(), render->engine().clock().frameCount());
                ctx.SetAssets(&render->assets());
                ctx.SetTextRuns(&render->textRuns());
                l->KeepUntilSwitch(std::make_shared<std::vector<std::shared_ptr<engine::TextRunTexture>>>(
                    t->PrepareRuns(ctx, text)));
            },
            "label made");
    // The ground's texture is made a frame before it is drawn: each is a few milliseconds.
    load->AddMainThreadStep(
        [owner, preview] {
            MapManager* m = owner.get();
            auto* render = m ? m->engine().module<engine::RenderModule>() : nullptr;
            engine::StaticLayer* ground = preview->ground.get();
            if (!render || !ground) return;
            engine::RenderContext bakeCtx = ContextFor(*render, *preview);
            ground->PrepareBakeTarget(bakeCtx, render->preparedBakes());
        },
        "ground texture made");
    load->AddMainThreadStep(
        [owner, preview] {
            MapManager* m = owner.get();
            if (!m) return;  // the scene, and the copy in it, are gone
            auto* render = m->engine().module<engine::RenderModule>();
            engine::StaticLayer* ground = preview->ground.get();
            if (render && ground) {
                engine::RenderContext bakeCtx = ContextFor(*render, *preview);
                ground->PrepareBake(bakeCtx, render->preparedBakes());
            }
            if (engine::SceneObject* h = preview->holder.get()) m->engine().Destroy(*h);
        },
        "ground baked");
}

}  // namespace

void PrepareNextLevel(MapManager& map) {
    auto* render = map.engine().module<engine::RenderModule>();
    std::shared_ptr<engine::AsyncOperation> load = map.async;
    if (!render || !render->backend().hasVideo() || !load || load->isDone()) return;
    engine::Handle<MapManager> owner(&map);
    std::weak_ptr<engine::AsyncOperation> weakLoad = load;
    // The popup's opening frames are busy already (its pictures come in, it pops in): the level copy
    // waits until they are over. A tap before then finds the steps left over and runs them at once.
    const long long startFrame = map.engine().clock().frameCount() + kPopupOpeningFrames;
    load->AddResumableStep([owner, startFrame](bool mustFinish) {
        const MapManager* m = owner.get();
        return mustFinish || !m || m->engine().clock().frameCount() >= startFrame;
    });
    load->AddMainThreadStep(
        [owner, weakLoad] {
            MapManager* m = owner.get();
            std::shared_ptr<engine::AsyncOperation> l = weakLoad.lock();
            if (m && l) BuildPreview(*m, l);
        },
        "level copy built");
}
