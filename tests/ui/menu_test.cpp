#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/database/record_holders.h"
#include "progress/upgrade_item_ui.h"
#include "progress/util/data_utils.h"
#include "progress/util/saved_entries.h"
#include "support/drawn_rects.h"
#include "ui/menu_fixture.h"

namespace {

using testing_support::MenuFixture;
using Util::DataUtils;

// Steps from a saved selection: the index wraps at both ends and the picture follows the kind.
TEST(GarageTest, StepsWrapAtBothEndsAndThePictureFollows) {
    struct Case {
        int saved;
        std::vector<const char*> taps;
        int selected;
        const char* picture;
    } cases[] = {
        {2, {"ButtonRight"}, 0, "car_red_garage"},
        {0, {"ButtonLeft"}, 2, "car_van_garage"},
        {0, {"ButtonRight", "ButtonRight"}, 2, "car_van_garage"},
        {1, {"ButtonLeft", "ButtonLeft", "ButtonRight"}, 0, "car_red_garage"},
        {1, {}, 1, "car_taxi_garage"},
    };
    for (const Case& c : cases) {
        MenuFixture f;
        Util::SavedEntries::SetPlayerSelected(c.saved);
        f.LoadMenu();
        for (const char* tap : c.taps) f.Tap(tap);
        EXPECT_EQ(f.garage().SelectedOption(), c.selected) << "from " << c.saved;
        EXPECT_NE(f.ShownPicture().find(c.picture), std::string::npos) << f.ShownPicture();
        // Stepping stores nothing: only play does.
        EXPECT_EQ(f.level.store.GetInt(DataUtils::playerSelected), c.saved);
    }
}

// Each kind's labels: the value now and one step up, speeds and earnings in shortest form with "%",
// armour with the inline heart. 0.1 + 1 is 1.1 in single precision, never 1.100000023841858.
TEST(GarageTest, LabelsShowEachKindNowAndAfterOneStep) {
    struct Case {
        int kind;
        const char *speed, *nextSpeed, *armor, *nextArmor, *earning, *nextEarning;
    } cases[] = {
        {0, "2.2%", "3.2%", "2 <sprite name=heart>", "3 <sprite name=heart>", "10%", "11%"},
        {1, "3.5%", "4.5%", "4 <sprite name=heart>", "5 <sprite name=heart>", "10%", "11%"},
        {2, "0.1%", "1.1%", "3 <sprite name=heart>", "4 <sprite name=heart>", "20%", "21%"},
    };
    MenuFixture f;
    f.LoadMenu();
    ASSERT_TRUE(f.assets.InlineSpritePath("heart").has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        while (f.garage().SelectedOption() != c.kind) f.Tap("ButtonRight");
        EXPECT_EQ(f.Label("SpeedRow/Current"), c.speed);
        EXPECT_EQ(f.Label("SpeedRow/Next"), c.nextSpeed);
        EXPECT_EQ(f.Label("ArmorRow/Current"), c.armor);
        EXPECT_EQ(f.Label("ArmorRow/Next"), c.nextArmor);
        EXPECT_EQ(f.Label("EarningRow/Current"), c.earning);
        EXPECT_EQ(f.Label("EarningRow/Next"), c.nextEarning);
    }
}

// The saved stats of the kind selected when the garage starts are loaded and shown; the other kinds
// and any stat without an entry keep their authored values.
TEST(GarageTest, TheSelectedKindsSavedStatsAreLoadedAndShown) {
    MenuFixture f;
    Util::SavedEntries::SetPlayerSelected(1);
    Util::SavedEntries::SetVehicleSpeed("1", 4.25f);
    Util::SavedEntries::SetVehicleHealth("0", 9);
    f.LoadMenu();
    const auto& kinds = f.level.data.players->players;
    EXPECT_EQ(kinds[1].Speed(), 4.25f);
    EXPECT_EQ(kinds[1].Health(), 4);  // no "1_Health": authored
    EXPECT_EQ(kinds[0].Health(), 2);  // kind 0 was not selected
    EXPECT_EQ(f.Label("SpeedRow/Current"), "4.25%");
}

TEST(GarageTest, UpgradeButtonsOnlyWriteTheirLine) {
    MenuFixture f;
    f.LoadMenu();
    const std::string speedBefore = f.Label("SpeedRow/Current");
    const int32_t coinsBefore = f.SavedCoins();
    for (const auto& [row, line] : std::vector<std::pair<std::string, std::string>>{
             {"SpeedRow", "Upgrade Speed"}, {"ArmorRow", "Upgrade Armor"}, {"EarningRow", "Upgrade Earn"}}) {
        engine::LogCapture log;
        f.engine.Find("Stats")->FindChild(row + "/Upgrade")->GetComponent<engine::Button>()->Click();
        EXPECT_EQ(log.Count(engine::LogLevel::Message, line), 1) << row;
        EXPECT_EQ(log.Lines().size(), 1u) << row;
    }
    EXPECT_EQ(f.Label("SpeedRow/Current"), speedBefore);
    EXPECT_EQ(f.level.data.players->players[0].Speed(), 2.2f);
    EXPECT_EQ(f.SavedCoins(), coinsBefore);
}

// A saved selection that names no kind, and a catalogue without kinds, never break the stepping.
TEST(GarageTest, ABadSelectionOrAnEmptyCatalogueFallsBackToKindZero) {
    {
        MenuFixture f;
        Util::SavedEntries::SetPlayerSelected(7);
        engine::LogCapture log;
        f.LoadMenu();
        EXPECT_EQ(f.garage().SelectedOption(), 0);
        EXPECT_TRUE(log.Contains("vehicle index 7, outside the 3 vehicle kinds"));
        f.Tap("ButtonLeft");
        EXPECT_EQ(f.garage().SelectedOption(), 2);
    }
    MenuFixture f;
    f.level.data.players->players.clear();
    Util::SavedEntries::SetPlayerSelected(3);
    engine::LogCapture log;
    f.LoadMenu();
    EXPECT_TRUE(log.Contains("the vehicle catalogue is empty"));
    f.Tap("ButtonRight");
    f.Tap("ButtonLeft");
    EXPECT_EQ(f.garage().SelectedOption(), 0);
    EXPECT_EQ(f.garage().SelectedKind(), nullptr);
}

// Play stores the garage's kind at once (on disk before the level starts), the level drives it, and
// the level's home icon leads back to the menu.
TEST(MenuTest, PlayStoresTheKindAndHomeComesBack) {
    MenuFixture f;
    f.LoadMenu();
    f.Tap("ButtonRight");
    f.Tap("ButtonRight");
    f.Tap("TapToPlay");
    f.engine.Tick();  // the level's first frame spawns the cars
    ASSERT_EQ(f.SceneIndex(), 1);
    EXPECT_EQ(f.level.store.GetInt(DataUtils::playerSelected, -1), 2);
    EXPECT_EQ(f.map().IdPlayerSelected(), 2);
    EXPECT_EQ(f.level.Vehicle(0)->name(), "Van");

    f.Tap("HomeIcon");
    ASSERT_EQ(f.SceneIndex(), 0);
    EXPECT_EQ(f.garage().SelectedOption(), 2);  // the garage starts from the stored choice
}

// The coin label counts from its authored number: activating the view again does not add the total
// a second time.
TEST(MenuTest, TheCoinLabelAddsTheSavedTotalOncePerScene) {
    MenuFixture f;
    Database::CurrencyData::SetCurrencyCoin(40);
    f.LoadMenu();
    engine::SceneObject* canvas = f.engine.Find("MenuCanvas");
    CurrencyView* view = canvas->GetComponent<CurrencyView>();
    EXPECT_EQ(view->CoinNumber()->text(), "40");
    view->SetEnabled(false);
    view->SetEnabled(true);
    EXPECT_EQ(view->CoinNumber()->text(), "40");
    canvas->SetActive(false);
    canvas->SetActive(true);
    EXPECT_EQ(view->CoinNumber()->text(), "40");
}

// The menu's header, icons and numbers included, keeps clear of itself from narrow phones to a wide
// window, with five-digit totals in the counters.
TEST(MenuTest, HeaderElementsNeverOverlap) {
    MenuFixture f;
    Database::CurrencyData::SetCurrencyCoin(99999);
    f.LoadMenu();
    struct Screen {
        int width, height;
    };
    for (const Screen s : {Screen{360, 800}, Screen{390, 844}, Screen{450, 800}, Screen{1280, 720}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        f.engine.SetScreenSize(s.width, s.height);
        f.engine.Tick();
        const auto drawn = testing_support::DrawnElements(f.engine, *f.engine.Find("TopPanel"));
        EXPECT_GE(drawn.size(), 10u) << "the gear, three counters' icons and numbers and their pills";
        testing_support::ExpectNoCollisions(drawn, s.width);
    }
}

}  // namespace

namespace {

// A stat row of an upgrade list: title with the level, the point now and after one step ("%" after
// speed and earning), the price, and the health row's hearts shown.
TEST(UpgradeItemTest, ARowShowsItsStatLevelPointsAndPrice) {
    engine::Engine engine;
    engine.RegisterScene(0, {"Row", nullptr, [](engine::Scene&) {}});
    engine.LoadSceneNow(0);
    engine::Scene& scene = engine.activeScene();
    auto& row = scene.CreateObject("Row").AddComponent<UpgradeItemUI>();
    auto label = [&](const char* name) { return &scene.CreateObject(name).AddComponent<engine::Text>(); };
    row.title = label("Title");
    row.currentPoint = label("Current");
    row.nextPoint = label("Next");
    row.upgradePrice = label("Price");
    engine::SceneObject& heart = scene.CreateObject("Heart");
    heart.SetActive(false);
    row.healthImage = {&heart.AddComponent<engine::Image>()};
    struct Case {
        Collection::StatsType stats;
        const char *title, *current, *next;
        bool heartShown;
    } cases[] = {
        {Collection::StatsType::Speed, "Speed LV2", "3%", "4%", false},
        {Collection::StatsType::Earning, "Earning LV2", "3%", "4%", false},
        {Collection::StatsType::Health, "Health LV2", "3", "4", true},
    };
    for (const Case& c : cases) {
        row.SetDataUI(c.stats, 2, 3, 250);
        EXPECT_EQ(row.title->text(), c.title);
        EXPECT_EQ(row.currentPoint->text(), c.current);
        EXPECT_EQ(row.nextPoint->text(), c.next);
        EXPECT_EQ(row.upgradePrice->text(), "250");
        EXPECT_EQ(heart.activeSelf(), c.heartShown) << c.title;
    }
}

}  // namespace
