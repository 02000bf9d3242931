#pragma once
// The vehicle and obstacle catalogues: by numeric id, the vehicles a player can own, the obstacle
// vehicles and the crossing obstacles (people and animals), with a name, a sprite and a few numbers each.
// They are a data layer for the garage and level content; no game flow reads them yet.
//
// The catalogues are JSON files under assets/data/collection/, made from the authoring tables under
// assets/data/csv/ by tools/csv_to_catalogue.py. They are read as outside input: a row with a missing or
// mistyped field, an id or number out of range or an unknown enumeration value is logged with the file
// and its row and left out; the rest of the catalogue loads.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/sprite.h"
#include "progress/collection/progress_types.h"

namespace engine {
class Engine;
class Random;
}  // namespace engine

namespace Collection {

// Declared for player vehicles; no record carries it.
enum class VehicleType : int32_t { Bike = 0, Car = 1, BigCar = 2 };
enum class VehicleObstacleType : int32_t { Common = 0, Ambulance = 1, Police = 2 };
enum class CrossObstacleType : int32_t { Human = 0, Animal = 1 };

struct VehiclePlayer {
    int32_t id = 0;
    std::string vehicleName;
    engine::Sprite vehicleSprite;
    CurrencyType currencyType = CurrencyType::Coin;
    int32_t costPrice = 0;
    int32_t healthPoint = 0;
    int32_t storage = 0;
    float speedMove = 0;  // world units per second
};

struct VehicleObstacle {
    int32_t id = 0;
    std::string vehicleName;
    engine::Sprite vehicleSprite;
    int32_t healthPoint = 0;
    VehicleObstacleType vehicleType = VehicleObstacleType::Common;
};

struct CrossObstacle {
    int32_t id = 0;
    std::string crossName;
    engine::Sprite crossSprite;
    CrossObstacleType crossType = CrossObstacleType::Human;
};

// Ids need not be unique: every look-up by id takes the first match in catalogue order. A look-up that
// finds nothing returns none; asking for the sprite of a missing id, or a random entry of a type with no
// entries, logs a warning and returns none too.
class VehiclePlayerCollection {
  public:
    std::vector<VehiclePlayer> vehicles;

    const VehiclePlayer* GetVehicle(int32_t id) const;
    engine::Sprite GetVehicleSprite(int32_t id) const;
};

class VehicleObstacleCollection {
  public:
    std::vector<VehicleObstacle> vehicleObstacles;

    const VehicleObstacle* GetObstacle(int32_t id) const;
    engine::Sprite GetObstacleSprite(int32_t id) const;
    const VehicleObstacle* GetObstacleByType(VehicleObstacleType type) const;
    // A new list of every entry of the type, in catalogue order.
    std::vector<VehicleObstacle> GetObstaclesByType(VehicleObstacleType type) const;
    // One of the Common entries, each equally likely.
    const VehicleObstacle* GetRandomCommonObstacle(engine::Random& random) const;
};

class CrossObstacleCollection {
  public:
    std::vector<CrossObstacle> crossObstacles;

    const CrossObstacle* GetObstacle(int32_t id) const;
    engine::Sprite GetObstacleSprite(int32_t id) const;
    const CrossObstacle* GetObstacleByType(CrossObstacleType type) const;
    std::vector<CrossObstacle> GetObstaclesByType(CrossObstacleType type) const;
    const CrossObstacle* GetRandomObstacleByType(CrossObstacleType type, engine::Random& random) const;
};

// Readers of one catalogue file. Sprites are loaded through the engine's asset loader (none without one).
// A file that cannot be read or is not a catalogue gives an empty catalogue after one error line.
VehiclePlayerCollection ReadVehiclePlayerCollection(engine::Engine& engine, const std::string& file);
VehicleObstacleCollection ReadVehicleObstacleCollection(engine::Engine& engine, const std::string& file);
CrossObstacleCollection ReadCrossObstacleCollection(engine::Engine& engine, const std::string& file);

// Loads each catalogue from its asset path, asking the asset loader again on every call; none, after an
// error line, when nothing is at the path.
class LoadResourceController {
  public:
    LoadResourceController() = delete;
    static std::shared_ptr<VehiclePlayerCollection> GetVehiclePlayerCollection(engine::Engine& engine);
    static std::shared_ptr<VehicleObstacleCollection> GetVehicleObstacleCollection(engine::Engine& engine);
    static std::shared_ptr<CrossObstacleCollection> GetCrossObstacleCollection(engine::Engine& engine);
};

}  // namespace Collection

namespace Util {

// The asset paths of the three catalogues.
struct PathResouce {
    static constexpr const char* VehiclePlayerCollection = "Collection/vehicle_player_collection";
    static constexpr const char* VehicleObstacleCollection = "Collection/vehicle_obstacle_collection";
    static constexpr const char* CrossObstacleCollection = "Collection/cross_obstacle_collection";
};

// The project files of each catalogue's authoring table and of the catalogue made from it; for the
// authoring tools only, nothing reads them while the game runs.
struct PathCollectionUtils {
    static constexpr const char* VehiclePlayerCsv = "assets/data/csv/vehicle_player_collection.csv";
    static constexpr const char* VehicleObstacleCsv = "assets/data/csv/vehicle_obstacle_collection.csv";
    static constexpr const char* CrossObstacleCsv = "assets/data/csv/cross_obstacle_collection.csv";
    static constexpr const char* VehiclePlayerCollection =
        "assets/data/collection/vehicle_player_collection.json";
    static constexpr const char* VehicleObstacleCollection =
        "assets/data/collection/vehicle_obstacle_collection.json";
    static constexpr const char* CrossObstacleCollection =
        "assets/data/collection/cross_obstacle_collection.json";
};

}  // namespace Util
