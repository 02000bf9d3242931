/*
 * Builds the main menu in code: a world-space backdrop under an orthographic camera, with the menu
 * canvas and a hidden settings canvas over it. BuildMenuScene calls the helpers in an order that
 * matters, since later steps use what earlier ones made: the settings panel needs the sound
 * manager, and the play button needs the garage's PlayerManager. Components are wired by storing
 * pointers to the parts just built, while click listeners hold engine handles and test them at
 * each click.
 */
#include "content/menu_scene.h"

#include <fmt/format.h>

#include "audio/audio_manager.h"
#include "audio/sound_manager.h"
#include "content/level_scene.h"
#include "content/ui_builder.h"
#include "effects/background_move.h"
#include "level/map_manager.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "progress/player_manager.h"
#include "services/firebase_init.h"
#include "ui/hud.h"
#include "ui/screen_tag.h"
#include "ui/tap_to_play.h"

namespace content {

namespace {

constexpr Color kSky = Color::FromBytes(158, 216, 245);
constexpr Color kValueGreen = Color::FromBytes(46, 150, 60);
// Half the visible height: 2 x 9.6 = 19.2 units, and 19.2 x 9 / 16 = 10.8 across.
constexpr float kCameraSize = 9.6f;  // a 9:16 screen shows 10.8 x 19.2 world units

// World layers of the backdrop, back to front.
enum BackdropOrder {
    kSunOrder = -40,
    kCloudOrder = -35,
    kFarSkylineOrder = -30,
    kSkylineOrder = -20,
    // One below the street, whose lower edge at y = -2.6 overlaps the ground's top at y = -2.4, so
    // the street covers the seam.
    kGroundOrder = -11,
    kStreetOrder = -10,
    kBusOrder = -5
};

engine::SpriteRenderer& WorldSprite(Builder& b, SceneObject& parent, const std::string& name,
                                    const char* sprite, engine::Vec3 position, Vec2 size, int order) {
    SceneObject& o = b.scene().CreateObject(name, &parent);
    o.transform().SetPosition(position);
    auto& renderer = o.AddComponent<engine::SpriteRenderer>(b.Sprite(sprite));
    renderer.SetSize(size);
    renderer.SetSortingOrder(order);
    return renderer;
}

// A strip scrolled without end: two copies end to end, 16 world units wide each.
void Strip(Builder& b, SceneObject& backdrop, const std::string& name, const char* sprite, float y,
           float height, float speed, int order) {
    // Wider than the 10.8 units a 9:16 screen shows. Copy1 starts over x = -8 to 8 and Copy2 over
    // 8 to 24, so the view begins inside the first copy with the second already joined to it.
    constexpr float kWidth = 16;
    SceneObject& strip = b.scene().CreateObject(name, &backdrop);
    auto& move = strip.AddComponent<BackgroundMove>();
    move.speed = speed;
    move.spriteRenderer1 =
        &WorldSprite(b, strip, "Copy1", sprite, {0, y, 0}, {kWidth, height}, order).gameObject();
    move.spriteRenderer2 =
        &WorldSprite(b, strip, "Copy2", sprite, {kWidth, y, 0}, {kWidth, height}, order).gameObject();
}

void BuildBackdrop(Builder& b) {
    SceneObject& backdrop = b.scene().CreateObject("Backdrop");
    WorldSprite(b, backdrop, "Sun", "MainMenu/sun", {3.5f, 4.7f, 0}, {2.2f, 2.2f}, kSunOrder);

    // Clouds start just off the left edge, at their own heights and paces, and come back there.
    SceneObject& clouds = b.scene().CreateObject("Clouds", &backdrop);
    auto& drift = clouds.AddComponent<CustomAnimator>();
    struct CloudPlace {
        float x, y, scale, stepPerFrame;
    };
    // The scale multiplies a 2.4 x 1.2 cloud, so 0.75 gives 1.8 x 0.9. The first cloud's right
    // edge is at -6.6 + 1.2 = -5.4, exactly the left edge of a 9:16 view; the other two start
    // farther out.
    const CloudPlace places[] = {
        {-6.6f, 6.9f, 1.0f, 0.012f}, {-8.5f, 4.9f, 0.75f, 0.009f}, {-11.f, 7.6f, 0.6f, 0.016f}};
    for (size_t i = 0; i < std::size(places); ++i) {
        const CloudPlace& p = places[i];
        engine::SpriteRenderer& cloud =
            WorldSprite(b, clouds, fmt::format("Cloud_{}", i), "MainMenu/cloud", {p.x, p.y, 0},
                        {2.4f * p.scale, 1.2f * p.scale}, kCloudOrder);
        drift.backgrounds.push_back({&cloud.gameObject(), p.stepPerFrame, 7.f, 0});
    }

    // The skylines stand on the street's pavement (its top edge at y = -0.2), the garage in front of them.
    Strip(b, backdrop, "FarSkyline", "MainMenu/skyline_far", 2.2f, 4.2f, 0.25f, kFarSkylineOrder);
    // Its lower edge is 1.3 - 3.0 / 2 = -0.2, which matches the street's top at -1.4 + 2.4 / 2, so
    // a new height needs a new y as well. The nearer the strip, the higher its speed, which gives
    // the backdrop its depth.
    Strip(b, backdrop, "Skyline", "MainMenu/skyline", 1.3f, 3.0f, 0.6f, kSkylineOrder);
    Strip(b, backdrop, "Street", "MainMenu/road", -1.4f, 2.4f, 1.5f, kStreetOrder);
    WorldSprite(b, backdrop, "Ground", "MainMenu/ground", {0, -7.0f, 0}, {24, 9.2f}, kGroundOrder);

    // The bus drives the near lane left to right, every physics tick, and starts over off the left edge.
    engine::SpriteRenderer& bus =
        WorldSprite(b, backdrop, "Bus", "MainMenu/bus", {-9.f, -1.3f, 0}, {2.9f, 1.29f}, kBusOrder);
    // The animator sits on the bus itself, whose right edge starts at -9 + 1.45 = -7.55, outside a
    // 9:16 view.
    auto& busDrift = bus.gameObject().AddComponent<BackgroundAnimator>();
    busDrift.speed = 0.03f;
    busDrift.widthOverBorder = 9;
}

// The parts of one upgrade row that the garage still has to wire: the three labels go to
// RelatedParameter, the button to ActionUpgrade.
struct StatRow {
    engine::Text* current;
    engine::Text* next;
    engine::Text* price;
    engine::Button* upgrade;
};

// The current and next values start empty and the price starts as the text passed in. The title's
// pivot is its left middle, so its box runs from x = -325 to -325 + 220 = -105 whatever the
// caption's length.
StatRow BuildStatRow(Builder& b, SceneObject& card, const char* name, const char* icon, const char* title,
                     float y, const char* price) {
    SceneObject& row = b.Node(&card, name, At({0, y}, {900, 120}));
    b.Picture(row, "Icon", icon, At({-390, 0}, {96, 96}));
    engine::Text& caption =
        b.Label(row, "Title", title, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {-325, 2}, {220, 90}}, 54, kInk);
    caption.SetAlignment(engine::TextAnchor::MiddleLeft);
    StatRow out{};
    out.current = &b.Label(row, "Current", "", At({-20, 2}, {200, 90}), 58, kInk);
    b.Picture(row, "Arrow", "MainMenu/ic_arrow_right", At({95, 0}, {46, 46}));
    out.next = &b.Label(row, "Next", "", At({210, 2}, {200, 90}), 58, kValueGreen);
    engine::Button& upgrade = b.PillButton(row, "Upgrade", "button_orange", {375, 0}, 200);
    b.Picture(upgrade.gameObject(), "Up", "MainMenu/ic_upgrade", Anchored({0, 0.5f}, {38, 6}, {44, 44}));
    out.price = &b.Label(upgrade.gameObject(), "Price", price, At({22, 6}, {120, 60}), 44, Color::White(),
                         kOrangeRim, 4);
    out.upgrade = &upgrade;
    return out;
}

// PlayerManager and RelatedParameter sit on the garage root, ActionUpgrade on the stats card with
// a pointer back to the manager. The manager is handed out through garageOut in the last line,
// once its buttons and picture are wired.
void BuildGarage(Builder& b, SceneObject& canvas, const GameData& data, PlayerManager*& garageOut) {
    SceneObject& garage = b.Node(&canvas, "Garage", At({0, 0}, {1080, 1200}));
    garage.AddComponent<ScreenTag>().screen = "garage";
    auto& manager = garage.AddComponent<PlayerManager>();
    manager.SetPlayerSO(data.players);
    auto& labels = garage.AddComponent<RelatedParameter>();

    // The garage building stands on the street's pavement; the selected car waits in its bay.
    b.Picture(garage, "Frame", "MainMenu/garage_frame", At({0, 160}, {600, 400}));
    // Built without a sprite; the manager gets the image through playerShowUI. Keeping the aspect
    // lets pictures of other proportions sit in the same 390 x 260 box undistorted.
    engine::Image& car = b.Picture(garage, "Car", nullptr, At({0, 95}, {390, 260}));
    car.SetPreserveAspect(true);
    manager.playerShowUI = &car;
    const Color arrowBack = Color::FromBytes(62, 149, 232);
    manager.buttonLeft =
        &b.IconButton(garage, "ButtonLeft", "MainMenu/ic_arrow_left", At({-440, 100}, {130, 130}), arrowBack);
    manager.buttonRight = &b.IconButton(garage, "ButtonRight", "MainMenu/ic_arrow_right",
                                        At({440, 100}, {130, 130}), arrowBack);

    SceneObject& stats = b.Card(garage, "Stats", At({0, -455}, {980, 440}), 2.0f).root;
    auto& upgrades = stats.AddComponent<ActionUpgrade>();
    upgrades.playerManager = &manager;
    const StatRow speed = BuildStatRow(b, stats, "SpeedRow", "MainMenu/ic_speed", "Speed", 130, "100");
    const StatRow armor = BuildStatRow(b, stats, "ArmorRow", "ic_heart", "Armor", 0, "150");
    const StatRow earning =
        BuildStatRow(b, stats, "EarningRow", "MainMenu/ic_earning", "Earning", -130, "200");
    labels.currentSpeed = speed.current;
    labels.updateSpeed = speed.next;
    labels.coinUpdateSpeed = speed.price;
    labels.currentArmor = armor.current;
    labels.updateArmor = armor.next;
    labels.coinUpdateArmor = armor.price;
    labels.currentEarning = earning.current;
    labels.updateEarning = earning.next;
    labels.coinUpdateEarning = earning.price;
    upgrades.upgradeSpeed = speed.upgrade;
    upgrades.upgradeArmor = armor.upgrade;
    upgrades.upgradeEarn = earning.upgrade;
    garageOut = &manager;
}

// Order 30 puts this canvas over the menu's 0. The root is switched off before its children are
// added, and the gear's listener switches it on.
SceneObject& BuildSettings(Builder& b, SoundManager& sound) {
    SceneObject& root = b.CanvasRoot("Settings", 30, {1080, 1920}, 0.5f);
    root.SetActive(false);
    root.AddComponent<ScreenTag>().screen = "settings";
    engine::Image& dim = b.Picture(root, "Dim", "dim", Fill(), Color{0, 0, 0, 0.55f});
    dim.SetRaycastTarget(true);  // the menu below waits while the panel is open
    SceneObject& panel = b.Card(root, "Panel", At({0, 40}, {820, 860}), 2.0f).root;
    b.Label(panel, "Title", "Settings", At({0, 320}, {700, 120}), 88, kInk);

    engine::Handle<SoundManager> manager(&sound);
    const Color back = Color::FromBytes(62, 149, 232);
    // Builds one caption-and-button row. The member pointer picks the SoundManager method that a
    // click runs, and the returned image is the button's icon, which the manager keeps.
    auto row = [&](const char* name, const char* caption, float y, const char* icon,
                   void (SoundManager::*press)()) -> engine::Image& {
        SceneObject& r = b.Node(&panel, name, At({0, y}, {700, 180}));
        engine::Text& label = b.Label(
            r, "Caption", caption, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {-320, 0}, {360, 110}}, 70, kInk);
        label.SetAlignment(engine::TextAnchor::MiddleLeft);
        engine::Button& button = b.IconButton(r, "Button", icon, At({230, 0}, {170, 160}), back);
        button.onClick().AddListener([manager, press] {
            if (SoundManager* m = manager.get()) (m->*press)();
        });
        // Relies on IconButton naming its icon child "Glyph" and giving it an Image; both lookups
        // are dereferenced without a test.
        return *button.gameObject().FindChild("Glyph")->GetComponent<engine::Image>();
    };
    sound.musicImage = &row("MusicRow", "Music", 130, "MainMenu/Setting/ic_music_on",
                            &SoundManager::ChangeSpriteMusicEffect);
    sound.soundImage = &row("SoundRow", "Sound", -80, "MainMenu/Setting/ic_sound_on",
                            &SoundManager::ChangeSpriteSoundEffect);

    engine::Button& close = b.PillButton(panel, "CloseButton", "button_green", {0, -300}, 400);
    b.Label(close.gameObject(), "Caption", "OK", At({0, 8}, {300, 110}), 72, Color::White(), kGreenRim, 5);
    // Closing only deactivates the root, so the gear can show the same panel again with its wiring
    // intact.
    engine::Handle<SceneObject> settings(&root);
    close.onClick().AddListener([settings] {
        if (SceneObject* s = settings.get()) s->SetActive(false);
    });
    return root;
}

}  // namespace

void BuildMenuScene(engine::Scene& scene, const GameData& data) {
    Builder b(scene);

    SceneObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.SetTag(engine::Camera::kMainCameraTag);
    // Set back from the backdrop's plane at z = 0. The projection is orthographic, so this
    // distance does not change the scale.
    cameraObject.transform().SetPosition({0, 0, -10});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.SetOrthographicSize(kCameraSize);
    camera.SetBackgroundColor(kSky);

    BuildBackdrop(b);

    SoundManager& sound = BuildSceneServices(scene);

    SceneObject& canvas = b.CanvasRoot("MenuCanvas", 0, {1080, 1920}, 0.5f);
    canvas.AddComponent<ScreenTag>().screen = "menu";
    // Anchored to both top corners with the pivot on the top edge: the width delta of 0 keeps the
    // strip as wide as the canvas, and 180 is its height.
    SceneObject& strip = b.Node(&canvas, "TopPanel", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 180}});
    strip.AddComponent<engine::Image>().SetSprite(b.Sprite("panel_top"));
    strip.GetComponent<engine::Image>()->SetRaycastTarget(false);
    engine::Button& gear =
        b.IconButton(strip, "SettingsButton", "ic_gear", Anchored({0, 0.5f}, {100, 6}, {132, 120}),
                     Color::FromBytes(62, 149, 232));
    // The counters as in the level's header: keys after the settings button, rubies and coins on the right.
    engine::Text& keys = b.Counter(strip, "KeyIcon", "ic_key", {0, 0.5f}, {299, 6}, 218, "0/3").count;
    // The manager goes on the KeyIcon object, two levels above the count text. This step depends
    // on how Counter nests its objects.
    keys.gameObject().parent()->parent()->AddComponent<MainScreenManager>().keyText = &keys;
    engine::Text& rubies =
        b.Counter(strip, "RubyIcon", "MainMenu/ic_ruby", {1, 0.5f}, {-388, 6}, 200, "0").count;
    engine::Text& coins = b.Counter(strip, "CoinIcon", "ic_coin", {1, 0.5f}, {-149, 6}, 250, "0").count;
    auto& currency = canvas.AddComponent<CurrencyView>();
    currency.coinNumber = &coins;
    currency.rubyNumber = &rubies;

    b.Label(canvas, "Title", "STREETSCRIBE", At({0, 650}, {980, 170}), 124, Color::White(), kInk, 9);

    PlayerManager* garage = nullptr;
    BuildGarage(b, canvas, data, garage);

    engine::Button& play = b.PillButton(canvas, "TapToPlay", "button_green", {0, -815}, 620);
    b.Label(play.gameObject(), "Caption", "TAP TO PLAY", At({0, 10}, {560, 150}), 92, Color::White(),
            kGreenRim, 6);
    auto& tap = play.gameObject().AddComponent<TapToPlay>();
    tap._playerManager = garage;
    engine::Handle<TapToPlay> tapHandle(&tap);
    play.onClick().AddListener([tapHandle] {
        if (TapToPlay* t = tapHandle.get()) t->LoadSceneInGame();
    });

    // The gear was built earlier, but its listener can only be added now that there is a panel to
    // show.
    SceneObject& settings = BuildSettings(b, sound);
    engine::Handle<SceneObject> settingsHandle(&settings);
    gear.onClick().AddListener([settingsHandle] {
        if (SceneObject* s = settingsHandle.get()) s->SetActive(true);
    });
}

// The build function keeps its own copy of data, whose shared pointers hold both catalogues alive
// between builds of the scene.
void RegisterMenuScene(engine::Engine& engine, GameData data) {
    engine.RegisterScene(MapManager::kMenuScene,
                         {"Menu", nullptr, [data](engine::Scene& scene) { BuildMenuScene(scene, data); }});
}

}  // namespace content
