#include "content/ui_templates.h"

#include "content/ui_builder.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "content/play_controls_ui.h"
#include "level/map_manager.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/hidden_screens.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "services/admob_manager.h"
#include "services/play_count.h"
#include "services/play_duration.h"
#include "ui/active_manager.h"
#include "ui/hud.h"
#include "ui/image_click_handler.h"
#include "ui/level_title_banner.h"
#include "ui/popup_controller.h"
#include "ui/popup_motion.h"
#include "ui/reward_manager.h"
#include "ui/screen_manager.h"
#include "ui/screen_tag.h"
#include "ui/ui_bonus.h"
#include "ui/ui_result.h"

namespace content {

namespace {

constexpr Color kBackdrop = Color::FromBytes(38, 52, 107);

// The popup draws under the HUD strip (they do not overlap), so the header icons stay on top of its light.
constexpr int kBackdropOrder = -2;
constexpr int kResultOrder = -1;
constexpr int kCoinPileOrder = 20;
constexpr int kNoticeOrder = 30;

// The header's counters, from the right edge of the screen (canvas units): the coins, then the keys, each
// pill's centre and width. The coins of the count-up fly to the coin icon. The row keeps to the width of
// the narrowest phone (about 966 units at 360 x 800), leaving the level label room for "Level 40".
constexpr float kHeaderMargin = 24;
constexpr float kHeaderGap = 14;
constexpr float kCoinPillWidth = 250;
constexpr float kCoinPillFromRight = kHeaderMargin + kCoinPillWidth / 2;
constexpr float kKeyPillWidth = 218;
constexpr float kKeyPillFromRight = kHeaderMargin + kCoinPillWidth + kHeaderGap + kKeyPillWidth / 2;
constexpr float kHeaderRaise = 6;  // the top strip's lip takes its lowest pixels
// The result card's centre and its coins-earned line, from the screen centre: the count-up starts there.
constexpr float kCardY = -30;
constexpr float kCoinLineY = 130;

SceneObject* FindRoot(engine::Scene& scene, const std::string& name) {
    for (auto& r : scene.roots())
        if (r->name() == name) return r.get();
    return nullptr;
}

// A popup's own canvas under the popups' root, hidden until its screen opens.
SceneObject& PopupRoot(Builder& b, SceneObject& popups, const std::string& name, int order, Vec2 reference,
                       float match) {
    SceneObject& root = b.CanvasRoot(name, order, reference, match);
    root.SetParent(&popups, false);
    root.SetActive(false);
    return root;
}

// The card of the result and bonus popups: a burst of light turning slowly behind it, and the ribbon
// across its top with the popup's title.
struct RibbonCard {
    SceneObject& panel;
    engine::Text& title;
};
RibbonCard BuildRibbonCard(Builder& b, SceneObject& root, const char* title) {
    SceneObject& rays = b.Node(&root, "Rays", At({0, 40}, {10, 10}));
    rays.AddComponent<SpinForever>();
    for (int i = 0; i < 9; ++i) {
        engine::Image& ray = b.Picture(rays, fmt::format("Ray_{}", i), nullptr, At({0, 0}, {150, 3000}),
                                       Color{1, 1, 1, 0.045f});
        ray.transform().SetLocalRotation(i * 20.0f);
    }
    SceneObject& panel = b.Card(root, "Panel", At({0, kCardY}, {900, 1200}), 2.2f).root;
    panel.AddComponent<PopIn>();
    engine::Image& ribbon = b.Picture(panel, "Ribbon", "ribbon", Anchored({0.5f, 1}, {0, -20}, {960, 240}));
    engine::Text& label = b.Label(ribbon.gameObject(), "Title", title, At({0, 24}, {700, 140}), 100,
                                  Color::White(), kRibbonRim, 7);
    return {panel, label};
}

// The wheel's segments from left to right and the multiplier each offers.
const char* const kWheelLabels[] = {"x2", "x3", "x5", "x3", "x2"};

SceneObject& BuildResultPopup(Builder& b, SceneObject& popups, Vec2 reference, float match) {
    SceneObject& root = PopupRoot(b, popups, "Result", kResultOrder, reference, match);
    root.AddComponent<ScreenTag>().screen = "result";
    auto& ui = root.AddComponent<UIResult>();
    const RibbonCard card = BuildRibbonCard(b, root, "YOU WON");
    SceneObject& panel = card.panel;
    ui.titleResult = &card.title;

    // Stars: the middle one raised and larger, the outer two tilted outwards.
    struct StarSlot {
        Vec2 position;
        float size, tilt;
    };
    const StarSlot slots[] = {{{-250, 300}, 230, 14}, {{0, 350}, 290, 0}, {{250, 300}, 230, -14}};
    SceneObject& stars = b.Node(&panel, "Stars", Fill());
    for (int i = 0; i < 3; ++i) {
        engine::Image& slot = b.Picture(stars, fmt::format("Star_{}", i), "star_off",
                                        At(slots[i].position, {slots[i].size, slots[i].size}));
        slot.transform().SetLocalRotation(slots[i].tilt);
        ui.listStarUIResult.push_back(&slot);
        ui.starActives.push_back(b.Sprite("star_on"));
    }

    SceneObject& groupCoin =
        b.Card(panel, "GroupCoin", At({0, kCoinLineY}, {470, 150}), 1.1f, kPill, false).root;
    ui.groupCoin = &groupCoin;
    ui.coinText = &b.Label(groupCoin, "CoinText", "+0 <sprite name=coin>", At({0, 4}, {440, 130}), 100, kInk);

    // The multiplier wheel: its pivot is the centre of the half disc, the arrow turns about it.
    SceneObject& booster = b.Node(&panel, "BoosterGroup", Fill());
    ui.BoosterGroup = &booster;
    const float wheelW = 560, wheelH = 280, pivotY = 3.f / 160.f;
    SceneObject& wheel =
        b.Node(&booster, "Wheel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, pivotY}, {0, -250}, {wheelW, wheelH}});
    wheel.AddComponent<engine::Image>().SetSprite(b.Sprite("wheel"));
    wheel.GetComponent<engine::Image>()->SetRaycastTarget(false);
    ui.wheelRewardedBoost = &wheel;
    const float labelRadius = 0.76f * 150.f * wheelH / 160.f;
    // Segment centres, left to right, in degrees from upright: the art's segments follow the offer's
    // edges at 31 and 60 degrees.
    const float kLabelDegrees[] = {75.f, 45.5f, 0.f, -45.5f, -75.f};
    for (int i = 0; i < 5; ++i) {
        const float degrees = kLabelDegrees[i];
        const float r = degrees * engine::kDeg2Rad;
        engine::Text& label = b.Label(wheel, fmt::format("Label_{}", i), kWheelLabels[i],
                                      {{0.5f, pivotY},
                                       {0.5f, pivotY},
                                       {0.5f, 0.5f},
                                       {-labelRadius * std::sin(r), labelRadius * std::cos(r)},
                                       {110, 70}},
                                      46, Color::White(), kInk, 4);
        label.transform().SetLocalRotation(degrees);
    }
    SceneObject& arrow =
        b.Node(&wheel, "Arrow", {{0.5f, pivotY}, {0.5f, pivotY}, {0.5f, 0.2f}, {0, 0}, {86, 215}});
    arrow.AddComponent<engine::Image>().SetSprite(b.Sprite("wheel_arrow"));
    arrow.GetComponent<engine::Image>()->SetRaycastTarget(false);
    arrow.AddComponent<WheelArrowSwing>();
    ui.ArrowTransform = &arrow;

    // The loss illustration: the wrecked car on its side in a burst, and a sad face.
    SceneObject& lose = b.Node(&panel, "LoseArt", At({0, -90}, {600, 420}));
    lose.SetActive(false);
    ui.imageCharacterLose = &lose;
    b.Picture(lose, "Crash", "../Effects/crash_2", At({-20, -10}, {420, 420}));
    b.Picture(lose, "Car", "../Map/broken_car", At({-20, -20}, {200, 350})).transform().SetLocalRotation(-72);
    b.Picture(lose, "Face", "../Effects/emotion_lose", At({190, 120}, {200, 200}));
    engine::Text& cause =
        b.Label(panel, "LossCause", "", At({0, -405}, {800, 100}), 58, Color::FromBytes(196, 58, 50));
    cause.gameObject().SetActive(false);
    ui.textLossCause = &cause;

    // The ad button: an "AD" badge, then the boosted amount.
    engine::Button& boost = b.PillButton(panel, "ButtonADS", "button_orange", {0, -385}, 560);
    ui.buttonADS = &boost.gameObject();
    ui.actionCollectionCoinAndLoadGame = &boost;
    SceneObject& badge = b.Card(boost.gameObject(), "AdBadge", Anchored({0, 0.5f}, {105, 10}, {110, 74}),
                                0.6f, Color::White(), false)
                             .root;
    b.Label(badge, "Text", "AD", At({0, 2}, {96, 60}), 44, Color::FromBytes(232, 120, 20));
    ui.textCollectionCoin = &b.Label(boost.gameObject(), "Amount", "0 <sprite name=coin>",
                                     At({55, 10}, {360, 120}), 84, Color::White(), kOrangeRim, 6);

    engine::Button& load = b.PillButton(panel, "LoadButton", "button_green", {0, -590}, 430);
    ui.actionLoadGame = &load;
    ui.textActionLoadLevel = &b.Label(load.gameObject(), "Caption", "Next Level", At({0, 8}, {370, 110}), 66,
                                      Color::White(), kGreenRim, 5);
    return root;
}

SceneObject& BuildOfflineNotice(Builder& b, SceneObject& popups, PopupController& controller, Vec2 reference,
                                float match) {
    SceneObject& root = PopupRoot(b, popups, "InformAd", kNoticeOrder, reference, match);
    engine::Image& dim = b.Picture(root, "Dim", "dim", Fill(), Color{0, 0, 0, 0.55f});
    dim.SetRaycastTarget(true);  // the popup below waits while the notice is up
    SceneObject& panel = b.Card(root, "Panel", At({0, 0}, {780, 700}), 2.0f).root;
    panel.AddComponent<PopIn>();
    b.Picture(panel, "Icon", "offline", At({0, 170}, {230, 230}));
    b.Label(panel, "Title", "No Internet", At({0, 10}, {680, 100}), 80, kInk);
    engine::Text& message = b.Label(panel, "Message", "Connect to the internet\nto watch the video.",
                                    At({0, -100}, {680, 130}), 48, Color::FromBytes(98, 104, 128));
    message.SetBold(false);
    engine::Button& ok = b.PillButton(panel, "OkButton", "button_blue", {0, -250}, 360);
    b.Label(ok.gameObject(), "Caption", "OK", At({0, 8}, {300, 110}), 72, Color::White(), kBlueRim, 5);
    engine::Handle<PopupController> popup(&controller);
    ok.onClick().AddListener([popup] {
        if (PopupController* p = popup.get()) p->ShowPopupInformAd(false);
    });
    return root;
}

// The bonus popup: three chests on the result popup's card and light, the chest coins won so far, the
// more-chests button once the picks are used, and continue and close, which leave at any time.
SceneObject& BuildBonusPopup(Builder& b, SceneObject& popups, Vec2 reference, float match) {
    SceneObject& root = PopupRoot(b, popups, "Bonus", kResultOrder, reference, match);
    root.AddComponent<ScreenTag>().screen = "bonus";
    auto& ui = root.AddComponent<UIBonus>();
    ui.totalBonusChest = 3;
    ui.moreBonusChests = 2;
    b.Picture(root, "Background", nullptr, Fill(), kBackdrop).SetRaycastTarget(true);
    SceneObject& panel = BuildRibbonCard(b, root, "BONUS").panel;

    SceneObject& select = b.Node(&panel, "SelectCheses", Fill());
    b.Label(select, "Hint", "Tap the chests to open them", At({0, 330}, {800, 90}), 56, kInk);
    ui.selectCheses = &select;
    SceneObject& selected = b.Node(&panel, "SelectedCheses", Fill());
    b.Label(selected, "Done", "Well done!", At({0, 330}, {800, 90}), 60, kInk);
    ui.selectedCheses = &selected;

    SceneObject& chests = b.Node(&panel, "Chests", At({0, 90}, {860, 400}));
    for (int i = 0; i < 3; ++i) {
        SceneObject& chest =
            b.Node(&chests, fmt::format("Chest_{}", i), At({(i - 1) * 285.f, 40}, {260, 244}));
        b.Picture(chest, "Open", "chest_open", Fill());
        engine::Image& closed = b.Picture(chest, "Closed", "chest_closed", Fill());
        closed.SetRaycastTarget(true);
        closed.gameObject().AddComponent<engine::Button>();
        auto& handler = closed.gameObject().AddComponent<ImageClickHandler>();
        handler.targetAlpha = 0;
        SceneObject& prize = b.Node(&chest, "Prize", At({0, -165}, {240, 84}));
        handler.coinIcon = &b.Picture(prize, "Coin", "ic_coin", At({-62, 0}, {80, 80}), Color{1, 1, 1, 0});
        handler.text = &b.Label(prize, "Amount", "0", At({34, 2}, {130, 84}), 70, Color{1, 1, 1, 0}, kInk, 5);
        SceneObject& burst = b.Node(&chest, "Burst", At({0, 20}, {0, 0}));
        for (int c = 0; c < 8; ++c) {
            SceneObject& coin =
                b.Picture(burst, fmt::format("Coin_{}", c), "ic_coin", At({0, 0}, {64, 64})).gameObject();
            coin.SetActive(false);
        }
        handler.burst = &burst.AddComponent<CoinBurst>();
    }

    SceneObject& total = b.Card(panel, "TotalCoin", At({0, -150}, {470, 150}), 1.1f, kPill, false).root;
    ui.totalCoinText = &b.Label(total, "Text", "+0 <sprite name=coin>", At({0, 4}, {440, 130}), 100, kInk);

    engine::Button& more = b.PillButton(selected, "ButtonMoreCheses", "button_orange", {0, -385}, 560);
    b.Picture(more.gameObject(), "Icon", "ic_chest_closed", Anchored({0, 0.5f}, {95, 12}, {120, 120}));
    b.Label(more.gameObject(), "Caption", fmt::format("+{} Chests", ui.moreBonusChests),
            At({65, 10}, {360, 120}), 76, Color::White(), kOrangeRim, 6);
    ui.buttonMoreCheses = &more;
    engine::Button& next = b.PillButton(panel, "ButtonContinute", "button_green", {0, -590}, 430);
    b.Label(next.gameObject(), "Caption", "Continue", At({0, 8}, {370, 110}), 66, Color::White(), kGreenRim,
            5);
    ui.buttonContinute = &next;

    SceneObject& close = b.Node(&root, "ButtonCloseBonus", Anchored({1, 1}, {-100, -280}, {130, 130}));
    close.AddComponent<engine::Image>().SetSprite(b.Sprite("button_close"));
    ui.buttonCloseBonus = &close.AddComponent<engine::Button>();
    return root;
}

struct Header {
    SceneObject* home = nullptr;
    SceneObject* replay = nullptr;
    SceneObject* level = nullptr;
    SceneObject* keys = nullptr;
    SceneObject* coins = nullptr;
    engine::Text* coinCount = nullptr;
};

// A square icon of the header on a coloured card, calling action on the level loader when tapped.
SceneObject& HeaderIcon(Builder& b, SceneObject& strip, const char* name, const char* glyph, float x,
                        Color back, void (MapManager::*action)()) {
    engine::Button& button =
        b.IconButton(strip, name, glyph, Anchored({0, 0.5f}, {x, kHeaderRaise}, {104, 104}), back, 0.73f);
    button.onClick().AddListener([&engine = b.scene().engine(), action] {
        if (MapManager* map = engine.FindObjectOfType<MapManager>()) (map->*action)();
    });
    return button.gameObject();
}

// The header icons on the HUD's top strip: home, replay and the level on the left, keys and coins on the
// right.
Header BuildHeader(Builder& b, SceneObject& hud, SceneObject& strip) {
    Header h;
    h.home = &HeaderIcon(b, strip, "HomeIcon", "ic_home", 68, Color::FromBytes(255, 154, 46),
                         &MapManager::ShowMainMenu);
    h.replay = &HeaderIcon(b, strip, "ReplayIcon", "ic_replay", 182, Color::FromBytes(62, 149, 232),
                           &MapManager::ReloadGame);

    // The level label takes the room between the replay icon and the key counter, so that it never runs
    // under the counters on a narrow screen (it shrinks its text instead).
    constexpr float kLevelFromLeft = 250;
    constexpr float kKeysLeftFromRight = kKeyPillFromRight + kKeyPillWidth / 2 + kHeaderGap;
    engine::Text& level = b.Label(strip, "ShowLevelIngame", "Level 1",
                                  {{0, 0.5f},
                                   {1, 0.5f},
                                   {0, 0.5f},
                                   {kLevelFromLeft, kHeaderRaise},
                                   {-(kLevelFromLeft + kKeysLeftFromRight), 110}},
                                  66, kInk);
    level.SetAlignment(engine::TextAnchor::MiddleLeft);
    level.gameObject().AddComponent<GamePlayUI>().gameLevelText = &level;
    h.level = &level.gameObject();

    Builder::CounterParts keyCounter = b.Counter(strip, "KeyIcon", "ic_key", {1, 0.5f},
                                                 {-kKeyPillFromRight, kHeaderRaise}, kKeyPillWidth, "0/3");
    Builder::CounterParts coinCounter = b.Counter(strip, "CoinIcon", "ic_coin", {1, 0.5f},
                                                  {-kCoinPillFromRight, kHeaderRaise}, kCoinPillWidth, "0");
    h.keys = &keyCounter.pill;
    h.coins = &coinCounter.pill;
    h.coinCount = &coinCounter.count;
    keyCounter.pill.AddComponent<MainScreenManager>().keyText = &keyCounter.count;
    hud.AddComponent<CurrencyView>().coinNumber = &coinCounter.count;
    return h;
}

// The coins of the count-up: a burst around the popup's coin line, each at a tilt, waiting at scale 0.
void BuildCoinPile(Builder& b, SceneObject& canvas, float stripHeight, Vec2 reference) {
    const Vec2 counter{-(kCoinPillFromRight + kCoinPillWidth / 2 - Builder::kCounterIconSide / 2),
                       -stripHeight / 2 + kHeaderRaise};
    SceneObject& pile = b.Node(&canvas, "PileOfCoins", {{1, 1}, {1, 1}, {0.5f, 0.5f}, counter, {0, 0}});
    pile.SetActive(false);
    // The popup's coin line, from the top right corner, as the pile sees it.
    const Vec2 burst = Vec2{-reference.x / 2, -reference.y / 2 + kCardY + kCoinLineY} - counter;
    for (int i = 0; i < RewardManager::kDefaultCoinsAmount; ++i) {
        const float angle = i * 137.5f * engine::kDeg2Rad;  // spread evenly without a pattern
        const float radius = 70.f + 16.f * i;
        engine::Image& coin =
            b.Picture(pile, fmt::format("Coin_{}", i), "ic_coin",
                      At(burst + Vec2{radius * std::cos(angle), radius * std::sin(angle)}, {104, 104}));
        coin.transform().SetLocalScale({0, 0, 1});
        coin.transform().SetLocalRotation(-150.f + 31.f * i);
    }
    auto& reward = canvas.AddComponent<RewardManager>();
    reward.pileOfCoins = &pile;
    reward.coinsAmount = RewardManager::kDefaultCoinsAmount;
}

}  // namespace

void BuildScreenFlow(engine::Scene& scene) {
    if (FindRoot(scene, "Popups")) return;
    Builder b(scene);

    SceneObject* screenObject = FindRoot(scene, "ScreenManager");
    if (!screenObject) screenObject = &scene.CreateObject("ScreenManager");
    auto* screen = screenObject->GetComponent<ScreenManager>();
    if (!screen) screen = &screenObject->AddComponent<ScreenManager>();

    SceneObject* hud = FindRoot(scene, "Canvas");
    Vec2 reference{1080, 1920};
    float match = 0.5f;
    if (hud)
        if (auto* scaler = hud->GetComponent<engine::CanvasScaler>()) {
            reference = scaler->referenceResolution();
            match = scaler->matchWidthOrHeight();
        }
    if (!hud) hud = &b.CanvasRoot("Canvas", 0, reference, match);
    SceneObject* strip = hud->FindChild("TopPanel");
    if (!strip) strip = &b.Node(hud, "TopPanel", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 180}});
    const float stripHeight = strip->GetComponent<engine::RectTransform>()->sizeDelta().y;

    SceneObject& popups = scene.CreateObject("Popups");
    auto& controller = popups.AddComponent<PopupController>();
    screen->popupController = &controller;

    SceneObject& backdrop = b.CanvasRoot("Backdrop", kBackdropOrder, reference, match);
    backdrop.SetParent(&popups, false);
    engine::Image& background = b.Picture(backdrop, "Background", nullptr, Fill(), kBackdrop);
    background.SetColor(Color{kBackdrop.r, kBackdrop.g, kBackdrop.b, 0});
    controller.bgImg = &background;

    SceneObject& result = BuildResultPopup(b, popups, reference, match);
    controller.result = &result;
    controller.informAd = &BuildOfflineNotice(b, popups, controller, reference, match);
    SceneObject& bonus = BuildBonusPopup(b, popups, reference, match);
    controller.bonus = &bonus;
    auto& ahead = popups.AddComponent<engine::HiddenScreenPictures>();
    ahead.screens = {&result, &bonus};
    if (auto* ui = result.GetComponent<UIResult>())
        for (size_t i = 0; i < ui->listStarUIResult.size() && i < ui->starActives.size(); ++i)
            ahead.alsoShown.emplace_back(ui->listStarUIResult[i], ui->starActives[i]);

    Header header = BuildHeader(b, *hud, *strip);
    BuildPlayControls(scene, *hud);
    auto& active = hud->AddComponent<ActiveManager>();
    active.HomeIcon = header.home;
    active.ReplayIcon = header.replay;
    active.ShowLevelIngame = header.level;
    active.KeyIcon = header.keys;
    active.CoinIcon = header.coins;
    active.activeScreens = {&result, &bonus};

    // The level's title on a card under the header as the level opens.
    constexpr float kTitleGap = 28, kTitleHeight = 116;
    SceneObject& titleRoot =
        b.Node(hud, "LevelTitle",
               Anchored({0.5f, 1}, {0, -(stripHeight + kTitleGap + kTitleHeight / 2)}, {640, kTitleHeight}));
    SceneObject& titleCard = b.Card(titleRoot, "Card", Fill(), 1.0f, kPill, false).root;
    auto& banner = titleRoot.AddComponent<LevelTitleBanner>();
    banner.card = &titleCard;
    engine::Text& titleLabel = b.Label(titleCard, "Title", "", At({0, 2}, {590, 96}), 60, kInk);
    titleLabel.SetRaycastTarget(false);  // the map under the card takes the player's strokes
    banner.titleText = &titleLabel;
    banner.closeWhenOpen = {&result, &bonus};

    SceneObject& rewardCanvas = b.CanvasRoot("RewardCanvas", kCoinPileOrder, reference, match);
    BuildCoinPile(b, rewardCanvas, stripHeight, reference);
    rewardCanvas.GetComponent<RewardManager>()->counter = header.coinCount;

    SceneObject& ads = scene.CreateObject("AdmobManager");
    ads.AddComponent<AdmobController>();
    ads.AddComponent<AdmobManager>();
    scene.CreateObject("PlayCount").AddComponent<PlayCount>();
    scene.CreateObject("PlayDuration").AddComponent<PlayDuration>();
}

void RegisterLevelSceneWithFlow(engine::Engine& engine, GameData data, LevelSceneSettings settings) {
    engine.RegisterScene(MapManager::kLevelScene, {"Level", nullptr, [data, settings](engine::Scene& scene) {
                                                       BuildLevelScene(scene, data, settings);
                                                       BuildScreenFlow(scene);
                                                   }});
}

}  // namespace content
