#pragma once
// The level's shared enumerations and their names as authored in level files and compared on tags.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Every tag the game compares is one of these names, spelled exactly and compared case-sensitively.
enum class Tag : int32_t {
    Player = 0,
    Map = 1,
    Road = 2,
    House = 3,
    Land = 4,
    LightTraffic = 5,
    CrossObstacle = 6,
    Crosswalk = 7,
    Point = 8,
    Obstacle_A = 9,
    Obstacle_B = 10,
    Target = 11,
    Coin = 12,
    Key = 13,
    Star = 14,
    Shop = 15,
    Obstace_Pool = 16,
};

// Pairs a car with the destinations and pickup points it may use; also picks its line colour.
enum class PointCategory : int32_t { ShopA = 0, ShopB = 1, ShopC = 2 };

// The side a contact comes from, as bot vehicles classify it.
enum class CollisionDirection : int32_t { Left = 0, Right = 1, Up = 2, Down = 3 };

// The direction a car faces on its start marker.
enum class RotatePlayer : int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

// Names in value order; empty text for a value outside the enumeration.
std::span<const std::string_view> TagNames();
std::span<const std::string_view> PointCategoryNames();
std::span<const std::string_view> CollisionDirectionNames();
std::span<const std::string_view> RotatePlayerNames();

std::string_view TagName(Tag tag);
std::string_view PointCategoryName(PointCategory category);
std::string_view CollisionDirectionName(CollisionDirection direction);
std::string_view RotatePlayerName(RotatePlayer rotate);

// Exact, case-sensitive parses: "player" is not "Player".
std::optional<Tag> ParseTag(std::string_view text);
std::optional<PointCategory> ParsePointCategory(std::string_view text);
std::optional<CollisionDirection> ParseCollisionDirection(std::string_view text);
std::optional<RotatePlayer> ParseRotatePlayer(std::string_view text);
