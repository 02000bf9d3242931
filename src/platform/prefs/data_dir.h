#pragma once
// Where the game keeps its saved files.
#include <string>
#include <string_view>

namespace engine {

// The per-user data folder (created when missing), ending in a path separator.
std::string DefaultDataDir();

// The folder to use: overrideDir (from --data-dir) when given, else DefaultDataDir(). Either is created
// when missing; when that fails an error is logged and the folder is still returned, so the preference
// store reports the problem and falls back to memory.
std::string ResolveDataDir(std::string_view overrideDir);

}  // namespace engine
