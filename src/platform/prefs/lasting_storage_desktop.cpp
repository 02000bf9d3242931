/*
 * Leaves flushing empty, because a committed save is already in the file.
 */
#include "platform/prefs/lasting_storage.h"

namespace engine {

const char* PrefsJournalMode() {
    return "wal";
}

void FlushToLastingStorage() {}

}  // namespace engine
