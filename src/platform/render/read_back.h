#pragma once
// Copying pixels of the current render target into a texture, as the render backend keeps a still
// panel's picture; plain SDL, so that a bare replay of the game's drawing (draw_log_replay.h) does the
// same work the same way.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

// Rows of the target read back at once.
constexpr int kReadBackBandRows = 32;

// Reads `from` (target pixels) into the texture, whose size it is, a band of kReadBackBandRows rows at a
// time through `buffer`: a buffer of the whole box (and SDL's own copy of it while it reads) would hold
// a screenful of pixels twice more at the busiest moment, a popup opening. A null texture: read only.
// False when a read or an update failed.
inline bool ReadBackInBands(SDL_Renderer* renderer, const SDL_Rect& from, SDL_Texture* into,
                            std::vector<uint32_t>& buffer) {
    if (from.w <= 0 || from.h <= 0) return false;
    const int bandRows = std::min(kReadBackBandRows, from.h);
    buffer.resize(static_cast<size_t>(from.w) * bandRows);
    for (int y = 0; y < from.h; y += bandRows) {
        const int rows = std::min(bandRows, from.h - y);
        const SDL_Rect screen{from.x, from.y + y, from.w, rows};
        const SDL_Rect band{0, y, from.w, rows};
        if (SDL_RenderReadPixels(renderer, &screen, SDL_PIXELFORMAT_ARGB8888, buffer.data(), from.w * 4) != 0)
            return false;
        if (into && SDL_UpdateTexture(into, &band, buffer.data(), from.w * 4) != 0) return false;
    }
    return true;
}

}  // namespace engine
