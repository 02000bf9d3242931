#pragma once
// Data the level loader leaves on a level: the tile grid of the ground and the level's own metadata.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

// One tileset image cut into a grid of tiles (Tiled's "firstgid" numbering).
struct TilesetImage {
    std::string name;
    std::string image;  // relative to assets/sprites when it lies there, else as resolved
    int32_t firstGid = 1;
    int32_t tileCount = 0;
    int32_t columns = 0;
    int32_t tileWidthPx = 64;
    int32_t tileHeightPx = 64;
    int32_t imageWidthPx = 0;
    int32_t imageHeightPx = 0;
    int32_t marginPx = 0;
    int32_t spacingPx = 0;

    struct Rect {
        int32_t x = 0, y = 0, w = 0, h = 0;  // pixels, origin top left of the image
    };
    Rect SourceRect(int32_t localTile) const {
        int32_t col = columns > 0 ? localTile % columns : 0;
        int32_t row = columns > 0 ? localTile / columns : 0;
        return {marginPx + col * (tileWidthPx + spacingPx), marginPx + row * (tileHeightPx + spacingPx),
                tileWidthPx, tileHeightPx};
    }
};

struct TileLayerData {
    std::string name;
    float opacity = 1;
    std::vector<uint32_t> gids;  // row by row from the top row, Tiled's gids with flip bits; 0 = empty
};

// One cell of a tile layer, resolved against the tilesets.
struct TileCell {
    int32_t tileset = -1;  // index in GroundTiles::tilesets; -1 for an empty cell
    int32_t tile = -1;     // tile index within that tileset
    bool flipHorizontal = false;
    bool flipVertical = false;
    bool flipDiagonal = false;  // swap x and y before the other flips (Tiled's 90° rotations)
};

// The ground of a level as authored: tile layers, bottom first. The loader draws them into the level's
// static layer; the grid stays for queries (which tile lies where).
class GroundTiles : public engine::Component {
  public:
    int32_t widthTiles = 0;
    int32_t heightTiles = 0;
    std::vector<TilesetImage> tilesets;
    std::vector<TileLayerData> layers;

    static constexpr uint32_t kFlipHorizontal = 0x80000000u;
    static constexpr uint32_t kFlipVertical = 0x40000000u;
    static constexpr uint32_t kFlipDiagonal = 0x20000000u;
    static constexpr uint32_t kGidMask = 0x0FFFFFFFu;

    // Row 0 is the top row, as in the editor.
    TileCell Cell(size_t layer, int32_t column, int32_t row) const;
    // Centre of a cell in the ground object's frame (1 tile = 1 world unit, map centred, y up).
    engine::Vec3 CellCentre(int32_t column, int32_t row) const {
        return {column + 0.5f - widthTiles * 0.5f, heightTiles * 0.5f - row - 0.5f, 0};
    }
};

// The level file's own metadata.
class LevelInfo : public engine::Component {
  public:
    std::string file;      // the file the level was loaded from
    std::string title;     // shown to the player
    std::string solution;  // the intended solution in words, for designers and testers
};
