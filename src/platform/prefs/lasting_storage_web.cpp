#include <emscripten.h>

#include "platform/prefs/lasting_storage.h"

namespace engine {

const char* PrefsJournalMode() {
    return "delete";
}

void FlushToLastingStorage() {
    // The page's shell owns the mirror (see web/pre.js); without it (a bare module) nothing is lasting.
    EM_ASM({
        if (Module["streetscribeFlushStorage"]) Module["streetscribeFlushStorage"]();
    });
}

}  // namespace engine
