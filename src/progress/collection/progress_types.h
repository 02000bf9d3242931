#pragma once
// The enumerations of saved progress: which stat of a vehicle a record talks about, and the currency a
// catalogue vehicle is priced in. Both are saved as their integer values.
#include <cstdint>
#include <string_view>

namespace Collection {

// The upgradable stats of a vehicle; the value names are the display text of the upgrade rows.
enum class StatsType : int32_t {
    Speed = 0,
    Health = 1,
    Earning = 2,
};

enum class CurrencyType : int32_t {
    Coin = 0,
    Ruby = 1,
    Free = 2,
};

// True when value names a StatsType (a saved integer may hold anything).
constexpr bool IsStatsType(int64_t value) {
    return value >= 0 && value <= 2;
}
constexpr bool IsCurrencyType(int64_t value) {
    return value >= 0 && value <= 2;
}

// "Speed", "Health", "Earning"; a value outside the enumeration reads as "Unknown".
std::string_view StatsTypeName(StatsType type);
// "Coin", "Ruby", "Free"; a value outside the enumeration reads as "Unknown".
std::string_view CurrencyTypeName(CurrencyType type);

}  // namespace Collection
