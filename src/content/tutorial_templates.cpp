#include "content/tutorial_templates.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/cursor_animator.h"
#include "ui/screen_tag.h"
#include "ui/tutorial_manager.h"

namespace content {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr int kBackdropSortingOrder = 140;  // under the drawn lines (150) and the cars (200)
constexpr int kCursorSortingOrder = 400;    // over everything on the map
constexpr int kHintCanvasOrder = 5;         // over the HUD strips, under the popups' light
constexpr float kDimAlpha = 0.55f;
constexpr float kHoleRadius = 1.45f;  // map units around a car or a destination
// The spotlight sprite's clear circle spans 208 of its 256 pixels.
constexpr float kSpotlightSidePerRadius = 256.f / 104.f;
// Far enough beyond the map that the dim covers any screen around it.
constexpr float kDimReach = 40.f;
constexpr Color kInk = Color::FromBytes(45, 42, 62);

// One overlay as authored: the car-to-destination paths of its steps (each step's holes are its path's
// ends) and its first hint.
struct OverlayPlan {
    std::vector<std::vector<Vec3>> steps;
    const char* hint;
};

engine::Sprite LoadSprite(engine::Engine& engine, const char* path) {
    auto* assets = engine.module<engine::Assets>();
    return assets ? assets->LoadSprite(path) : engine::Sprite{};
}

engine::SpriteRenderer& Piece(SceneObject& parent, const std::string& name, const engine::Sprite& sprite,
                              Vec2 centre, Vec2 size, int order, Color color) {
    SceneObject& o = parent.AddChild(name);
    o.transform().SetLocalPosition({centre.x, centre.y, 0});
    auto& r = o.AddComponent<engine::SpriteRenderer>(sprite);
    r.SetSize(size);
    r.SetSortingOrder(order);
    r.SetColor(color);
    return r;
}

struct Square {
    float minX, minY, maxX, maxY;
    bool Overlaps(const Square& o) const {
        return minX < o.maxX && o.minX < maxX && minY < o.maxY && o.minY < maxY;
    }
};

// A dim over everything but round holes: one spotlight sprite per hole and plain dim rectangles on the
// cells of the grid that the holes' squares cut, outside every square. Squares that overlap merge.
SceneObject& BuildBackdrop(engine::Engine& engine, SceneObject& parent, const std::string& name,
                           const std::vector<Vec3>& holes) {
    SceneObject& backdrop = parent.AddChild(name);
    const float half = kHoleRadius * kSpotlightSidePerRadius / 2;
    std::vector<Square> squares;
    for (const Vec3& h : holes) {
        Square s{h.x - half, h.y - half, h.x + half, h.y + half};
        for (auto it = squares.begin(); it != squares.end();) {
            if (!s.Overlaps(*it)) {
                ++it;
                continue;
            }
            // One square around both, kept square so the hole stays round.
            const float minX = std::min(s.minX, it->minX), maxX = std::max(s.maxX, it->maxX);
            const float minY = std::min(s.minY, it->minY), maxY = std::max(s.maxY, it->maxY);
            const float side = std::max(maxX - minX, maxY - minY);
            const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
            s = {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
            squares.erase(it);
            it = squares.begin();  // the grown square may now reach one passed over
        }
        squares.push_back(s);
    }
    const Color dim{0, 0, 0, kDimAlpha};
    const engine::Sprite spot = LoadSprite(engine, "Sprites/UI/spotlight");
    const engine::Sprite plain = LoadSprite(engine, "Sprites/UI/dim");
    std::vector<float> xs{-kDimReach, kDimReach}, ys{-kDimReach, kDimReach};
    for (size_t i = 0; i < squares.size(); ++i) {
        const Square& s = squares[i];
        Piece(backdrop, fmt::format("Spot_{}", i), spot, {(s.minX + s.maxX) / 2, (s.minY + s.maxY) / 2},
              {s.maxX - s.minX, s.maxY - s.minY}, kBackdropSortingOrder, dim);
        xs.insert(xs.end(), {s.minX, s.maxX});
        ys.insert(ys.end(), {s.minY, s.maxY});
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    int cells = 0;
    for (size_t yi = 0; yi + 1 < ys.size(); ++yi) {
        // Runs of free cells along the row become one rectangle each.
        int runStart = -1;
        for (size_t xi = 0; xi + 1 < xs.size(); ++xi) {
            const float cx = (xs[xi] + xs[xi + 1]) / 2, cy = (ys[yi] + ys[yi + 1]) / 2;
            const bool free = std::none_of(squares.begin(), squares.end(), [&](const Square& s) {
                return cx > s.minX && cx < s.maxX && cy > s.minY && cy < s.maxY;
            });
            if (free && runStart < 0) runStart = static_cast<int>(xi);
            if (runStart < 0 || (free && xi + 2 < xs.size())) continue;
            const size_t end = free ? xi + 1 : xi;
            const float left = xs[runStart], right = xs[end], bottom = ys[yi], top = ys[yi + 1];
            if (right > left && top > bottom)
                Piece(backdrop, fmt::format("Dim_{}", cells++), plain,
                      {(left + right) / 2, (bottom + top) / 2}, {right - left, top - bottom},
                      kBackdropSortingOrder, dim);
            runStart = -1;
        }
    }
    return backdrop;
}

CursorAnimator& BuildCursor(engine::Engine& engine, SceneObject& parent, const OverlayPlan& plan) {
    SceneObject& cursor = parent.AddChild("Cursor");
    auto& animator = cursor.AddComponent<CursorAnimator>();
    // The fingertip sits at (34, 8) of the 96 x 120 picture: the hand hangs below and right of the point.
    const Vec2 size{1.1f, 1.1f * 120.f / 96.f};
    SceneObject& hand = cursor.AddChild("Hand");
    hand.transform().SetLocalPosition({size.x * (48.f - 34.f) / 96.f, -size.y * (60.f - 8.f) / 120.f, 0});
    auto& sprite = hand.AddComponent<engine::SpriteRenderer>(LoadSprite(engine, "Sprites/UI/hand_cursor"));
    sprite.SetSize(size);
    sprite.SetSortingOrder(kCursorSortingOrder);
    animator.hand = &sprite;
    for (size_t i = 0; i < plan.steps.size(); ++i)
        animator.motions.push_back({i == 0 ? "" : TutorialLv5::kSecondCarParameter, true, plan.steps[i]});
    return animator;
}

engine::Text& BuildHint(engine::Engine& engine, SceneObject& root, const char* text) {
    SceneObject& canvasObject = root.AddChild("HintCanvas");
    canvasObject.AddComponent<engine::RectTransform>();
    auto& scaler = canvasObject.AddComponent<engine::CanvasScaler>();
    scaler.SetReferenceResolution({1080, 1920});
    scaler.SetMatchWidthOrHeight(0.5f);
    canvasObject.AddComponent<engine::Canvas>().SetSortingOrder(kHintCanvasOrder);

    SceneObject& pill = canvasObject.AddChild("Hint");
    auto& rect = pill.AddComponent<engine::RectTransform>();
    rect.SetAnchors({0.5f, 1}, {0.5f, 1});
    rect.SetPivot({0.5f, 1});
    rect.SetAnchoredPosition({0, -210});
    rect.SetSizeDelta({920, 130});
    auto& face = pill.AddComponent<engine::Image>();
    face.SetSprite(LoadSprite(engine, "Sprites/UI/panel"));
    face.SetSliced({40, 40, 40, 40}, 1.2f);
    face.SetRaycastTarget(false);

    SceneObject& label = pill.AddChild("Text");
    auto& labelRect = label.AddComponent<engine::RectTransform>();
    labelRect.SetAnchors({0, 0}, {1, 1});
    labelRect.SetSizeDelta({-60, -30});
    labelRect.SetAnchoredPosition({0, 4});
    auto& hint = label.AddComponent<engine::Text>();
    hint.SetText(text);
    hint.SetFontSize(58);
    hint.SetBold(true);
    hint.SetColor(kInk);
    hint.SetShrinkToFit(true);
    hint.SetRaycastTarget(false);
    return hint;
}

void BuildOverlay(engine::Engine& engine, SceneObject& root, const OverlayPlan& plan) {
    root.AddComponent<ScreenTag>().screen = "tutorial";
    SceneObject& frame = root.AddChild("MapFrame");
    frame.AddComponent<FollowMapFrame>();
    std::vector<engine::Handle<SceneObject>> backdrops;
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        const std::vector<Vec3>& path = plan.steps[i];
        SceneObject& b =
            BuildBackdrop(engine, frame, fmt::format("Backdrop_{}", i), {path.front(), path.back()});
        b.SetActive(i == 0);
        backdrops.push_back(&b);
    }
    CursorAnimator& cursor = BuildCursor(engine, frame, plan);
    engine::Text& hint = BuildHint(engine, root, plan.hint);
    if (plan.steps.size() < 2) return;
    auto& steps = root.AddComponent<TutorialLv5>();
    steps.Backdrops = backdrops;
    steps.cursorAnimator = &cursor;
    steps.tutorialTxt = &hint;
}

// The paths follow the shipped levels' roads: level 1 up the left road and right along the top one;
// level 5 straight up each car's own road.
const OverlayPlan kLevel1{{{{-2.5f, -6.5f, 0}, {-2.5f, 6.f, 0}, {3.5f, 6.f, 0}}},
                          "Draw a line from the car to the green ring"};
const OverlayPlan kLevel5{{{{-3.f, -6.5f, 0}, {-3.f, 5.5f, 0}}, {{{3.f, -6.5f, 0}, {3.f, 5.5f, 0}}}},
                          "Draw a line for Green Vehicle"};

}  // namespace

void RegisterTutorialTemplates(engine::Engine& engine) {
    engine.templates().Register(kTutorialLevel1Template,
                                [&engine](SceneObject& root) { BuildOverlay(engine, root, kLevel1); });
    engine.templates().Register(kTutorialLevel5Template,
                                [&engine](SceneObject& root) { BuildOverlay(engine, root, kLevel5); });
}

void BuildTutorialManager(engine::Scene& scene) {
    SceneObject& object = scene.CreateObject("TutorialManager");
    auto& manager = object.AddComponent<TutorialManager>();
    manager.tutorial = &object.AddChild("Tutorial");
    const engine::TemplateRegistry& templates = scene.engine().templates();
    manager.tutorialTemplates = {{1, templates.Find(kTutorialLevel1Template)},
                                 {5, templates.Find(kTutorialLevel5Template)}};
}

}  // namespace content
