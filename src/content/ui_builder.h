#pragma once
// Helpers for building the game's UI in code: rectangles placed on a parent, root canvases scaled like
// the HUD, pictures and labels from the UI sheet (assets/sprites/UI), pill buttons and nine-sliced cards.
// Canvas units are those of the HUD (1080 x 1920 reference).
#include <string>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// The UI palette: ink for text and outlines, the light fill of counters, the rims of captions on the
// green, orange and blue buttons and on the title ribbon.
constexpr Color kInk = Color::FromBytes(45, 42, 62);
constexpr Color kPill = Color::FromBytes(232, 236, 245);
constexpr Color kGreenRim = Color::FromBytes(38, 110, 40);
constexpr Color kOrangeRim = Color::FromBytes(168, 84, 10);
constexpr Color kBlueRim = Color::FromBytes(28, 86, 150);
constexpr Color kRibbonRim = Color::FromBytes(142, 33, 27);

struct Place {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position;
    Vec2 size{100, 100};
};

// A rectangle of the given size centred on a point of the parent's centre.
inline Place At(Vec2 position, Vec2 size) {
    return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size};
}
// A rectangle filling the parent.
inline Place Fill() {
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
}
// A rectangle centred on a point of the parent given by an anchor (left edge middle, ...).
inline Place Anchored(Vec2 anchor, Vec2 position, Vec2 size) {
    return {anchor, anchor, {0.5f, 0.5f}, position, size};
}

class Builder {
  public:
    // Registers the inline sprites the game's labels use ("<sprite name=coin>", "<sprite name=heart>").
    explicit Builder(engine::Scene& scene) : scene_(scene), engine_(scene.engine()) {
        if (auto* assets = engine_.module<engine::Assets>()) {
            assets_ = assets;
            assets->RegisterInlineSprite("coin", "Sprites/UI/ic_coin");
            assets->RegisterInlineSprite("heart", "Sprites/UI/ic_heart");
        }
    }

    engine::Scene& scene() { return scene_; }

    // A sprite of the UI sheet by name; "../Folder/name" reaches the game's other sprites.
    engine::Sprite Sprite(const char* name) {
        if (!assets_) return {};
        const std::string n = name;
        return assets_->LoadSprite(n.rfind("../", 0) == 0 ? "Sprites/" + n.substr(3) : "Sprites/UI/" + n);
    }

    SceneObject& Node(SceneObject* parent, const std::string& name, const Place& p) {
        SceneObject& o = scene_.CreateObject(name, parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.SetAnchors(p.anchorMin, p.anchorMax);
        rt.SetPivot(p.pivot);
        rt.SetAnchoredPosition(p.position);
        rt.SetSizeDelta(p.size);
        return o;
    }

    // A root canvas scaled like the HUD.
    SceneObject& CanvasRoot(const std::string& name, int sortingOrder, Vec2 reference, float match) {
        SceneObject& o = scene_.CreateObject(name);
        o.AddComponent<engine::RectTransform>();
        auto& scaler = o.AddComponent<engine::CanvasScaler>();
        scaler.SetReferenceResolution(reference);
        scaler.SetMatchWidthOrHeight(match);
        o.AddComponent<engine::Canvas>().SetSortingOrder(sortingOrder);
        return o;
    }

    engine::Image& Picture(SceneObject& parent, const std::string& name, const char* sprite, const Place& p,
                           Color color = Color::White()) {
        SceneObject& o = Node(&parent, name, p);
        auto& image = o.AddComponent<engine::Image>();
        if (sprite) image.SetSprite(Sprite(sprite));
        image.SetColor(color);
        image.SetRaycastTarget(false);
        return image;
    }

    engine::Text& Label(SceneObject& parent, const std::string& name, const std::string& text, const Place& p,
                        float fontSize, Color color, Color rim = Color::Clear(), float rimWidth = 0) {
        SceneObject& o = Node(&parent, name, p);
        auto& label = o.AddComponent<engine::Text>();
        label.SetText(text);
        label.SetFontSize(fontSize);
        label.SetBold(true);
        label.SetColor(color);
        label.SetShrinkToFit(true);
        if (rimWidth > 0) label.SetOutline(rim, rimWidth);
        return label;
    }

    // A pill button from the UI sheet at the sheet's proportions (256 x 96), given its width.
    engine::Button& PillButton(SceneObject& parent, const std::string& name, const char* sprite,
                               Vec2 position, float width) {
        SceneObject& o = Node(&parent, name, At(position, {width, width * 96.f / 256.f}));
        o.AddComponent<engine::Image>().SetSprite(Sprite(sprite));
        return o.AddComponent<engine::Button>();
    }

    // A card from the UI sheet's panel, its rounded corners kept: a node holding a plain fill and the
    // nine-sliced face over it. The fill closes the hairline gaps that the software renderer can leave
    // between slices. Content goes into the node, after the face.
    struct CardParts {
        SceneObject& root;
        engine::Image& face;
    };
    CardParts Card(SceneObject& parent, const std::string& name, const Place& p, float cornerScale,
                   Color color = Color::White(), bool takesTouches = true) {
        SceneObject& root = Node(&parent, name, p);
        const float inset = 20 * cornerScale;
        Picture(root, "Fill", nullptr, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset}},
                color);
        engine::Image& face = Picture(root, "Face", "panel", Fill(), color);
        face.SetSliced({40, 40, 40, 40}, cornerScale);
        face.SetRaycastTarget(takesTouches);
        return {root, face};
    }

    // A square button: a coloured card with a glyph of the UI sheet on it, glyphShare of its width.
    engine::Button& IconButton(SceneObject& parent, const std::string& name, const char* glyph,
                               const Place& p, Color back, float glyphShare = 0.66f) {
        SceneObject& o = Node(&parent, name, p);
        engine::Image& face = Card(o, "Back", Fill(), 1.0f, back).face;
        const float glyphSide = p.size.x * glyphShare;
        Picture(o, "Glyph", glyph, At({0, 4}, {glyphSide, glyphSide}));
        engine::Button& button = o.AddComponent<engine::Button>();
        button.SetTargetGraphic(&face);
        return button;
    }

    // A counter of a header strip: a pill with its icon inside the left end and the number on the rest.
    // The icon stands a little taller than the pill but never wider than its end, so that the pill's
    // rectangle is all the room the counter takes beside its neighbours.
    static constexpr float kCounterHeight = 96;
    static constexpr float kCounterIconSide = 104;
    struct CounterParts {
        SceneObject& pill;
        engine::Image& icon;
        engine::Text& count;
    };
    CounterParts Counter(SceneObject& strip, const std::string& name, const char* icon, Vec2 anchor,
                         Vec2 position, float width, const std::string& text) {
        SceneObject& pill =
            Card(strip, name, Anchored(anchor, position, {width, kCounterHeight}), 0.9f, kPill, false).root;
        // The icon is the first child of the number's parent: the count-up pulses it.
        SceneObject& content = Node(&pill, "Counter", Fill());
        engine::Image& picture =
            Picture(content, "Icon", icon,
                    {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {kCounterIconSide, kCounterIconSide}});
        constexpr float kGap = 4, kRightPad = 12;
        engine::Text& count = Label(content, "Count", text,
                                    {{0, 0},
                                     {1, 1},
                                     {0.5f, 0.5f},
                                     {(kCounterIconSide + kGap - kRightPad) / 2, 2},
                                     {-(kCounterIconSide + kGap + kRightPad), -10}},
                                    56, kInk);
        return {pill, picture, count};
    }

  private:
    engine::Scene& scene_;
    engine::Engine& engine_;
    engine::Assets* assets_ = nullptr;
};

}  // namespace content
