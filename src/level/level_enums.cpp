/*
 * Translates the level enumerations to their authored names and back, using one constexpr table
 * per enumeration in which a name's position is the enumerator's value. The public functions only
 * pick the table: NameOf indexes it with a bounds check, Parse searches it from the front. The
 * returned views and spans refer to static data, so callers may keep them.
 */
#include "level/level_enums.h"

#include <array>

namespace {

// Each name must sit at the index equal to its Tag value: "Coin" at index 12 is Tag::Coin = 12. A
// name inserted mid-table without renumbering the enum shifts all later tags.
constexpr std::array<std::string_view, 17> kTagNames = {
    "Player",        "Map",       "Road",  "House",      "Land",        "LightTraffic",
    "CrossObstacle", "Crosswalk", "Point", "Obstacle_A", "Obstacle_B",  "Target",
    "Coin",          "Key",       "Star",  "Shop",       "Obstace_Pool"};
constexpr std::array<std::string_view, 3> kPointCategoryNames = {"ShopA", "ShopB", "ShopC"};
constexpr std::array<std::string_view, 4> kCollisionDirectionNames = {"Left", "Right", "Up", "Down"};
// The order differs from the collision table: "Left" is 2 here but 0 there, so the two cannot
// share one array.
constexpr std::array<std::string_view, 4> kRotatePlayerNames = {"Up", "Down", "Left", "Right"};

template <class E, size_t N>
std::string_view NameOf(E value, const std::array<std::string_view, N>& names) {
    // The signed index lets a negative value be rejected before the cast to size_t; for Tag, both
    // -1 and 17 give empty text.
    auto index = static_cast<int32_t>(value);
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : std::string_view{};
}

template <class E, size_t N>
std::optional<E> Parse(std::string_view text, const std::array<std::string_view, N>& names) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace

std::span<const std::string_view> TagNames() {
    return kTagNames;
}
std::span<const std::string_view> PointCategoryNames() {
    return kPointCategoryNames;
}
std::span<const std::string_view> CollisionDirectionNames() {
    return kCollisionDirectionNames;
}
std::span<const std::string_view> RotatePlayerNames() {
    return kRotatePlayerNames;
}

std::string_view TagName(Tag tag) {
    return NameOf(tag, kTagNames);
}
std::string_view PointCategoryName(PointCategory category) {
    return NameOf(category, kPointCategoryNames);
}
std::string_view CollisionDirectionName(CollisionDirection direction) {
    return NameOf(direction, kCollisionDirectionNames);
}
std::string_view RotatePlayerName(RotatePlayer rotate) {
    return NameOf(rotate, kRotatePlayerNames);
}

std::optional<Tag> ParseTag(std::string_view text) {
    return Parse<Tag>(text, kTagNames);
}
std::optional<PointCategory> ParsePointCategory(std::string_view text) {
    return Parse<PointCategory>(text, kPointCategoryNames);
}
std::optional<CollisionDirection> ParseCollisionDirection(std::string_view text) {
    return Parse<CollisionDirection>(text, kCollisionDirectionNames);
}
std::optional<RotatePlayer> ParseRotatePlayer(std::string_view text) {
    return Parse<RotatePlayer>(text, kRotatePlayerNames);
}
