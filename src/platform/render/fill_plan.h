#pragma once
// What a frame needs to know to write fewer pixels: which texels of a texture are fully opaque, which
// screen pixels an opaque draw is sure to write, and whether a set of such boxes covers an area.
//
// Pixel boxes are half-open ranges of pixel indices, [x0, x1) x [y0, y1), origin top left, y down.
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine {

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool contains(const PixelBox& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    PixelBox clippedTo(const PixelBox& o) const;
    bool operator==(const PixelBox&) const = default;
};

// The pixels whose centres lie inside the rectangle [x0, x1] x [y0, y1] by more than a hair: a
// triangle pair drawn over that rectangle writes every one of them, whatever the rasteriser's rule for
// pixels on an edge.
PixelBox PixelsSurelyInside(float x0, float y0, float x1, float y1);
// The pixels a draw with these bounds may touch, with a pixel to spare on every side.
PixelBox PixelsMaybeTouched(float x0, float y0, float x1, float y1);
// The pixels whose centres lie inside the rectangle or on its edges, with a margin for the rasteriser's
// snapping of vertices to its subpixel grid: no draw with these bounds writes a pixel outside them.
PixelBox PixelsPossiblyWritten(float x0, float y0, float x1, float y1);

// The part of the area that no box covers, as boxes that do not overlap.
std::vector<PixelBox> Uncovered(const std::vector<PixelBox>& boxes, const PixelBox& area);
// Whether the union of the boxes covers the whole area.
bool Covers(const std::vector<PixelBox>& boxes, const PixelBox& area);

// The area of a triangle inside the screen rectangle [0, w] x [0, h].
double ClippedTriangleArea(float ax, float ay, float bx, float by, float cx, float cy, float w, float h);

// The fully opaque texels of an image (alpha 255), as runs per row.
class OpaqueTexels {
  public:
    // Every texel opaque.
    static OpaqueTexels Full(int width, int height);
    // From the pixels about to be uploaded. A format whose alpha cannot be read counts as not opaque.
    static OpaqueTexels FromSurface(SDL_Surface* surface);
    // The texels inside any of the boxes (what opaque draws into a render target covered).
    static OpaqueTexels FromBoxes(int width, int height, const std::vector<PixelBox>& boxes);

    int width() const { return width_; }
    int height() const { return height_; }
    bool full() const { return full_; }
    // The texels that are not fully transparent lie in this box (the whole image when not known).
    PixelBox visible() const { return visible_; }
    bool none() const { return !full_ && runs_.empty(); }

    // Rows [y0, y1) searched for the longest band of consecutive rows in which every texel of columns
    // [x0, x1) is opaque; returns it as [first, last) (empty when there is none).
    struct Band {
        int first = 0, last = 0;
    };
    Band OpaqueRows(int x0, int x1, int y0, int y1) const;

  private:
    bool RowOpaque(int y, int x0, int x1) const;

    struct Run {
        int32_t x0, x1;
    };
    int width_ = 0, height_ = 0;
    bool full_ = false;
    PixelBox visible_;
    std::vector<int32_t> rowStart_;  // runs of row y are runs_[rowStart_[y]] .. runs_[rowStart_[y + 1]]
    std::vector<Run> runs_;
};

}  // namespace engine
