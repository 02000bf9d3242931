#pragma once
// The kind of a bot road user: how it turns and which sound it plays at its waypoints, and what touching
// it costs a player car (read by the player's contact rules).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

enum class CategoryBot : int32_t {
    People = 0,
    Car = 1,
    Bike = 2,
    Police = 3,
    Ambulance = 4,
    PoliceFollow = 5,  // the pursuing police car: its route never restarts
};

// Names in value order, as authored in level files.
std::span<const std::string_view> CategoryBotNames();
// Empty text for a value outside the enumeration.
std::string_view CategoryBotName(CategoryBot category);
// Exact, case-sensitive.
std::optional<CategoryBot> ParseCategoryBot(std::string_view text);
