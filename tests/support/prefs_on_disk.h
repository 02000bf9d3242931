#pragma once
// What a preference store's files hold on disk at this moment. The store keeps its file locked for as
// long as it is open, so a second connection cannot read it; this copies the file and its write-ahead
// log into a fresh folder under dir and opens a store there, which sees exactly what reached the disk.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/prefs/prefs_store.h"

namespace prefs_on_disk {

inline std::unique_ptr<engine::PrefsStore> Open(const std::string& dir) {
    namespace fs = std::filesystem;
    static int copies = 0;
    const fs::path copy = fs::path(dir) / ("on_disk_" + std::to_string(++copies));
    fs::create_directories(copy);
    for (const char* suffix : {"", "-wal"}) {
        const fs::path from = fs::path(dir) / (std::string(engine::PrefsStore::kFileName) + suffix);
        std::error_code ec;
        if (fs::exists(from, ec))
            fs::copy_file(from, copy / from.filename(), fs::copy_options::overwrite_existing);
    }
    auto store = std::make_unique<engine::PrefsStore>();
    store->Open(copy.string());
    return store;
}

}  // namespace prefs_on_disk
