/*
 * Builds the player's cars: one builder per kind is registered with the engine, and running it
 * assembles the object tree under a given root. The vehicle child carries the driving, collision
 * and player components along with the parts that turn with it, while the pin and status badges
 * hang from the root so that they stay upright. Most offsets derive from the drawn size of the
 * vertical sprite. Once the parts exist, they are wired into PlayerInfo, CarStatusView and
 * PlayerContainer.
 */
#include "content/car_templates.h"

#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include "content/effect_templates.h"

#include "driving/follow_path.h"
#include "driving/interpolated_sprite.h"
#include "level/level_enums.h"
#include "level/level_markers.h"
#include "outcome/car_status_view.h"
#include "outcome/player_info.h"
#include "outcome/trigger_controller.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/text.h"

namespace content {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

// Without an asset loader (bare engines in tests) sprites stay empty.
engine::Sprite LoadSprite(engine::Engine& engine, const std::string& path) {
    auto* assets = engine.module<engine::Assets>();
    return assets ? assets->LoadSprite(path) : engine::Sprite{};
}

// A drawn size of the given length that keeps the sprite's proportions (or a square without a sprite).
Vec2 SizeForLength(const engine::Sprite& sprite, float length) {
    Vec2 px = sprite.pixelSize();
    // For length 0.9, a sprite of 64 by 128 pixels gives 0.45 by 0.9; a sprite of zero height
    // gives 0.9 by 0.9, which avoids a division by zero.
    return px.y > 0 ? Vec2{length * px.x / px.y, length} : Vec2{length, length};
}

void AddSprite(SceneObject& o, engine::Engine& engine, const std::string& path, float height, int order) {
    auto& renderer = o.AddComponent<engine::SpriteRenderer>(LoadSprite(engine, path));
    renderer.SetSize(SizeForLength(renderer.sprite(), height));
    renderer.SetSortingOrder(order);
}

void BuildCar(const CarKind& kind, engine::Engine& engine, SceneObject& root) {
    auto& container = root.AddComponent<PlayerContainer>();
    const std::string stem = "Sprites/Cars/" + kind.spriteStem;

    SceneObject& vehicle = root.AddChild(kind.vehicleName);
    vehicle.SetTag(std::string(TagName(Tag::Player)));
    auto& sprites = vehicle.AddComponent<SpritePlayer>();
    sprites.SetPlayerCarHomeUI(LoadSprite(engine, stem + "_garage"));
    sprites.SetPlayerCarVerticle(LoadSprite(engine, stem + "_vertical"));
    sprites.SetPlayerCarHorizontal(LoadSprite(engine, stem + "_horizontal"));
    // The vertical sprite must be set before this line, since the renderer starts with it and the
    // car's size is taken from it.
    auto& renderer = vehicle.AddComponent<engine::SpriteRenderer>(sprites.PlayerCarVerticle());
    const Vec2 size = SizeForLength(renderer.sprite(), kind.length);
    renderer.SetSize(size);
    renderer.SetSortingOrder(kCarSortingOrder);
    vehicle.AddComponent<engine::Rigidbody2D>();
    auto& collider = vehicle.AddComponent<engine::BoxCollider2D>();
    collider.SetIsTrigger(true);
    // Ten per cent smaller than the drawn car, so a slight overlap at the sprite's edge does not
    // trigger: a length of 0.9 gives 0.81.
    collider.SetSize(size * 0.9f);
    vehicle.AddComponent<Delivery>();
    auto& info = vehicle.AddComponent<PlayerInfo>();
    vehicle.AddComponent<FollowPath>();
    vehicle.AddComponent<TriggerController>();

    SceneObject& body = vehicle.AddChild("Body");
    body.AddComponent<engine::SpriteRenderer>().SetSortingOrder(kCarSortingOrder);
    body.AddComponent<InterpolatedSprite>();

    SceneObject& indicator = vehicle.AddChild("UIHealthPoint");
    // Half the length reaches the car's edge and 0.2 goes beyond it: for length 0.9, y is 0.65.
    indicator.transform().SetLocalPosition({0, size.y * 0.5f + 0.2f, 0});
    auto& labelCanvas = indicator.AddComponent<engine::Canvas>();  // follows the car above the map
    labelCanvas.SetRenderMode(engine::Canvas::RenderMode::WorldSpace);
    labelCanvas.SetWorldSize({120, 70});
    labelCanvas.SetSortingOrder(5);
    SceneObject& label = indicator.AddChild("HPLostText");
    auto& labelRect = label.AddComponent<engine::RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the label over the whole 120 by
    // 70 canvas.
    labelRect.SetAnchors({0, 0}, {1, 1});
    labelRect.SetSizeDelta({0, 0});
    auto& text = label.AddComponent<engine::Text>();
    text.SetColor(engine::Color::FromBytes(240, 72, 62));
    text.SetBold(true);
    text.SetFontSize(48);
    text.SetOutline(engine::Color::White(), 4);
    // Stays hidden until something activates it, as does Dizzy below; Smoke is not switched off
    // here.
    indicator.SetActive(false);

    SceneObject& smoke = vehicle.AddChild("Smoke");
    smoke.transform().SetLocalPosition({0, -size.y * 0.5f, 0});
    AddCarSmoke(smoke, engine);

    SceneObject& dizzy = vehicle.AddChild("Dizzy");
    dizzy.transform().SetLocalPosition({0, size.y * 0.5f, 0});
    AddCarDizzy(dizzy, engine);
    dizzy.SetActive(false);

    SceneObject& anchor0 = vehicle.AddChild("EmotionPoint_0");
    // Both points sit on the right edge, near either end of the car: for length 0.9, y is 0.405
    // and -0.405.
    anchor0.transform().SetLocalPosition({size.x * 0.5f, size.y * 0.45f, 0});
    SceneObject& anchor1 = vehicle.AddChild("EmotionPoint_1");
    anchor1.transform().SetLocalPosition({size.x * 0.5f, -size.y * 0.45f, 0});

    info.SetUIHealthPoint(&indicator);
    info.SetHPLostText(&text);
    info.SetAnimSmoke(&smoke);
    info.SetDizzyObject(&dizzy);
    info.SetEmotionPoints({&anchor0, &anchor1});
    engine::TemplateRegistry& templates = engine.templates();
    // Looked up whenever a car is built, not at registration, so the effect templates have to be
    // registered by the first build but may be registered after the cars.
    info.SetAnimCrash(templates.Find("AnimCrash"));
    info.SetAnimTouchWater(templates.Find("AnimTouchWater"));
    info.SetAnimDeathEmotion(templates.Find("AnimDeathEmotion"));
    info.SetAnimLoseEmotion(templates.Find("AnimLoseEmotion"));

    SceneObject& pin = root.AddChild("Pin");
    pin.transform().SetLocalPosition({0, size.y * 0.5f + 0.36f, 0});
    AddSprite(pin, engine, "Sprites/Points/pin", 0.7f, kEffectSortingOrder);

    // The category ring turns with the car (it is round); the badges stay upright above it.
    SceneObject& ring = vehicle.AddChild("CategoryRing");
    // Slightly larger than the car is long (1.035 for 0.9) and one sorting order lower, so it
    // shows around and beneath the car.
    AddSprite(ring, engine, "Sprites/Points/ring_a", size.y * 1.15f, kCarSortingOrder - 1);
    SceneObject& status = root.AddChild("Status");
    auto& view = status.AddComponent<CarStatusView>();
    SceneObject& badge = status.AddChild("PackageBadge");
    badge.transform().SetLocalPosition({size.x * 0.5f + 0.12f, size.y * 0.25f, 0});
    AddSprite(badge, engine, "Sprites/Points/package", 0.42f, kEffectSortingOrder);
    SceneObject& fetch = status.AddChild("FetchMarker");
    // Same spot and sorting order as the package badge, so the two overlap if both are visible.
    fetch.transform().SetLocalPosition({size.x * 0.5f + 0.12f, size.y * 0.25f, 0});
    AddSprite(fetch, engine, "Sprites/Points/fetch_a", 0.42f, kEffectSortingOrder);
    SceneObject& pips = status.AddChild("HitPoints");
    pips.transform().SetLocalPosition({0, size.y * 0.5f + 0.16f, 0});
    // The pips share one position and start hidden; view.pips keeps them in name order, so index 0
    // is Pip_0.
    for (int i = 0; i < CarStatusView::kMaxPips; ++i) {
        SceneObject& pip = pips.AddChild("Pip_" + std::to_string(i));
        AddSprite(pip, engine, "Sprites/Points/pip_on", 0.2f, kEffectSortingOrder);
        pip.SetActive(false);
        view.pips.push_back(pip.GetComponent<engine::SpriteRenderer>());
    }
    view.vehicle = &vehicle;
    view.pin = pin.GetComponent<engine::SpriteRenderer>();
    view.ring = ring.GetComponent<engine::SpriteRenderer>();
    view.packageBadge = &badge;
    view.fetchMarker = fetch.GetComponent<engine::SpriteRenderer>();

    container.SetPlayer(&vehicle);
    container.pin = &pin;
}

}  // namespace

const std::vector<CarKind>& CarKinds() {
    // Built once and never changed, so the references captured at registration stay valid.
    static const std::vector<CarKind> kinds = {
        {"car_red", "RedCar", "car_red", 0.9f},
        {"car_taxi", "Taxi", "car_taxi", 0.9f},
        {"car_van", "Van", "car_van", 1.0f},
    };
    return kinds;
}

void RegisterCarTemplates(engine::Engine& engine) {
    // The builders keep the engine by reference, because sprites and effect templates are fetched
    // from it when a car is built.
    for (const CarKind& kind : CarKinds())
        engine.templates().Register(kind.templateName,
                                    [&engine, &kind](SceneObject& root) { BuildCar(kind, engine, root); });
}

}  // namespace content
