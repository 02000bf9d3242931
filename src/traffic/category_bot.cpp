/*
 * Converts bot categories to their names and back through one table indexed by the enumeration's
 * value.
 */
#include "traffic/category_bot.h"

#include <array>

namespace {
// Position must equal value: "Bike" is at index 2 because CategoryBot::Bike is 2.
constexpr std::array<std::string_view, 6> kNames = {"People", "Car",       "Bike",
                                                    "Police", "Ambulance", "PoliceFollow"};
}

std::span<const std::string_view> CategoryBotNames() {
    return kNames;
}

std::string_view CategoryBotName(CategoryBot category) {
    // A negative value becomes a huge size_t and fails the bounds test.
    auto index = static_cast<size_t>(category);
    return index < kNames.size() ? kNames[index] : std::string_view();
}

std::optional<CategoryBot> ParseCategoryBot(std::string_view text) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == text) return static_cast<CategoryBot>(i);
    return std::nullopt;
}
