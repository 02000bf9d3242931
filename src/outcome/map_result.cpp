/*
 * Adds a won level's keys to the saved key count, or works out the text that sum would give
 * without storing it; both use one capped addition, so they agree.
 */
#include "outcome/map_result.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "progress/util/saved_entries.h"

namespace {

// Like the coin total, the key count stops at the largest count the store holds.
int32_t CountAfter(int32_t saved, int32_t keys) {
    // The sum is taken in 64 bits, so 2147483647 + 1 is capped instead of overflowing.
    return static_cast<int32_t>(
        std::min<int64_t>(int64_t{saved} + keys, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void MapResult::EndLevel(bool isWin) {
    if (isWin) AddWonKeys(_keys);
}

void MapResult::AddWonKeys(int32_t keys) {
    if (keys <= 0) return;
    Util::SavedEntries::SetKeyCounter(CountAfter(Util::SavedEntries::KeyCounter(), keys));
}

std::string MapResult::KeyCounterAfterWin(int32_t keys) {
    if (keys <= 0) return Util::SavedEntries::KeyCounterText();
    return std::to_string(CountAfter(Util::SavedEntries::KeyCounter(), keys));
}

int32_t MapResult::GetKeyPrefs() const {
    return Util::SavedEntries::KeyCounter();
}
