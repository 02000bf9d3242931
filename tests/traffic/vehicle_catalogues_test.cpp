/*
 * Exercises the player, vehicle-obstacle and crossing catalogues from loading to look-up. The
 * look-up and random-pick tests fill collections by hand and need no engine; the others load the
 * shipped assets or read JSON that CatalogueFileTest writes to a temporary directory. Log output
 * is part of the expected result, so a LogCapture is opened ahead of the calls it has to observe.
 * A file that cannot be read gives an empty collection, whereas an asset path without a catalogue
 * gives null.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/asset_paths.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "traffic/vehicle_catalogues.h"

namespace {

using namespace Collection;
namespace fs = std::filesystem;

VehicleObstacle Obstacle(int32_t id, const char* name, VehicleObstacleType type) {
    VehicleObstacle o;
    o.id = id;
    o.vehicleName = name;
    o.vehicleType = type;
    return o;
}

TEST(VehicleCatalogues, TheShippedCataloguesLoadByAssetPathWithTheirSprites) {
    engine::Engine engine;
    engine.AddModule<engine::Assets>();
    engine::LogCapture log;
    auto players = LoadResourceController::GetVehiclePlayerCollection(engine);
    auto obstacles = LoadResourceController::GetVehicleObstacleCollection(engine);
    auto crossings = LoadResourceController::GetCrossObstacleCollection(engine);
    ASSERT_TRUE(players && obstacles && crossings);
    // The operand after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    EXPECT_EQ(players->vehicles.size(), 3u);
    EXPECT_EQ(obstacles->vehicleObstacles.size(), 5u);
    EXPECT_EQ(crossings->crossObstacles.size(), 4u);
    for (const VehiclePlayer& v : players->vehicles) {
        EXPECT_TRUE(v.vehicleSprite.valid() && !v.vehicleSprite.isPlaceholder()) << v.vehicleName;
        EXPECT_GT(v.speedMove, 0);
    }
    for (const VehicleObstacle& o : obstacles->vehicleObstacles)
        EXPECT_TRUE(o.vehicleSprite.valid() && !o.vehicleSprite.isPlaceholder()) << o.vehicleName;
    for (const CrossObstacle& c : crossings->crossObstacles)
        EXPECT_TRUE(c.crossSprite.valid() && !c.crossSprite.isPlaceholder()) << c.crossName;
    ASSERT_NE(players->GetVehicle(1), nullptr);
    EXPECT_EQ(players->GetVehicle(1)->currencyType, CurrencyType::Coin);
    // Argument 2 and index 2 must lead to the same sprite, so reordering the shipped rows can
    // break this line.
    EXPECT_EQ(players->GetVehicleSprite(2).path(), players->vehicles[2].vehicleSprite.path());
    ASSERT_NE(obstacles->GetObstacleByType(VehicleObstacleType::Police), nullptr);
    EXPECT_EQ(crossings->GetObstaclesByType(CrossObstacleType::Animal).size(), 1u);
}

TEST(VehicleCatalogues, LookUpsTakeTheFirstMatchAndAnswerNoneForWhatIsNotThere) {
    VehicleObstacleCollection c;
    // Id 7 occurs twice and the two ambulances are separated by a Common entry. A look-up that
    // took the last match would answer "second" for the id and "third" for the type, and the
    // filtered list has to skip the middle entry yet keep catalogue order.
    c.vehicleObstacles = {Obstacle(7, "first", VehicleObstacleType::Ambulance),
                          Obstacle(7, "second", VehicleObstacleType::Common),
                          Obstacle(8, "third", VehicleObstacleType::Ambulance)};
    ASSERT_NE(c.GetObstacle(7), nullptr);
    EXPECT_EQ(c.GetObstacle(7)->vehicleName, "first");
    EXPECT_EQ(c.GetObstacleByType(VehicleObstacleType::Ambulance)->vehicleName, "first");
    std::vector<VehicleObstacle> ambulances = c.GetObstaclesByType(VehicleObstacleType::Ambulance);
    ASSERT_EQ(ambulances.size(), 2u);
    EXPECT_EQ(ambulances[1].vehicleName, "third");
    EXPECT_EQ(c.GetObstacle(9), nullptr);
    EXPECT_EQ(c.GetObstacleByType(VehicleObstacleType::Police), nullptr);
    EXPECT_TRUE(c.GetObstaclesByType(VehicleObstacleType::Police).empty());

    // Opened after the pointer look-ups above, so the counts below cover only the sprite request
    // and the random picks.
    engine::LogCapture log;
    EXPECT_FALSE(c.GetObstacleSprite(9).valid());
    EXPECT_EQ(
        log.Count(engine::LogLevel::Warning, "VehicleObstacleCollection: no entry with id 9; no sprite"), 1);
    CrossObstacleCollection crossings;
    engine::Random random(1);
    EXPECT_EQ(crossings.GetRandomObstacleByType(CrossObstacleType::Animal, random), nullptr);
    EXPECT_EQ(VehicleObstacleCollection{}.GetRandomCommonObstacle(random), nullptr);
    // The message prints the type as a number, so renumbering Animal in the enum would change the
    // expected text.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "CrossObstacleCollection: a random obstacle of type 1: no entry to choose from"),
              1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "VehicleObstacleCollection: a random Common obstacle: no entry to choose from"),
              1);
}

TEST(VehicleCatalogues, RandomPicksAreUniformOverTheEntriesOfTheType) {
    VehicleObstacleCollection single;
    // The ambulance comes first to catch a pick that ignores the type: it would turn up in about
    // half of the 50 draws.
    single.vehicleObstacles = {Obstacle(1, "ambulance", VehicleObstacleType::Ambulance),
                               Obstacle(2, "only", VehicleObstacleType::Common)};
    engine::Random random(99);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(single.GetRandomCommonObstacle(random)->vehicleName, "only");

    CrossObstacleCollection people;
    // Ids 0 to 2 double as indexes into the seen array below.
    for (int32_t id = 0; id < 3; ++id) {
        CrossObstacle c;
        c.id = id;
        c.crossType = CrossObstacleType::Human;
        people.crossObstacles.push_back(c);
    }
    // The dog lands between humans 0 and 1. A pick that drew among all four slots and moved on to
    // the next human would give human 1 about 1500 of 3000 draws and the others 750, well outside
    // the tolerance.
    people.crossObstacles.insert(people.crossObstacles.begin() + 1,
                                 CrossObstacle{9, "dog", {}, CrossObstacleType::Animal});
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        const CrossObstacle* pick = people.GetRandomObstacleByType(CrossObstacleType::Human, random);
        ASSERT_NE(pick, nullptr);
        // Must stay fatal and ahead of the count: the dog's id 9 would index past the
        // three-element array.
        ASSERT_EQ(pick->crossType, CrossObstacleType::Human);
        ++seen[pick->id];
    }
    // An even share is 3000 / 3 = 1000. The standard deviation is about 26, so a margin of 150 is
    // wide for chance but narrow enough to expose a skewed pick.
    for (int n : seen) EXPECT_NEAR(n, 1000, 150);
}

// Gives each test an engine and a scratch directory that is removed with its contents afterwards.
class CatalogueFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("streetscribe_catalogue_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces the same file on each call, so only the latest text can be read back. The temporary
    // stream closes at the end of its statement, which puts the text in the file before the path
    // is returned.
    std::string Write(const std::string& text) {
        const std::string file = (dir_ / "catalogue.json").string();
        std::ofstream(file) << text;
        return file;
    }

    engine::Engine engine_;
    fs::path dir_;
};

TEST_F(CatalogueFileTest, ABadRowIsLoggedWithFileAndRowAndLeftOut) {
    struct Case {
        const char* row;
        const char* problem;
    };
    // Used on both sides of the bad row, so the reader must carry on after an error. Both copies
    // have id 1 and both are expected to be kept: a repeated id is no reason to leave a row out.
    const std::string good =
        R"({"id": 1, "vehicleName": "Van", "vehicleSprite": "Cars/van", "currencyType": 0, "costPrice": 5,
            "healthPoint": 2, "storage": 1, "speedMove": 2.5})";
    // Each row breaks a single rule, so one error line is expected per case. The bad row is the
    // second in the list and is reported as row 1, counting from 0. The id 4294967296 is 2^32,
    // which would wrap to 0 if it were cut to 32 bits before the range check.
    for (const Case& c : {
             Case{R"("a row")", "row 1 of \"vehicles\" is not an object"},
             Case{R"({"vehicleName": "Van", "vehicleSprite": "x", "currencyType": 0, "costPrice": 5,
                 "healthPoint": 2, "storage": 1, "speedMove": 2.5})",
                  "row 1 of \"vehicles\": \"id\" is missing"},
             Case{
                 R"({"id": "1", "vehicleName": "Van", "vehicleSprite": "x", "currencyType": 0, "costPrice": 5,
                 "healthPoint": 2, "storage": 1, "speedMove": 2.5})",
                 "\"id\" must be a whole number"},
             Case{R"({"id": 4294967296, "vehicleName": "Van", "vehicleSprite": "x", "currencyType": 0,
                 "costPrice": 5, "healthPoint": 2, "storage": 1, "speedMove": 2.5})",
                  "\"id\" is 4294967296, outside"},
             Case{R"({"id": 1, "vehicleName": "", "vehicleSprite": "x", "currencyType": 0, "costPrice": 5,
                 "healthPoint": 2, "storage": 1, "speedMove": 2.5})",
                  "\"vehicleName\" must be a non-empty text"},
             Case{R"({"id": 1, "vehicleName": "Van", "vehicleSprite": "x", "currencyType": 3, "costPrice": 5,
                 "healthPoint": 2, "storage": 1, "speedMove": 2.5})",
                  "\"currencyType\" is 3, outside 0 to 2"},
             Case{R"({"id": 1, "vehicleName": "Van", "vehicleSprite": "x", "currencyType": 0, "costPrice": -5,
                 "healthPoint": 2, "storage": 1, "speedMove": 2.5})",
                  "\"costPrice\" is -5"},
             Case{R"({"id": 1, "vehicleName": "Van", "vehicleSprite": "x", "currencyType": 0, "costPrice": 5,
                 "healthPoint": 0, "storage": 1, "speedMove": 2.5})",
                  "\"healthPoint\" is 0"},
             Case{R"({"id": 1, "vehicleName": "Van", "vehicleSprite": "x", "currencyType": 0, "costPrice": 5,
                 "healthPoint": 2, "storage": 1, "speedMove": 1e300})",
                  "\"speedMove\" is 1e+300"},
         }) {
        const std::string file = Write(R"({"vehicles": [)" + good + "," + c.row + "," + good + "]}");
        engine::LogCapture log;
        VehiclePlayerCollection read = ReadVehiclePlayerCollection(engine_, file);
        EXPECT_EQ(read.vehicles.size(), 2u) << c.row;
        // Fatal because the checks below index the first line.
        ASSERT_EQ(log.Lines().size(), 1u) << c.row;
        EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
        EXPECT_NE(log.Lines()[0].text.find(file + ": "), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(c.problem), std::string::npos) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find("left out"), std::string::npos);
    }
}

TEST_F(CatalogueFileTest, AnUnreadableCatalogueIsEmptyAfterOneErrorLine) {
    // Three ways to fail: text that is not JSON, a list key holding a number, and a root that is
    // an array instead of an object.
    for (const char* text : {"not json", R"({"crossObstacles": 3})", "[]"}) {
        engine::LogCapture log;
        EXPECT_TRUE(ReadCrossObstacleCollection(engine_, Write(text)).crossObstacles.empty()) << text;
        EXPECT_EQ(log.Lines().size(), 1u) << text;
    }
    engine::LogCapture log;
    // Differs from the name Write() uses, since that file still exists after the loop.
    const std::string missing = (dir_ / "missing.json").string();
    EXPECT_TRUE(ReadCrossObstacleCollection(engine_, missing).crossObstacles.empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, missing + ": cannot open the catalogue file"), 1);
}

TEST_F(CatalogueFileTest, NoCatalogueAtTheAssetPathGivesNone) {
    const char* was = std::getenv("STREETSCRIBE_ASSETS");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string saved = was ? was : "";
    ::setenv("STREETSCRIBE_ASSETS", dir_.c_str(), 1);
    // Has to follow the change of the variable, so that the root is taken from the scratch
    // directory, which holds no catalogue.
    engine::ResetAssetsRoot();
    engine::LogCapture log;
    // Non-fatal checks from here on: a fatal one would return before the environment is restored
    // for later tests.
    EXPECT_EQ(LoadResourceController::GetVehicleObstacleCollection(engine_), nullptr);
    EXPECT_TRUE(log.Contains("no catalogue at asset path \"Collection/vehicle_obstacle_collection\""));
    // A variable that was not set is removed again rather than left set to an empty text.
    if (was)
        ::setenv("STREETSCRIBE_ASSETS", saved.c_str(), 1);
    else
        ::unsetenv("STREETSCRIBE_ASSETS");
    engine::ResetAssetsRoot();
}

}  // namespace
