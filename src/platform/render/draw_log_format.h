#pragma once
// The draw log's file layout, shared by the game that writes it (draw_log.h) and the bare program that
// replays it (draw_log_replay.h). The file is read on the machine that wrote it: numbers are in the
// machine's own byte order.
//
//   header: magic "SSDRAWLG", u32 version, i32 window width, i32 window height (the window's size in
//           screen coordinates, as the game opened it)
//   then records, each a tag byte followed by its fields:
//     Texture  u32 id, i32 w, i32 h, u32 format, i32 access, i32 scale mode, u8 has pixels,
//              then, with pixels, h rows of w * bytes-per-pixel bytes in the texture's format
//     Destroy  u32 id
//     Clear    u32 target id, u8 r g b a                         (the whole target)
//     Boxes    u32 target id, u8 r g b a, u32 blend, u32 n, n * i32 x y w h
//     Geometry u32 target id, u32 texture id, u32 blend, i32 clip x y w h (w 0: none),
//              u32 vertex count, u32 index count, vertices (SDL_Vertex), indices (i32)
//     Readback u32 target id, u32 texture id, i32 x y w h   (those pixels of the target into the texture)
//     Screen   the whole screen's pixels read back as RGBA32 (a screenshot)
//     Present / Flush   the frame's end, shown or only run
// Id 0 is the screen as a target and no texture in a draw.
#include <cstdint>

namespace engine::drawlog {

inline constexpr char kMagic[8] = {'S', 'S', 'D', 'R', 'A', 'W', 'L', 'G'};
inline constexpr uint32_t kVersion = 1;

enum class Tag : uint8_t {
    Texture = 'T',
    Destroy = 'D',
    Clear = 'C',
    Boxes = 'B',
    Geometry = 'G',
    Readback = 'R',
    Screen = 'S',
    Present = 'P',
    Flush = 'F',
};

// Bounds a reader holds a record to before allocating for it.
inline constexpr int kMaxSide = 16384;
inline constexpr uint32_t kMaxVertices = 1u << 22;
inline constexpr uint32_t kMaxIndices = 1u << 24;
inline constexpr uint32_t kMaxBoxes = 1u << 16;

}  // namespace engine::drawlog
