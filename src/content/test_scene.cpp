/*
 * Builds a fixed demo scene by creating objects straight into the scene it is given. The small
 * helpers fetch the asset module, make a sprite object and lay out a UI rectangle, and the builder
 * uses them to put down a camera, roads, a baked map, a drawn path with a car, confetti and a HUD.
 * Sorting layers set here decide what covers what: road, dashes, static map, path, then confetti
 * at 200. Inline sprites are registered before the text that names them is set.
 */
#include "content/test_scene.h"

#include <cmath>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/static_layer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace content {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// Reuses the engine's asset module when it has one and adds it otherwise, so the scene can be
// built on an engine that was set up without assets. Later calls find the module that the first
// one added.
engine::Assets& AssetsOf(engine::Scene& scene) {
    engine::Engine& e = scene.engine();
    if (auto* a = e.module<engine::Assets>()) return *a;
    return e.AddModule<engine::Assets>();
}

// The sprite goes through the asset module by its path without an extension. A null parent, as the
// car and the star have, puts the object at the top of the scene. The renderer is returned so that
// the caller can still set its sorting.
engine::SpriteRenderer& AddSprite(engine::Scene& scene, engine::SceneObject* parent, const char* name,
                                  const char* path, Vec3 position, float scale = 1, float rotation = 0) {
    engine::SceneObject& o = scene.CreateObject(name, parent);
    o.transform().SetPosition(position);
    o.transform().SetLocalScale({scale, scale, 1});
    o.transform().SetLocalRotation(rotation);
    return o.AddComponent<engine::SpriteRenderer>(AssetsOf(scene).LoadSprite(path));
}

// Anchors are fractions of the parent rectangle. Where both anchors agree on an axis, sizeDelta is
// the size there; where they span the parent, it is added to the span, so a negative value leaves
// a margin.
engine::RectTransform& AddRect(engine::SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                               Vec2 position, Vec2 sizeDelta) {
    auto& rt = o.AddComponent<engine::RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetAnchoredPosition(position);
    rt.SetSizeDelta(sizeDelta);
    return rt;
}

}  // namespace

void BuildRenderTestScene(engine::Scene& scene) {
    engine::Assets& assets = AssetsOf(scene);
    // The first argument is the name that a <sprite name=...> tag in a text uses; the level label
    // below refers to "coin".
    assets.RegisterInlineSprite("coin", "Sprites/UI/ic_coin");
    assets.RegisterInlineSprite("heart", "Sprites/UI/ic_heart");

    engine::SceneObject& camObject = scene.CreateObject("Main Camera");
    camObject.SetTag(engine::Camera::kMainCameraTag);
    camObject.transform().SetPosition({0, 0, -10});
    auto& cam = camObject.AddComponent<engine::Camera>();
    // Half the visible height: the view runs from y -8.5 to 8.5, so the vertical road, from -9 to
    // 9, leaves the screen at both ends. On a 9:16 screen the half width is about 4.8, inside the
    // horizontal road's 6.
    cam.SetOrthographicSize(8.5f);
    cam.SetBackgroundColor(Color::FromBytes(126, 200, 120));

    // Roads: a crossing of two wide strips with a dashed centre line.
    auto road = [&](const char* name, Vec3 a, Vec3 b) {
        engine::SceneObject& o = scene.CreateObject(name);
        auto& line = o.AddComponent<engine::LineRenderer>();
        line.SetPositions({a, b});
        line.SetWidth(1.8f);
        line.SetColors(Color::FromBytes(92, 96, 112), Color::FromBytes(92, 96, 112));
        line.SetRoundCaps(false);
        line.SetSortingLayer(-50);
        // Positions along the road as fractions of its length: a dash covers 0.045 and the next
        // starts 0.1 further on. On the 18 unit vertical road that is a dash of 0.81 units every
        // 1.8. Their layer, one above the road's, keeps them visible on it.
        for (float t = 0.05f; t < 0.95f; t += 0.1f) {
            engine::SceneObject& dash = scene.CreateObject("Dash", &o);
            auto& d = dash.AddComponent<engine::LineRenderer>();
            d.SetPositions({Vec3::Lerp(a, b, t), Vec3::Lerp(a, b, t + 0.045f)});
            d.SetWidth(0.12f);
            d.SetColors(Color::FromBytes(240, 240, 230), Color::FromBytes(240, 240, 230));
            d.SetSortingLayer(-49);
        }
    };
    road("Road Vertical", {0, -9, 0}, {0, 9, 0});
    road("Road Horizontal", {-6, 1, 0}, {6, 1, 0});

    // Houses and trees never move: baked into one texture.
    engine::SceneObject& ground = scene.CreateObject("Static Map");
    auto& layer = ground.AddComponent<engine::StaticLayer>();
    layer.SetSortingLayer(-40);
    AddSprite(scene, &ground, "House A", "Sprites/Map/house_1", {-2.6f, 4.2f, 0}, 1.4f);
    AddSprite(scene, &ground, "House B", "Sprites/Map/house_2", {2.6f, -3.0f, 0}, 1.4f);
    AddSprite(scene, &ground, "House C", "Sprites/Map/house_3", {2.6f, 4.2f, 0}, 1.4f);
    AddSprite(scene, &ground, "Tree A", "Sprites/Map/tree_1", {-2.3f, -2.2f, 0}, 1.2f);
    AddSprite(scene, &ground, "Tree B", "Sprites/Map/tree_2", {-3.4f, -4.6f, 0}, 1.0f);
    AddSprite(scene, &ground, "Tree C", "Sprites/Map/tree_1", {3.6f, 6.6f, 0}, 0.9f);
    // Comes after the sprites have been added under "Static Map", since it bakes the children that
    // exist at this point.
    layer.BakeChildren();

    // The drawn path: from the car round the corner to the right.
    engine::SceneObject& pathObject = scene.CreateObject("Line_0");
    auto& path = pathObject.AddComponent<engine::LineRenderer>();
    std::vector<Vec3> points;
    for (int i = 0; i < 20; ++i) {
        // Runs from 0 to exactly 1 over the 20 points, hence the division by 19. The first point
        // has angle pi and lands at (-0.4, -5), where the car stands; the last has pi/2 and lands
        // at (3.2, 1), on the centre line of the horizontal road.
        float t = i / 19.0f;
        float angle = engine::kPi * (1.0f - t * 0.5f);  // a quarter circle from the left to the top
        points.push_back({3.2f + 3.6f * std::cos(angle), -5.0f + 6.0f * std::sin(angle) * 1.0f, 0});
    }
    path.SetPositions(points);
    path.SetWidth(0.3f);
    path.SetColors(Color::FromBytes(0, 160, 74), Color::FromBytes(0, 160, 74));
    path.SetSortingLayer(-10);

    auto& car = AddSprite(scene, nullptr, "Car_0", "Sprites/Cars/car_red_vertical", {-0.4f, -5.0f, 0});
    // Set so that the car is drawn over other sprites of its own layer.
    car.SetSortingOrder(10);
    AddSprite(scene, nullptr, "Star", "Sprites/Pickups/star", {1.8f, 0.2f, 0}, 0.8f);

    engine::SceneObject& confettiObject = scene.CreateObject("Confetti");
    confettiObject.transform().SetPosition({0, 3, 0});
    auto& confetti = confettiObject.AddComponent<engine::ParticleEmitter>();
    engine::ParticleSettings fx;
    fx.burstCount = 60;
    fx.minSpeed = 3;
    fx.maxSpeed = 7;
    fx.gravity = 6;
    fx.drag = 0.6f;
    fx.minLifetime = 1.5f;
    fx.maxLifetime = 2.5f;
    fx.startSize = 0.22f;
    fx.endSize = 0.18f;
    fx.aspect = 0.55f;
    fx.minAngularSpeed = -360;
    fx.maxAngularSpeed = 360;
    fx.palette = {Color::FromBytes(255, 201, 40), Color::FromBytes(240, 72, 62),
                  Color::FromBytes(31, 118, 187), Color::FromBytes(211, 88, 255),
                  Color::FromBytes(0, 160, 74)};
    fx.endColor = {1, 1, 1, 0.2f};
    fx.playOnEnable = true;
    // The settings are handed over once the struct is complete, with playOnEnable set, so that the
    // burst needs no separate start call.
    confetti.SetSettings(fx);
    confetti.SetSortingLayer(200);

    // The HUD: a panel across the top with the level and the coins, a button at the bottom.
    engine::SceneObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<engine::Canvas>();
    auto& scaler = canvasObject.AddComponent<engine::CanvasScaler>();
    // The HUD numbers below are in units of a 1080 x 1920 portrait screen; the match of 0.5 weighs
    // width and height equally when the real screen has another shape.
    scaler.SetReferenceResolution({1080, 1920});
    scaler.SetMatchWidthOrHeight(0.5f);
    canvasObject.AddComponent<engine::RectTransform>();

    engine::SceneObject& panel = scene.CreateObject("Top Panel", &canvasObject);
    // Spans the canvas width less 48, so 24 units stay free on the left and right; the pivot on
    // the top edge and y -24 leave the same gap above. The height is a fixed 180.
    AddRect(panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-48, 180});
    auto& panelImage = panel.AddComponent<engine::Image>();
    panelImage.SetSprite(assets.LoadSprite("Sprites/UI/panel"));
    panelImage.SetSliced({24, 24, 24, 24}, 1.5f);

    engine::SceneObject& label = scene.CreateObject("Level Text", &panel);
    // Fills the panel but for 40 units at the left and right, so the text follows the panel when
    // the screen shape changes it.
    AddRect(label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-80, 0});
    auto& text = label.AddComponent<engine::Text>();
    text.SetText("Level 1  25 <sprite name=coin>");
    text.SetFontSize(72);
    text.SetBold(true);
    text.SetColor(Color::FromBytes(60, 50, 80));

    engine::SceneObject& button = scene.CreateObject("Play Button", &canvasObject);
    // Both anchors sit at the middle of the bottom edge, so the button keeps its 520 x 170 size
    // and stands 120 units above that edge.
    AddRect(button, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 120}, {520, 170});
    auto& buttonImage = button.AddComponent<engine::Image>();
    buttonImage.SetSprite(assets.LoadSprite("Sprites/UI/button_green"));
    buttonImage.SetSliced({30, 30, 30, 30}, 1.5f);
    button.AddComponent<engine::Button>();
    engine::SceneObject& caption = scene.CreateObject("Caption", &button);
    // Stretched over the whole button and raised by 6 units.
    AddRect(caption, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 6}, {0, 0});
    auto& captionText = caption.AddComponent<engine::Text>();
    captionText.SetText("Play");
    captionText.SetFontSize(80);
    captionText.SetBold(true);
    captionText.SetOutline(Color::FromBytes(0, 90, 40), 5);
}

}  // namespace content
