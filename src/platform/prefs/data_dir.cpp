/*
 * Picks the folder for saved files and creates it. A given override wins; otherwise SDL is asked,
 * and a folder under the working directory stands in when SDL has none to offer.
 */
#include "platform/prefs/data_dir.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "platform/core/log.h"

namespace engine {

namespace {

void EnsureDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Debug::LogError("data folder: cannot create '" + dir + "' (" + ec.message() + ")");
}

}  // namespace

std::string DefaultDataDir() {
    // SDL_GetPrefPath creates the folder itself and needs no SDL_Init.
    if (char* path = SDL_GetPrefPath("streetscribe", "streetscribe")) {
        std::string dir = path;
        // The string above holds its own copy, so SDL's buffer can go back to SDL's allocator.
        SDL_free(path);
        return dir;
    }
    std::error_code ec;
    std::filesystem::path fallback = std::filesystem::current_path(ec) / "streetscribe-data";
    Debug::LogError(std::string("data folder: no per-user folder available (") + SDL_GetError() +
                    "); using " + fallback.string());
    EnsureDir(fallback.string());
    // SDL's path ends in a separator, so the fallback gets one too.
    return fallback.string() + "/";
}

std::string ResolveDataDir(std::string_view overrideDir) {
    if (overrideDir.empty()) return DefaultDataDir();
    std::string dir(overrideDir);
    EnsureDir(dir);
    return dir;
}

}  // namespace engine
