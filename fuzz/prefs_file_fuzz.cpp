// Feeds arbitrary bytes to the preference store as the data folder's database file, as a damaged disk or
// a hand-edited save would leave it, then reads every entry the game reads at start through its own
// readers and saves one change. Whatever the file holds, the store must open (the file itself, or a fresh
// one after moving it aside), give each reader a value, and keep a change it acknowledged: reopened, the
// folder holds it. No crash, no hang, no sanitizer report.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"
#include "saved_records.h"

namespace {

namespace fs = std::filesystem;

// Every saved entry of the game through the reader the game uses for it.
void ReadEverything() {
    using Util::SavedEntries;
    fuzzing::ReadEverySavedRecord();
    SavedEntries::CurrentMapIndex(0, 40);
    SavedEntries::PlayerSelected(6);
    SavedEntries::StartWithGoButton();
    SavedEntries::Volume(SavedEntries::VolumeSwitch::Music);
    SavedEntries::Volume(SavedEntries::VolumeSwitch::SoundEffects);
    for (const char* vehicle : {"Car_1", "Car_2"}) {
        SavedEntries::VehicleHealth(vehicle, 3);
        SavedEntries::VehicleSpeed(vehicle, 2.f);
        SavedEntries::VehicleEarning(vehicle, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = [] {
        engine::Debug::SetConsoleEnabled(false);
        return fs::temp_directory_path() / ("prefs_file_fuzz_" + std::to_string(::getpid()));
    }();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const fs::path file = dir / engine::PrefsStore::kFileName;
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        __builtin_trap();  // the fuzzer cannot do its work without the file
    }

    {
        // Without syncs: what is checked is reading the file and keeping a save until the next open, not
        // surviving a power cut, and each sync would cost the fuzzer most of its runs.
        engine::PrefsStore store(engine::PrefsStore::Durability::Off);
        if (!store.Open(dir.string())) __builtin_trap();  // a writable folder always gives a store
        engine::PrefsStore::Install(&store);
        ReadEverything();
        // The game's first save of a run: a coin award, flushed at once.
        Database::CurrencyData::AddCurrencyCoin(7);
        store.SetString("fuzz_probe", "kept");
        const bool saved = store.Save();
        if (!store.IsReadOnly() && !saved) __builtin_trap();  // a writable store keeps what it is given
        engine::PrefsStore::Install(nullptr);
    }
    {
        engine::PrefsStore again(engine::PrefsStore::Durability::Off);
        if (!again.Open(dir.string())) __builtin_trap();
        if (again.GetString("fuzz_probe") != "kept") __builtin_trap();  // the acknowledged save is there
    }
    fs::remove_all(dir, ec);
    return 0;
}
