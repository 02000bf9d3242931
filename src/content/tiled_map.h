#pragma once
// Reads Tiled files (.tmj maps, .tsj tilesets; JSON) into a LevelDescription: the map's size, tilesets and
// tile layers, and each object with its shape in world units, its class from the level-class table and its
// custom properties checked against that class's rules. It knows nothing of scene objects: building a level
// from the description is level_builder's job, and the rules a whole level must keep are level_rules'.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/level_classes.h"
#include "platform/core/template.h"

namespace content {

struct LevelError {
    std::string file;
    int objectId = 0;  // 0: the map itself
    std::string reason;
    std::string Text() const;  // "level_01.tmj: object 7: missing required property 'pointCategory'"
};

// A tileset file as read once: a grid image or an image collection, with the classes of its tiles.
struct LoadedTileset {
    TilesetImage grid;
    bool collection = false;  // one image per tile instead of a grid
    struct Tile {
        std::string image;
        std::string className;
    };
    std::map<int32_t, Tile> tiles;
};

// Finds an external tileset by its resolved path (the loader caches them); null with `error` set on failure.
using TilesetSource = std::function<const LoadedTileset*(const std::string& path, std::string& error)>;

struct TiledParseOptions {
    std::string assetsRoot;  // holds sprites/; sprite paths are made relative to it
    const engine::TemplateRegistry* templates = nullptr;  // when set, template names must be registered here
};

struct ParsedMap {
    std::shared_ptr<LevelDescription> level;  // null when the file is not a readable map at all
    std::vector<LevelError> errors;
    std::vector<LevelError> warnings;
};

// Parses the text of the map file `fileName`; external tilesets resolve against `folder`. Every problem
// is collected, not only the first.
ParsedMap ParseTiledMap(std::string_view text, const std::string& fileName,
                        const std::filesystem::path& folder, const TiledParseOptions& options,
                        const TilesetSource& tilesets);

// Parses a tileset file's text; `folder` is the file's own folder. Null with `error` set on failure.
std::unique_ptr<LoadedTileset> ParseTiledTileset(std::string_view text, const std::filesystem::path& folder,
                                                 const std::string& assetsRoot, std::string& error);

}  // namespace content
