#pragma once
// Where the game's files live and how an asset path ("Sprites/Map/house_1") becomes a file on disk.
//
// The assets root is, in order: the folder named by the environment variable STREETSCRIBE_ASSETS; an
// "assets" folder next to the executable (or one level up, for build trees); the source tree's assets
// folder compiled in as STREETSCRIBE_SOURCE_ASSETS.
//
// An asset path names folders below the root with "/" and may leave out the extension. Every segment is
// matched case-insensitively when no exact match exists, so "Sprites/Map/house_1" finds
// assets/sprites/Map/house_1.svg. A path whose first segment is not a folder of the root is looked up
// under the sprites folder ("Map/house_1").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The assets root folder (without a trailing slash), found once and then cached.
std::string AssetsRoot();
// Forgets the cached root so that the next call looks again (tests that change STREETSCRIBE_ASSETS).
void ResetAssetsRoot();

// The existing file for an asset path, trying each of the extensions in order when the path has none
// of them; nullopt when nothing matches. `tried` receives the candidates for an error line.
std::optional<std::string> ResolveAssetPath(std::string_view assetPath,
                                            const std::vector<std::string>& extensions,
                                            std::string* tried = nullptr);

// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& file);

}  // namespace engine
