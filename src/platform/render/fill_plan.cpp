/*
 * Rounds float rectangles to whole pixels, subtracts boxes from an area and records where an image
 * is fully opaque. The rounding functions err inwards or outwards, so a caller picks the one whose
 * error it can afford. Uncovered does the subtraction, and Covers only asks whether anything is
 * left of it. An OpaqueTexels comes from one of its factories and is in one of three states: full,
 * nothing known opaque, or runs for each row. FromBoxes uses Covers to detect the full state, and
 * OpaqueRows answers from whichever state it finds.
 */
#include "platform/render/fill_plan.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Keeps a pixel centre that lies on an edge up to float rounding out of "surely inside".
constexpr float kHair = 1e-3f;
// More than a GPU's vertex snapping moves a vertex (8 subpixel bits and less).
constexpr float kSnap = 1.0f / 64;
}  // namespace

// Boxes that do not meet give an inverted result, such as {5, 0, 2, 2} from {0, 0, 2, 2} and {5,
// 0, 8, 2}, so callers test empty() before using it.
PixelBox PixelBox::clippedTo(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

PixelBox PixelsSurelyInside(float x0, float y0, float x1, float y1) {
    // Pixel i's centre is i + 0.5: inside when x0 < i + 0.5 < x1.
    auto first = [](float lo) { return static_cast<int>(std::ceil(lo - 0.5f + kHair)); };
    // The end is exclusive, hence the + 1. For the range 2.5 to 5.5 the centres of pixels 2 and 5
    // lie on the edges and are left out, which gives [3, 5).
    auto end = [](float hi) { return static_cast<int>(std::floor(hi - 0.5f - kHair)) + 1; };
    return {first(x0), first(y0), end(x1), end(y1)};
}

// Rounds outwards and then adds a pixel: 2.5 to 5.5 becomes [1, 7).
PixelBox PixelsMaybeTouched(float x0, float y0, float x1, float y1) {
    auto first = [](float lo) { return static_cast<int>(std::floor(lo)) - 1; };
    auto end = [](float hi) { return static_cast<int>(std::ceil(hi)) + 1; };
    return {first(x0), first(y0), end(x1), end(y1)};
}

PixelBox PixelsPossiblyWritten(float x0, float y0, float x1, float y1) {
    auto first = [](float lo) { return static_cast<int>(std::ceil(lo - 0.5f - kSnap)); };
    auto end = [](float hi) { return static_cast<int>(std::floor(hi - 0.5f + kSnap)) + 1; };
    return {first(x0), first(y0), end(x1), end(y1)};
}

// Cuts the area into vertical strips at every box edge and sweeps each strip downwards for gaps. A
// box {2, 3, 6, 7} in an area of 10 x 10 leaves {0, 0, 2, 10}, {2, 0, 6, 3}, {2, 7, 6, 10} and {6,
// 0, 10, 10}.
std::vector<PixelBox> Uncovered(const std::vector<PixelBox>& boxes, const PixelBox& area) {
    std::vector<PixelBox> out;
    if (area.empty()) return out;
    std::vector<PixelBox> in;
    std::vector<int> xs{area.x0, area.x1};
    for (const PixelBox& b : boxes) {
        PixelBox c = b.clippedTo(area);
        if (c.empty()) continue;
        // One box hides the whole area; out is still empty here, which means nothing is uncovered.
        if (c == area) return out;
        in.push_back(c);
        xs.push_back(c.x0);
        xs.push_back(c.x1);
    }
    // Duplicate edges have to go, or they would make strips of zero width.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    // In each vertical strip between two box edges, the rows no box covers; a gap that continues one of
    // the strip to the left widens that box instead of starting another.
    std::vector<std::pair<int, int>> spans;
    std::vector<size_t> open, next;  // boxes of out that end at the current strip's left edge
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int sx0 = xs[i], sx1 = xs[i + 1];
        spans.clear();
        // No box edge falls inside a strip, so a box either spans it fully or misses it.
        for (const PixelBox& b : in)
            if (b.x0 <= sx0 && b.x1 >= sx1) spans.push_back({b.y0, b.y1});
        // The sweep below needs the spans ordered by their top edge.
        std::sort(spans.begin(), spans.end());
        next.clear();
        auto gap = [&](int y0, int y1) {
            for (size_t k : open)
                if (out[k].y0 == y0 && out[k].y1 == y1) {
                    // The boxes are held as indices into out, since the push_back below may move
                    // its elements.
                    out[k].x1 = sx1;
                    next.push_back(k);
                    return;
                }
            next.push_back(out.size());
            out.push_back({sx0, y0, sx1, y1});
        };
        int reached = area.y0;
        for (auto [y0, y1] : spans) {
            if (y0 > reached) gap(reached, y0);
            // A span can end above an earlier one: after (0, 8), the span (2, 4) must leave
            // reached at 8.
            reached = std::max(reached, y1);
        }
        if (reached < area.y1) gap(reached, area.y1);
        open.swap(next);
    }
    return out;
}

// An empty area counts as covered, even by no boxes at all.
bool Covers(const std::vector<PixelBox>& boxes, const PixelBox& area) {
    return Uncovered(boxes, area).empty();
}

// Clips the triangle to the screen when it sticks out, then takes the polygon's area from its
// corners. A triangle wholly off screen ends with no corners and gives 0.
double ClippedTriangleArea(float ax, float ay, float bx, float by, float cx, float cy, float w, float h) {
    struct P {
        float x, y;
    };
    P poly[16] = {{ax, ay}, {bx, by}, {cx, cy}};
    int n = 3;
    bool inside = std::min({ax, bx, cx}) >= 0 && std::min({ay, by, cy}) >= 0 && std::max({ax, bx, cx}) <= w &&
                  std::max({ay, by, cy}) <= h;
    if (!inside) {
        // Clips against the four screen edges in turn (each edge adds at most one corner).
        for (int edge = 0; edge < 4 && n > 0; ++edge) {
            // Signed distance to the current edge, zero or more on the side that is kept.
            auto dist = [&](P p) {
                switch (edge) {
                    case 0:
                        return p.x;
                    case 1:
                        return w - p.x;
                    case 2:
                        return p.y;
                    default:
                        return h - p.y;
                }
            };
            P out[16];
            int m = 0;
            for (int i = 0; i < n; ++i) {
                P a = poly[i], b = poly[(i + 1) % n];
                float da = dist(a), db = dist(b);
                if (da >= 0) out[m++] = a;
                if ((da >= 0) != (db >= 0)) {
                    // The two distances lie on different sides of the keep test, so the divisor is
                    // not zero. With da = 2 and db = -6 the crossing is at t = 0.25.
                    float t = da / (da - db);
                    out[m++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                }
            }
            n = m;
            std::copy(out, out + m, poly);
        }
    }
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const P &a = poly[i], &b = poly[(i + 1) % n];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    // The sum's sign depends on the winding order, which does not matter to the area.
    return std::fabs(twice) * 0.5;
}

OpaqueTexels OpaqueTexels::Full(int width, int height) {
    OpaqueTexels t;
    t.width_ = width;
    t.height_ = height;
    t.full_ = true;
    t.visible_ = {0, 0, width, height};
    return t;
}

// Cases that return early with full_ unset report no opaque texels and the whole image as visible,
// which is the cautious answer; a null or empty surface gives an image of size zero.
OpaqueTexels OpaqueTexels::FromSurface(SDL_Surface* s) {
    OpaqueTexels t;
    if (!s || s->w <= 0 || s->h <= 0) return t;
    t.width_ = s->w;
    t.height_ = s->h;
    t.visible_ = {0, 0, s->w, s->h};
    const SDL_PixelFormat* f = s->format;
    // With a colour key some pixels may be skipped when drawn, whatever their alpha bits say.
    if (SDL_HasColorKey(s)) return t;
    if (f->Amask == 0 && f->BytesPerPixel >= 2) {
        t.full_ = true;  // no alpha channel: every pixel is opaque
        return t;
    }
    if (f->BytesPerPixel != 4) return t;  // palettes and packed formats: not worth reading
    const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    if (SDL_MUSTLOCK(s) && !locked) return t;
    const Uint32 amask = f->Amask;
    t.rowStart_.reserve(s->h + 1);
    long long opaque = 0;
    // Starts inverted so that the first pixel found sets all the edges; it stays empty when every
    // pixel is transparent.
    PixelBox seen{s->w, s->h, 0, 0};
    for (int y = 0; y < s->h; ++y) {
        t.rowStart_.push_back(static_cast<int32_t>(t.runs_.size()));
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if (row[x] & amask) {
                seen = {std::min(seen.x0, x), std::min(seen.y0, y), std::max(seen.x1, x + 1), y + 1};
                break;
            }
        // Only columns right of the box so far can widen it, so the scan from the right stops
        // there.
        for (int x = s->w; x-- > seen.x1;)
            if (row[x] & amask) {
                seen.x1 = x + 1;
                break;
            }
        // Collects maximal runs of full alpha; partly transparent pixels count for seen but end a
        // run.
        int x = 0;
        while (x < s->w) {
            while (x < s->w && (row[x] & amask) != amask) ++x;
            int start = x;
            while (x < s->w && (row[x] & amask) == amask) ++x;
            if (x > start) {
                t.runs_.push_back({start, x});
                opaque += x - start;
            }
        }
    }
    // A closing entry, so that the last row also finds its end at rowStart_[y + 1].
    t.rowStart_.push_back(static_cast<int32_t>(t.runs_.size()));
    if (locked) SDL_UnlockSurface(s);
    t.visible_ = seen.empty() ? PixelBox{} : seen;
    if (opaque == static_cast<long long>(s->w) * s->h) {
        // The flag replaces the runs. RowOpaque tests full_ and then an empty runs_ before it
        // reads rowStart_, so both lists can be dropped.
        t.full_ = true;
        t.runs_.clear();
        t.rowStart_.clear();
    } else if (opaque == 0) {
        t.runs_.clear();
        t.rowStart_.clear();
    }
    return t;
}

OpaqueTexels OpaqueTexels::FromBoxes(int width, int height, const std::vector<PixelBox>& boxes) {
    OpaqueTexels t;
    t.width_ = std::max(width, 0);
    t.height_ = std::max(height, 0);
    const PixelBox area{0, 0, t.width_, t.height_};
    if (area.empty()) return t;
    if (Covers(boxes, area)) {
        t.full_ = true;
        return t;
    }
    std::vector<PixelBox> in;
    for (const PixelBox& b : boxes)
        if (PixelBox c = b.clippedTo(area); !c.empty()) in.push_back(c);
    if (in.empty()) return t;
    std::sort(in.begin(), in.end(), [](const PixelBox& a, const PixelBox& b) { return a.x0 < b.x0; });
    t.rowStart_.reserve(t.height_ + 1);
    for (int y = 0; y < t.height_; ++y) {
        t.rowStart_.push_back(static_cast<int32_t>(t.runs_.size()));
        // The boxes on this row, left to right, merged where they touch.
        int start = 0, end = -1;
        for (const PixelBox& b : in) {
            if (y < b.y0 || y >= b.y1) continue;
            // Boxes that merely touch must merge, because RowOpaque looks for a single run holding
            // the whole range: [0, 4) and [4, 9) become [0, 9). The initial end of -1 keeps the
            // first box from merging with nothing.
            if (end >= b.x0) {
                end = std::max(end, b.x1);
                continue;
            }
            if (end > start) t.runs_.push_back({start, end});
            start = b.x0;
            end = b.x1;
        }
        if (end > start) t.runs_.push_back({start, end});
    }
    t.rowStart_.push_back(static_cast<int32_t>(t.runs_.size()));
    return t;
}

// Expects y inside the image. Testing one run at a time is enough because runs in a row never
// touch.
bool OpaqueTexels::RowOpaque(int y, int x0, int x1) const {
    if (full_) return true;
    if (runs_.empty()) return false;
    for (int32_t i = rowStart_[y]; i < rowStart_[y + 1]; ++i)
        if (runs_[i].x0 <= x0 && runs_[i].x1 >= x1) return true;
    return false;
}

// Columns and rows outside the image are cut off first, so the answer speaks only for the part
// inside.
OpaqueTexels::Band OpaqueTexels::OpaqueRows(int x0, int x1, int y0, int y1) const {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, height_);
    if (x1 <= x0 || y1 <= y0 || none()) return {};
    if (full_) return {y0, y1};
    Band best, run{y0, y0};
    for (int y = y0; y < y1; ++y) {
        if (RowOpaque(y, x0, x1)) {
            run.last = y + 1;
            // The strict comparison keeps the topmost of equally long bands. If only row 2 of rows
            // 0 to 5 fails, [0, 2) gives way to [3, 6).
            if (run.last - run.first > best.last - best.first) best = run;
        } else {
            run = {y + 1, y + 1};
        }
    }
    return best;
}

}  // namespace engine
