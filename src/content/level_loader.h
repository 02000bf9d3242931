#pragma once
// Level templates from Tiled map files (.tmj, JSON): reads each file once and caches the result. The file
// is parsed (tiled_map), checked as a whole (level_rules) and, when clean, made a template whose every
// spawn builds a fresh level tree (level_builder). A file with any error gives no template: the errors
// name the file, the object id and the reason.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/tiled_map.h"
#include "level/catalogues.h"
#include "platform/core/template.h"

namespace content {

struct LevelLoadResult {
    engine::TemplateRef levelTemplate;  // null when the level has errors
    std::vector<LevelError> errors;
    std::vector<LevelError> warnings;  // the level plays, but something is off (a missing sprite file)
};

struct LevelLoaderOptions {
    std::string assetsRoot;  // holds sprites/; empty: the game's assets folder
    // When set, template names in levels must be registered here (the star, the bots).
    const engine::TemplateRegistry* templates = nullptr;
    bool logProblems = true;  // write each error and warning to the debug log
};

// The folder of the game's assets.
std::string DefaultAssetsRoot();

class LevelLoader {
  public:
    explicit LevelLoader(LevelLoaderOptions options = {});
    ~LevelLoader();

    // Parses the file on first use; later calls return the cached result.
    const LevelLoadResult& Load(const std::string& path);
    // Parses text as the file `fileName`; external tilesets resolve against `folder`. Not cached.
    LevelLoadResult Parse(std::string_view text, const std::string& fileName, const std::string& folder);
    // The level catalogue, each level loaded at the first use of its list (by a loader of its own with
    // these options, so this one need not outlive it).
    MapInfoSO LoadMapCatalogue(const std::string& catalogPath);

    const LevelLoaderOptions& options() const { return options_; }

  private:
    const LoadedTileset* LoadTileset(const std::string& path, std::string& error);

    LevelLoaderOptions options_;
    std::map<std::string, LevelLoadResult> levels_;
    std::map<std::string, std::unique_ptr<LoadedTileset>> tilesets_;
    std::map<std::string, std::string> tilesetErrors_;
};

}  // namespace content
