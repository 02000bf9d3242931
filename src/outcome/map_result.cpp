#include "outcome/map_result.h"

#include <string>

#include "progress/util/saved_entries.h"

void MapResult::EndLevel(bool isWin) {
    if (!isWin || _keys <= 0) return;
    Util::SavedEntries::SetKeyCounter(GetKeyPrefs() + _keys);
}

int32_t MapResult::GetKeyPrefs() const {
    return Util::SavedEntries::KeyCounter();
}
