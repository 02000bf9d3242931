/*
 * Maps the two saved-progress enumerations to fixed words, one switch for each; a value cast from
 * an integer that matches no enumerator, such as 7, falls out of its switch and reads as
 * "Unknown".
 */
#include "progress/collection/progress_types.h"

namespace Collection {

std::string_view StatsTypeName(StatsType type) {
    switch (type) {
        case StatsType::Speed:
            return "Speed";
        case StatsType::Health:
            return "Health";
        case StatsType::Earning:
            return "Earning";
    }
    return "Unknown";
}

std::string_view CurrencyTypeName(CurrencyType type) {
    switch (type) {
        case CurrencyType::Coin:
            return "Coin";
        case CurrencyType::Ruby:
            return "Ruby";
        case CurrencyType::Free:
            return "Free";
    }
    return "Unknown";
}

}  // namespace Collection
