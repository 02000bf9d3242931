/*
 * Resolves a stored tile number to a tileset, a tile and its flips, with a default cell for
 * anything outside the grid or unmatched.
 */
#include "level/level_data.h"

TileCell GroundTiles::Cell(size_t layer, int32_t column, int32_t row) const {
    TileCell cell;
    if (layer >= layers.size() || column < 0 || row < 0 || column >= widthTiles || row >= heightTiles)
        return cell;
    size_t index = static_cast<size_t>(row) * widthTiles + column;
    // Covers a layer with fewer entries than the map size calls for.
    if (index >= layers[layer].gids.size()) return cell;
    uint32_t raw = layers[layer].gids[index];
    // The flips sit in the top bits: 0x80000005 is tile number 5, flipped horizontally.
    uint32_t gid = raw & kGidMask;
    if (gid == 0) return cell;
    for (size_t i = tilesets.size(); i-- > 0;) {
        const TilesetImage& set = tilesets[i];
        if (gid >= static_cast<uint32_t>(set.firstGid) &&
            gid < static_cast<uint32_t>(set.firstGid + set.tileCount)) {
            cell.tileset = static_cast<int32_t>(i);
            // With tilesets starting at 1 and 17, number 20 gives tileset 1, tile 3.
            cell.tile = static_cast<int32_t>(gid - set.firstGid);
            cell.flipHorizontal = raw & kFlipHorizontal;
            cell.flipVertical = raw & kFlipVertical;
            cell.flipDiagonal = raw & kFlipDiagonal;
            return cell;
        }
    }
    return cell;
}
