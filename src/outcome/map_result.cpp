#include "outcome/map_result.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "progress/util/saved_entries.h"

void MapResult::EndLevel(bool isWin) {
    if (!isWin || _keys <= 0) return;
    // Like the coin total, the key count stops at the largest count the store holds.
    Util::SavedEntries::SetKeyCounter(static_cast<int32_t>(
        std::min<int64_t>(int64_t{GetKeyPrefs()} + _keys, std::numeric_limits<int32_t>::max())));
}

int32_t MapResult::GetKeyPrefs() const {
    return Util::SavedEntries::KeyCounter();
}
