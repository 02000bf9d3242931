#include "platform/render/render_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/log.h"
#include "platform/render/draw_log.h"
#include "platform/render/read_back.h"

namespace engine {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must have SDL_Vertex's layout");
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color), "Vertex must have SDL_Vertex's layout");
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord), "Vertex must have SDL_Vertex's layout");

void NullRenderBackend::BeginFrame(int widthPx, int heightPx, Color clear) {
    heightPx_ = heightPx;
    clear_ = clear;
    current_.clear();
    stats_ = {};
}

void NullRenderBackend::DrawTriangles(SDL_Texture*, const Vertex* vertices, int vertexCount, const int*,
                                      int indexCount, const DrawTag& tag) {
    if (vertexCount <= 0) return;
    stats_.triangles += indexCount / 3;
    stats_.batches += 1;
    if (tag.kind != DrawKind::Line && tag.kind != DrawKind::Particles && vertexCount == 4 && indexCount == 6)
        stats_.quads += 1;
    if (!recording_) return;
    Vec2 lo{vertices[0].x, vertices[0].y}, hi = lo;
    for (int i = 1; i < vertexCount; ++i) {
        lo = {std::min(lo.x, vertices[i].x), std::min(lo.y, vertices[i].y)};
        hi = {std::max(hi.x, vertices[i].x), std::max(hi.y, vertices[i].y)};
    }
    const Vertex& v0 = vertices[0];
    Color c{v0.r / 255.0f, v0.g / 255.0f, v0.b / 255.0f, v0.a / 255.0f};
    float h = static_cast<float>(heightPx_);
    current_.push_back(
        {tag.kind, tag.image, tag.source, {lo.x, h - hi.y}, {hi.x, h - lo.y}, c, indexCount / 3});
}

void NullRenderBackend::EndFrame(bool) {
    last_.swap(current_);
    current_.clear();
    ++frames_;
}

namespace {
// Draws smaller than this many square pixels are not worth asking about their opacity on screen.
constexpr float kOpacityQueryArea = 96 * 96;
// Opaque boxes smaller than this share of the screen are not kept for hiding draws below them.
constexpr long long kOccluderShare = 64;
constexpr size_t kMaxOccluders = 24;
// A 256th of a texel: finer than a GPU's texture coordinate steps.
constexpr float kTexelHair = 1.0f / 256;
// More uncovered boxes than this are cleared as the whole screen.
constexpr size_t kMaxClearBoxes = 16;
// Still boxes: how many are watched at once, for how many frames in a row their draws must come the
// same before the box is drawn from its picture, and how many times the box's own pixels its draws
// must write for the picture to be worth keeping.
constexpr size_t kMaxStills = 4;
constexpr int kStillFrames = 3;
constexpr float kStillGain = 1.2f;
constexpr int kMaxStillWait = 16;
// A box drawn from its picture for this many frames in a row before its draws changed (a HUD panel
// whose button just appeared) is kept again after a single frame of the same draws.
constexpr int kQuickKeepAfter = 30;
// A sprite is limited to its visible texels' pixels when that leaves out more than this share of it.
constexpr float kTrimShare = 0.1f;

// The smallest box holding both (either may be empty).
PixelBox Union(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The corners of DrawQuad (top left, top right, bottom right, bottom left) on an upright rectangle
// whose texture coordinates run along its sides.
bool IsUprightRect(const Vertex* v, int vertexCount, int indexCount) {
    if (vertexCount != 4 || indexCount != 6) return false;
    return v[0].y == v[1].y && v[3].y == v[2].y && v[0].x == v[3].x && v[1].x == v[2].x && v[0].v == v[1].v &&
           v[3].v == v[2].v && v[0].u == v[3].u && v[1].u == v[2].u;
}
}  // namespace

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, bool ownsRenderer)
    : renderer_(renderer), ownsRenderer_(ownsRenderer) {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.max_texture_width > 0)
            maxTextureSide_ = std::min(info.max_texture_width,
                                       info.max_texture_height > 0 ? info.max_texture_height : 4096);
        // SDL's software rasteriser can leave a pixel unwritten whose centre lies inside a triangle (a
        // seam between neighbouring tiles): there, nothing counts as covered.
        occlusion_ = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    }
    vertices_.reserve(4096);
    indices_.reserve(8192);
    frameVertices_.reserve(8192);
    frameIndices_.reserve(16384);
}

SdlRenderBackend::~SdlRenderBackend() {
    life_.reset();
    drawLog_.reset();
    for (StillBox& s : stills_)
        if (s.texture) SDL_DestroyTexture(s.texture);
    if (ownsRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
}

bool SdlRenderBackend::IsOpaque(SDL_Texture* texture) const {
    auto it = textures_.find(texture);
    return it != textures_.end() && it->second.opaque && it->second.opaque->full();
}

void SdlRenderBackend::BeginFrame(int widthPx, int heightPx, Color clear) {
    stats_ = {};
    if (target_) EndTarget();
    SDL_SetRenderTarget(renderer_, nullptr);
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    clearColor_ = clear;
    clearPending_ = true;
    commands_.clear();
    frameVertices_.clear();
    frameIndices_.clear();
    RecycleCalls(frameCalls_);
    frameFill_.clear();
    frameCleared_ = false;
    clearBoxes_.clear();
    frameClearBoxes_.clear();
}

SdlRenderBackend::Opacity SdlRenderBackend::OpacityOf(SDL_Texture* texture, const Vertex* v, int vertexCount,
                                                      const Command& c, int areaW, int areaH) const {
    Opacity o;
    if (!c.solid) return o;
    const bool rect = IsUprightRect(v, vertexCount, c.indexCount);
    const float W = static_cast<float>(areaW), H = static_cast<float>(areaH);
    // The part of the draw inside the target: only its pixels are written.
    const float x0 = std::max(c.x0, 0.0f), x1 = std::min(c.x1, W), y0 = std::max(c.y0, 0.0f),
                y1 = std::min(c.y1, H);
    if (x1 <= x0 || y1 <= y0) return o;
    const PixelBox all = rect ? PixelsSurelyInside(x0, y0, x1, y1) : PixelBox{};
    if (!texture) {
        o.whole = true;
        o.box = all;
        return o;
    }
    auto it = textures_.find(texture);
    if (it == textures_.end() || !it->second.opaque || it->second.opaque->none()) return o;
    const OpaqueTexels& t = *it->second.opaque;
    if (t.full()) {
        o.whole = true;
        o.box = all;
        return o;
    }
    // A partly opaque picture drawn where it was drawn before (a HUD panel, frame after frame) has the
    // answer worked out then: reading its rows is the costly part.
    OpacityMemo* memo = nullptr;
    if (vertexCount == 4) {
        OpacityMemo key{texture,      it->second.generation,    areaW, areaH,
                        c.indexCount, {v[0], v[1], v[2], v[3]}, {}};
        for (OpacityMemo& m : opacityMemos_)
            if (m.texture == key.texture && m.generation == key.generation && m.areaW == areaW &&
                m.areaH == areaH && m.indexCount == key.indexCount && std::equal(v, v + 4, m.corners))
                return m.opacity;
        memo = &opacityMemos_[nextOpacityMemo_];
        nextOpacityMemo_ = (nextOpacityMemo_ + 1) % opacityMemos_.size();
        *memo = key;
    }
    o = OpacityOfRows(t, v, vertexCount, x0, y0, x1, y1, rect, all);
    if (memo) memo->opacity = o;
    return o;
}

SdlRenderBackend::Opacity SdlRenderBackend::OpacityOfRows(const OpaqueTexels& t, const Vertex* v,
                                                          int vertexCount, float x0, float y0, float x1,
                                                          float y1, bool rect, const PixelBox& all) {
    Opacity o;
    const float tw = static_cast<float>(t.width()), th = static_cast<float>(t.height());
    // The texture coordinates of the pixel centres the draw writes: of the clipped rectangle, or of
    // the whole draw when it is not an upright rectangle.
    float s0, s1, r0, r1;  // in texels
    if (rect && v[1].x != v[0].x && v[3].y != v[0].y) {
        auto uAt = [&](float x) { return v[0].u + (x - v[0].x) / (v[1].x - v[0].x) * (v[1].u - v[0].u); };
        auto vAt = [&](float y) { return v[0].v + (y - v[0].y) / (v[3].y - v[0].y) * (v[3].v - v[0].v); };
        // The first and last pixel centres on or inside the edges.
        auto firstCentre = [](float lo) { return std::ceil(lo - 0.5f) + 0.5f; };
        auto lastCentre = [](float hi) { return std::floor(hi - 0.5f) + 0.5f; };
        const float cx0 = firstCentre(x0), cx1 = lastCentre(x1), cy0 = firstCentre(y0), cy1 = lastCentre(y1);
        if (cx1 < cx0 || cy1 < cy0) return o;  // writes no pixel
        s0 = uAt(cx0) * tw, s1 = uAt(cx1) * tw, r0 = vAt(cy0) * th, r1 = vAt(cy1) * th;
    } else {
        float u0 = v[0].u, u1 = v[0].u, w0 = v[0].v, w1 = v[0].v;
        for (int i = 1; i < vertexCount; ++i) {
            u0 = std::min(u0, v[i].u);
            u1 = std::max(u1, v[i].u);
            w0 = std::min(w0, v[i].v);
            w1 = std::max(w1, v[i].v);
        }
        s0 = u0 * tw, s1 = u1 * tw, r0 = w0 * th, r1 = w1 * th;
    }
    if (s0 > s1) std::swap(s0, s1);
    if (r0 > r1) std::swap(r0, r1);
    // Rounding in our sums and in the GPU's: a tap of next to no weight still counts.
    s0 -= kTexelHair, r0 -= kTexelHair, s1 += kTexelHair, r1 += kTexelHair;
    // A linear filter at texel coordinate s reads texels floor(s - 0.5) and the one after.
    auto firstTap = [](float s) { return static_cast<int>(std::floor(s - 0.5f)); };
    const int tx0 = std::max(firstTap(s0), 0), tx1 = std::min(firstTap(s1) + 2, t.width());
    const int ty0 = std::max(firstTap(r0), 0), ty1 = std::min(firstTap(r1) + 2, t.height());
    OpaqueTexels::Band band = t.OpaqueRows(tx0, tx1, ty0, ty1);
    if (band.last <= band.first) return o;
    if (band.first == ty0 && band.last == ty1) {
        o.whole = true;
        o.box = all;
        return o;
    }
    if (!rect || v[0].v == v[3].v) return o;
    // Only a band of rows is opaque: the screen rows whose every filter tap falls inside it.
    const float lo = band.first == 0 ? -1e9f : band.first + 0.5f;
    const float hi = band.last == t.height() ? 1e9f : band.last - 0.5f;
    const float va = v[0].v * th, vb = v[3].v * th;  // texel rows at the top and bottom edges
    auto yAt = [&](float row) { return v[0].y + (row - va) / (vb - va) * (v[3].y - v[0].y); };
    float ya = yAt(std::max(lo, std::min(va, vb))), yb = yAt(std::min(hi, std::max(va, vb)));
    if (ya > yb) std::swap(ya, yb);
    ya = std::max(ya, y0);
    yb = std::min(yb, y1);
    if (yb > ya) o.box = PixelsSurelyInside(x0, ya, x1, yb);
    return o;
}

void SdlRenderBackend::DrawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount,
                                     const int* indices, int indexCount, const DrawTag& tag) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    stats_.triangles += indexCount / 3;
    if (vertexCount == 4 && indexCount == 6) stats_.quads += 1;

    Command c{texture,       0,    vertexCount, 0, indexCount, vertices[0].x, vertices[0].y, vertices[0].x,
              vertices[0].y, true, tag};
    // One pass without branches over the vertices (a line's stroke has thousands): the bounds, and
    // whether every vertex is at full alpha. SDL's software renderer ignores the vertex colour of a draw
    // made without blending, so there a solid draw must be white too.
    unsigned alpha = 255, white = 255;
    for (int i = 0; i < vertexCount; ++i) {
        const Vertex& p = vertices[i];
        c.x0 = std::min(c.x0, p.x);
        c.y0 = std::min(c.y0, p.y);
        c.x1 = std::max(c.x1, p.x);
        c.y1 = std::max(c.y1, p.y);
        alpha &= p.a;
        white &= p.r & p.g & p.b;
    }
    c.solid = alpha == 255 && (occlusion_ || white == 255);

    if (target_) {
        // Into a render target: out as it comes, and what it covers opaque is noted for the target.
        Opacity o =
            fillSaving_ ? OpacityOf(texture, vertices, vertexCount, c, targetW_, targetH_) : Opacity{};
        if (!o.box.empty()) targetCover_.push_back(o.box);
        if (texture != batchTexture_ || o.whole != batchOpaque_ || vertices_.size() + vertexCount > 65536)
            FlushTargetBatch();
        batchTexture_ = texture;
        batchOpaque_ = o.whole;
        int base = static_cast<int>(vertices_.size());
        vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
        for (int i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
        return;
    }

    c.firstVertex = static_cast<int>(frameVertices_.size());
    c.firstIndex = static_cast<int>(frameIndices_.size());
    frameVertices_.insert(frameVertices_.end(), vertices, vertices + vertexCount);
    frameIndices_.insert(frameIndices_.end(), indices, indices + indexCount);
    commands_.push_back(c);
}

uint64_t SdlRenderBackend::GenerationOf(SDL_Texture* texture) const {
    if (!texture) return 0;
    auto it = textures_.find(texture);
    return it != textures_.end() ? it->second.generation : 0;
}

void SdlRenderBackend::ResolveFrame(bool stills) {
    const PixelBox screen{0, 0, widthPx_, heightPx_};
    occluders_.clear();
    clearBoxes_.clear();
    if (!fillSaving_) return;
    const long long minOccluder = std::max<long long>(1, screen.area() / kOccluderShare);
    // From the top draw down: what an opaque draw above covers is never seen.
    for (size_t k = commands_.size(); k-- > 0;) {
        Command& c = commands_[k];
        if (occlusion_) {
            const PixelBox touched = PixelsMaybeTouched(c.x0, c.y0, c.x1, c.y1).clippedTo(screen);
            bool covered = touched.empty();
            for (const PixelBox& o : occluders_)
                if (covered || o.contains(touched)) {
                    covered = true;
                    break;
                }
            if (covered) {
                c.hidden = true;
                continue;
            }
        }
        if (!c.solid || (c.texture && (c.x1 - c.x0) * (c.y1 - c.y0) < kOpacityQueryArea)) continue;
        Opacity o =
            OpacityOf(c.texture, &frameVertices_[c.firstVertex], c.vertexCount, c, widthPx_, heightPx_);
        c.opaque = o.whole;
        if (!occlusion_) continue;
        PixelBox box = o.box.clippedTo(screen);
        if (box.area() >= minOccluder) {
            if (occluders_.size() < kMaxOccluders) {
                occluders_.push_back(box);
            } else {
                auto smallest = std::min_element(occluders_.begin(), occluders_.end(),
                                                 [](auto& a, auto& b) { return a.area() < b.area(); });
                if (smallest->area() < box.area()) *smallest = box;
            }
        }
    }
    if (!occlusion_) return;
    if (stills) ResolveStills();
    for (Command& c : commands_)
        if (!c.hidden && !c.stilled) {
            c.clip = TrimOf(c);
            if (!c.clip.empty()) ++stats_.trimmed;
            if (!c.region.empty()) {
                // A draw of a still box, in the part of it that moving draws reach into.
                c.clip = c.clip.empty() ? c.region : c.clip.clippedTo(c.region);
                if (c.clip.empty()) c.stilled = true;  // its visible texels lie outside that part
            }
        }
    if (!clearPending_) return;
    // Only what no opaque draw covers is cleared; when that is much of the screen, all of it is.
    clearBoxes_ = Uncovered(occluders_, screen);
    long long uncovered = 0;
    for (const PixelBox& b : clearBoxes_) uncovered += b.area();
    if (uncovered == 0)
        clearPending_ = false;
    else if (uncovered * 2 > screen.area() || clearBoxes_.size() > kMaxClearBoxes)
        clearBoxes_.clear();
}

void SdlRenderBackend::ResolveStills() {
    ++resolvedFrames_;
    const PixelBox screen{0, 0, widthPx_, heightPx_};
    // The pictures are the screen's own pixels, read back where the draws put them.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0 || outW != widthPx_ || outH != heightPx_)
        return;
    const long long minBox = std::max<long long>(1, screen.area() / kOccluderShare);
    // The pixels each draw may write, worked out once for every box.
    written_.resize(commands_.size());
    for (size_t k = 0; k < commands_.size(); ++k) {
        const Command& c = commands_[k];
        written_[k] = c.hidden ? PixelBox{} : PixelsPossiblyWritten(c.x0, c.y0, c.x1, c.y1).clippedTo(screen);
    }
    // The boxes of this frame's large upright draws; boxes no longer among them are let go.
    for (StillBox& s : stills_) s.seen = false;
    for (size_t k = 0; k < commands_.size(); ++k) {
        const Command& c = commands_[k];
        if (c.hidden || !IsUprightRect(&frameVertices_[c.firstVertex], c.vertexCount, c.indexCount)) continue;
        const PixelBox& box = written_[k];
        if (box.area() < minBox) continue;
        auto it =
            std::find_if(stills_.begin(), stills_.end(), [&](const StillBox& s) { return s.box == box; });
        if (it != stills_.end()) {
            it->seen = true;
        } else if (stills_.size() < kMaxStills) {
            StillBox& s = stills_.emplace_back();
            s.box = box;
            s.seen = true;
        }
    }
    for (size_t i = stills_.size(); i-- > 0;)
        if (!stills_[i].seen) {
            if (stills_[i].texture) DestroyTexture(stills_[i].texture);
            stills_.erase(stills_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    std::stable_sort(stills_.begin(), stills_.end(),
                     [](const StillBox& a, const StillBox& b) { return a.box.area() > b.box.area(); });

    std::vector<PixelBox> used;
    for (StillBox& still : stills_) {
        // The box's draws: those whose pixels all lie inside it. A draw that reaches in from outside (a
        // car crossing under a panel) leaves the picture good everywhere but where it reaches: that part
        // of the box, `moving`, is drawn as usual and the rest from the picture.
        stillInside_.clear();
        PixelBox moving{};
        const bool blocked = std::any_of(used.begin(), used.end(),
                                         [&](const PixelBox& u) { return !u.clippedTo(still.box).empty(); });
        double area = 0;
        for (size_t k = 0; k < commands_.size() && !blocked; ++k) {
            const PixelBox& w = written_[k];
            const PixelBox part = w.clippedTo(still.box);
            if (commands_[k].hidden || part.empty()) continue;
            if (!still.box.contains(w)) {
                moving = Union(moving, part);
                continue;
            }
            stillInside_.push_back(k);
            area += static_cast<double>(w.area());
        }
        // A box whose draws write its pixels only about once is not worth a picture, nor comparing.
        if (blocked || stillInside_.empty() || area < kStillGain * static_cast<double>(still.box.area())) {
            still.misses = 0;
            still.sameFrames = 0;
            still.keptFrames = 0;
            still.quick = false;
            still.draws.clear();
            still.vertices.clear();
            still.indices.clear();
            still.drawn = false;
            continue;
        }
        // A box whose draws came different at its last checks (the ground under driving cars) is
        // checked less and less often, up to every kMaxStillWait frames: comparing and keeping its
        // draws each frame would cost more than its picture could save.
        if (still.misses >= 2 && resolvedFrames_ < still.nextCheck) continue;
        // The draws compared in place with the ones the box had at its last check.
        bool same = still.clear == clearColor_ && stillInside_.size() == still.draws.size();
        size_t nv = 0, ni = 0;
        for (size_t d = 0; d < stillInside_.size() && same; ++d) {
            const Command& c = commands_[stillInside_[d]];
            const Vertex* v = &frameVertices_[c.firstVertex];
            const int* idx = &frameIndices_[c.firstIndex];
            same =
                still.draws[d] ==
                    StillDraw{c.texture, GenerationOf(c.texture), c.opaque, c.vertexCount, c.indexCount} &&
                std::equal(v, v + c.vertexCount, still.vertices.begin() + static_cast<std::ptrdiff_t>(nv)) &&
                std::equal(idx, idx + c.indexCount, still.indices.begin() + static_cast<std::ptrdiff_t>(ni));
            nv += c.vertexCount;
            ni += c.indexCount;
        }
        if (same) {
            ++still.sameFrames;
            still.misses = 0;
        } else {
            ++still.misses;
            still.quick = still.keptFrames >= kQuickKeepAfter;
            still.keptFrames = 0;
            still.nextCheck = resolvedFrames_ + std::min(1 << std::min(still.misses, 16), kMaxStillWait);
            still.draws.clear();
            still.vertices.clear();
            still.indices.clear();
            for (size_t k : stillInside_) {
                const Command& c = commands_[k];
                still.draws.push_back(
                    {c.texture, GenerationOf(c.texture), c.opaque, c.vertexCount, c.indexCount});
                still.vertices.insert(still.vertices.end(), frameVertices_.begin() + c.firstVertex,
                                      frameVertices_.begin() + c.firstVertex + c.vertexCount);
                still.indices.insert(still.indices.end(), frameIndices_.begin() + c.firstIndex,
                                     frameIndices_.begin() + c.firstIndex + c.indexCount);
            }
            still.clear = clearColor_;
            still.sameFrames = 0;
            still.drawn = false;
        }
        if (still.sameFrames < (still.quick ? 1 : kStillFrames)) continue;
        if (!still.drawn || (!still.stale.empty() && moving.empty())) {
            // This frame draws the box as usual and keeps its pixels once drawn. Pixels that draws
            // reaching in wrote are not the box's own: they go on being drawn as usual, until a frame
            // with nothing reaching in keeps a clean picture.
            still.capture = true;
            still.captureStale = moving;
            continue;
        }
        moving = Union(moving, still.stale);
        // Mostly under moving draws: the box is drawn as usual this frame, and its picture kept for later.
        if (moving.area() * 2 > still.box.area()) continue;

        // The picture stands in for the draws, around the moving part; no other draw touches those
        // pixels, so where it goes in the order does not matter. In the moving part the box's draws go
        // on, limited to it, under and over the draws that reach in, as they came.
        const PixelBox& b = still.box;
        PixelBox pieces[4];
        int pieceCount = 0;
        if (moving.empty()) {
            pieces[pieceCount++] = b;
        } else {
            const PixelBox around[4] = {{b.x0, b.y0, b.x1, moving.y0},
                                        {b.x0, moving.y1, b.x1, b.y1},
                                        {b.x0, moving.y0, moving.x0, moving.y1},
                                        {moving.x1, moving.y0, b.x1, moving.y1}};
            for (const PixelBox& p : around)
                if (!p.empty()) pieces[pieceCount++] = p;
        }
        const float bw = static_cast<float>(b.x1 - b.x0), bh = static_cast<float>(b.y1 - b.y0);
        Command picture{still.texture,
                        static_cast<int>(frameVertices_.size()),
                        4 * pieceCount,
                        static_cast<int>(frameIndices_.size()),
                        6 * pieceCount,
                        static_cast<float>(b.x0),
                        static_cast<float>(b.y0),
                        static_cast<float>(b.x1),
                        static_cast<float>(b.y1),
                        true,
                        {DrawKind::Static, nullptr, this}};
        picture.opaque = true;
        for (int i = 0; i < pieceCount; ++i) {
            const PixelBox& p = pieces[i];
            const float x0 = static_cast<float>(p.x0), y0 = static_cast<float>(p.y0),
                        x1 = static_cast<float>(p.x1), y1 = static_cast<float>(p.y1);
            // Each screen pixel takes its own texel of the picture.
            const float u0 = (x0 - b.x0) / bw, u1 = (x1 - b.x0) / bw, v0 = (y0 - b.y0) / bh,
                        v1 = (y1 - b.y0) / bh;
            const Vertex corners[4] = {{x0, y0, 255, 255, 255, 255, u0, v0},
                                       {x1, y0, 255, 255, 255, 255, u1, v0},
                                       {x1, y1, 255, 255, 255, 255, u1, v1},
                                       {x0, y1, 255, 255, 255, 255, u0, v1}};
            frameVertices_.insert(frameVertices_.end(), corners, corners + 4);
            for (int k : {0, 1, 2, 0, 2, 3}) frameIndices_.push_back(4 * i + k);
            occluders_.push_back(p);
        }
        // The picture takes the place of the first draw it stands in for (or comes last when every
        // draw of the box reaches into the moving part).
        size_t slot = commands_.size();
        int stilled = 0;
        for (size_t k : stillInside_) {
            if (!moving.empty() && !written_[k].clippedTo(moving).empty()) {
                commands_[k].region = moving;
                continue;
            }
            commands_[k].stilled = true;
            ++stilled;
            if (slot == commands_.size()) slot = k;
        }
        if (slot == commands_.size()) {
            commands_.push_back(picture);
            written_.push_back(b);
        } else {
            commands_[slot] = picture;
        }
        ++still.keptFrames;
        still.quick = false;
        stats_.stillBoxes += 1;
        stats_.stillDraws += stilled;
        used.push_back(b);
    }
}

PixelBox SdlRenderBackend::TrimOf(const Command& c) const {
    if (!c.texture || c.opaque || c.vertexCount != 4) return {};
    auto it = textures_.find(c.texture);
    // Only plain blending leaves the pixel below as it was under a fully transparent texel.
    if (it == textures_.end() || !it->second.opaque || it->second.blend != SDL_BLENDMODE_BLEND) return {};
    const OpaqueTexels& t = *it->second.opaque;
    const PixelBox vis = t.visible();
    if (vis.empty() || vis == PixelBox{0, 0, t.width(), t.height()}) return {};
    // The quad must map texture coordinates to the screen by one affine map (a parallelogram in both).
    const Vertex* v = &frameVertices_[c.firstVertex];
    const float dx1 = v[1].x - v[0].x, dy1 = v[1].y - v[0].y, dx3 = v[3].x - v[0].x, dy3 = v[3].y - v[0].y;
    const float du1 = v[1].u - v[0].u, dv1 = v[1].v - v[0].v, du3 = v[3].u - v[0].u, dv3 = v[3].v - v[0].v;
    auto near = [](float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; };
    if (!near(v[2].x, v[1].x + dx3, 1e-3f) || !near(v[2].y, v[1].y + dy3, 1e-3f) ||
        !near(v[2].u, v[1].u + du3, 1e-6f) || !near(v[2].v, v[1].v + dv3, 1e-6f))
        return {};
    const double det = static_cast<double>(du1) * dv3 - static_cast<double>(du3) * dv1;
    if (std::fabs(det) < 1e-12) return {};
    const double ax = (dx1 * dv3 - dx3 * dv1) / det, bx = (dx3 * du1 - dx1 * du3) / det;
    const double ay = (dy1 * dv3 - dy3 * dv1) / det, by = (dy3 * du1 - dy1 * du3) / det;
    // A linear filter at a pixel reads texels within half a texel of where it samples: outside this
    // box of texture coordinates every texel it reads is fully transparent.
    const double reach = 0.5 + 1.0 / 64, tw = t.width(), th = t.height();
    const double us[2] = {(vis.x0 - reach) / tw, (vis.x1 + reach) / tw};
    const double ws[2] = {(vis.y0 - reach) / th, (vis.y1 + reach) / th};
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (double u : us)
        for (double w : ws) {
            const double x = v[0].x + ax * (u - v[0].u) + bx * (w - v[0].v);
            const double y = v[0].y + ay * (u - v[0].u) + by * (w - v[0].v);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    const PixelBox screen{0, 0, widthPx_, heightPx_};
    const PixelBox drawn = PixelsPossiblyWritten(c.x0, c.y0, c.x1, c.y1).clippedTo(screen);
    const PixelBox box = PixelsPossiblyWritten(static_cast<float>(x0), static_cast<float>(y0),
                                               static_cast<float>(x1), static_cast<float>(y1))
                             .clippedTo(drawn);
    if (box.empty() || box.area() > (1 - kTrimShare) * static_cast<double>(drawn.area())) return {};
    return box;
}

void SdlRenderBackend::CaptureStills() {
    for (StillBox& still : stills_) {
        if (!still.capture) continue;
        still.capture = false;
        const PixelBox& b = still.box;
        const int w = b.x1 - b.x0, h = b.y1 - b.y0;
        if (!still.texture) {
            still.texture =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (!still.texture) continue;  // the box goes on being drawn draw by draw
            // Drawn at its own size on whole pixels: each screen pixel takes its own texel back.
            SDL_SetTextureScaleMode(still.texture, SDL_ScaleModeNearest);
            SDL_SetTextureBlendMode(still.texture, SDL_BLENDMODE_NONE);
            if (drawLog_) drawLog_->Created(still.texture, nullptr);
            textures_[still.texture] = {SDL_BLENDMODE_NONE,
                                        std::make_shared<OpaqueTexels>(OpaqueTexels::Full(w, h)),
                                        nextGeneration_++};
        }
        const SDL_Rect rect{b.x0, b.y0, w, h};
        still.drawn = ReadBackInBands(renderer_, rect, still.texture, capturePixels_);
        if (drawLog_ && still.drawn) drawLog_->ReadBack(still.texture, rect);
        still.stale = still.captureStale;
    }
}

void SdlRenderBackend::SubmitBatch(SDL_Texture* texture, bool opaque, const Vertex* vertices, int vertexCount,
                                   const int* indices, int indexCount, const PixelBox& clip) {
    // A plain-colour draw blends like a sprite does: its vertex alpha is what makes it translucent.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    if (texture) {
        auto it = textures_.find(texture);
        blend = it != textures_.end() ? it->second.blend : SDL_BLENDMODE_BLEND;
    }
    if (opaque) blend = SDL_BLENDMODE_NONE;
    if (texture)
        SDL_SetTextureBlendMode(texture, blend);
    else
        SDL_SetRenderDrawBlendMode(renderer_, blend);
    const SDL_Rect rect{clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0};
    if (!clip.empty()) SDL_RenderSetClipRect(renderer_, &rect);
    SDL_RenderGeometry(renderer_, texture, reinterpret_cast<const SDL_Vertex*>(vertices), vertexCount,
                       indices, indexCount);
    if (!clip.empty()) SDL_RenderSetClipRect(renderer_, nullptr);
    if (drawLog_)
        drawLog_->Geometry(texture, blend, clip.empty() ? nullptr : &rect,
                           reinterpret_cast<const SDL_Vertex*>(vertices), vertexCount, indices, indexCount);
    stats_.batches += 1;
    if (keepCalls_ && !target_) {
        // Into the arrays of a call kept before: keeping a frame's calls allocates nothing once warm.
        DrawCall call;
        if (!spareCalls_.empty()) {
            call = std::move(spareCalls_.back());
            spareCalls_.pop_back();
        }
        call.texture = texture;
        call.blend = blend;
        call.vertices.assign(vertices, vertices + vertexCount);
        call.indices.assign(indices, indices + indexCount);
        call.clip = clip.empty() ? SDL_Rect{0, 0, 0, 0} : rect;
        frameCalls_.push_back(std::move(call));
    }
}

void SdlRenderBackend::RecycleCalls(std::vector<DrawCall>& calls) {
    for (DrawCall& c : calls) spareCalls_.push_back(std::move(c));
    calls.clear();
}

void SdlRenderBackend::CountFill(const Command& c) {
    const float w = static_cast<float>(widthPx_), h = static_cast<float>(heightPx_);
    double area = 0;
    const Vertex* v = &frameVertices_[c.firstVertex];
    const int* idx = &frameIndices_[c.firstIndex];
    // Within the screen, or the part of it the draw is limited to.
    const float ox = c.clip.empty() ? 0.0f : static_cast<float>(c.clip.x0);
    const float oy = c.clip.empty() ? 0.0f : static_cast<float>(c.clip.y0);
    const float cw = c.clip.empty() ? w : static_cast<float>(c.clip.x1 - c.clip.x0);
    const float ch = c.clip.empty() ? h : static_cast<float>(c.clip.y1 - c.clip.y0);
    for (int i = 0; i + 2 < c.indexCount; i += 3) {
        const Vertex &a = v[idx[i]], &b = v[idx[i + 1]], &d = v[idx[i + 2]];
        area += ClippedTriangleArea(a.x - ox, a.y - oy, b.x - ox, b.y - oy, d.x - ox, d.y - oy, cw, ch);
    }
    stats_.pixelsFilled += area;
    if (!c.opaque) stats_.pixelsBlended += area;
    frameFill_.push_back({c.tag, c.texture != nullptr, !c.opaque, area});
}

void SdlRenderBackend::SubmitFrame() {
    if (clearPending_) {
        SDL_SetRenderDrawColor(renderer_, ColorByte(clearColor_.r), ColorByte(clearColor_.g),
                               ColorByte(clearColor_.b), 255);
        if (clearBoxes_.empty()) {
            SDL_RenderClear(renderer_);
            if (drawLog_) drawLog_->Cleared();
            frameCleared_ = true;
            stats_.clears += 1;
            if (countFill_) stats_.pixelsFilled += static_cast<double>(widthPx_) * heightPx_;
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            for (const PixelBox& b : clearBoxes_) {
                frameClearBoxes_.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
                if (countFill_) stats_.pixelsFilled += static_cast<double>(b.area());
            }
            SDL_RenderFillRects(renderer_, frameClearBoxes_.data(),
                                static_cast<int>(frameClearBoxes_.size()));
            if (drawLog_)
                drawLog_->ClearedBoxes(frameClearBoxes_.data(), static_cast<int>(frameClearBoxes_.size()),
                                       SDL_BLENDMODE_NONE);
            stats_.clearBoxes += static_cast<int>(clearBoxes_.size());
        }
        clearPending_ = false;
    }
    // Runs of visible draws with the same texture and blending go out as one call; their vertices are
    // already side by side in the frame's array.
    size_t k = 0;
    while (k < commands_.size()) {
        const Command& first = commands_[k];
        if (first.hidden || first.stilled) {
            stats_.hidden += first.hidden;
            ++k;
            continue;
        }
        size_t end = k;
        while (end < commands_.size() && !commands_[end].hidden && !commands_[end].stilled &&
               commands_[end].texture == first.texture && commands_[end].opaque == first.opaque &&
               commands_[end].clip == first.clip &&
               commands_[end].firstVertex + commands_[end].vertexCount - first.firstVertex <= 65536) {
            const Command& c = commands_[end];
            if (c.opaque) ++stats_.opaqueDraws;
            if (countFill_) CountFill(c);
            ++end;
        }
        const Command& last = commands_[end - 1];
        const int* indices = &frameIndices_[first.firstIndex];
        int indexCount = first.indexCount;
        if (end > k + 1) {
            // Each draw's indices count from its own first vertex: shifted to count from the run's.
            scratchIndices_.clear();
            for (size_t j = k; j < end; ++j) {
                const Command& c = commands_[j];
                const int shift = c.firstVertex - first.firstVertex;
                const int* from = &frameIndices_[c.firstIndex];
                for (int i = 0; i < c.indexCount; ++i) scratchIndices_.push_back(from[i] + shift);
            }
            indices = scratchIndices_.data();
            indexCount = static_cast<int>(scratchIndices_.size());
        }
        SubmitBatch(first.texture, first.opaque, &frameVertices_[first.firstVertex],
                    last.firstVertex + last.vertexCount - first.firstVertex, indices, indexCount, first.clip);
        k = end;
    }
    commands_.clear();
    frameVertices_.clear();
    frameIndices_.clear();
}

void SdlRenderBackend::Flush() {
    if (target_) {
        FlushTargetBatch();
        return;
    }
    if (commands_.empty() && !clearPending_) return;
    ResolveFrame(true);
    SubmitFrame();
    CaptureStills();
}

void SdlRenderBackend::FlushTargetBatch() {
    if (vertices_.empty()) return;
    SubmitBatch(batchTexture_, batchOpaque_, vertices_.data(), static_cast<int>(vertices_.size()),
                indices_.data(), static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void SdlRenderBackend::EndFrame(bool present) {
    if (target_) EndTarget();
    Flush();
    keptCleared_ = frameCleared_;
    keptClearBoxes_.swap(frameClearBoxes_);
    frameClearBoxes_.clear();
    if (keepCalls_) keptCalls_.swap(frameCalls_);
    RecycleCalls(frameCalls_);
    if (countFill_) keptFill_.swap(frameFill_);
    frameFill_.clear();
    if (drawLog_) drawLog_->FrameEnd(present);
    if (present)
        SDL_RenderPresent(renderer_);
    else
        SDL_RenderFlush(renderer_);  // runs the queued commands: unpresented frames must not pile up
}

SDL_Texture* SdlRenderBackend::CreateTexture(SDL_Surface* surface) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
    if (!t) {
        Debug::LogError(std::string("Could not make a texture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (drawLog_) drawLog_->Created(t, surface);
    textures_[t] = {SDL_BLENDMODE_BLEND, std::make_shared<OpaqueTexels>(OpaqueTexels::FromSurface(surface)),
                    nextGeneration_++};
    return t;
}

void SdlRenderBackend::DestroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    if (texture == batchTexture_) {
        FlushTargetBatch();
        batchTexture_ = nullptr;
    }
    // Draws of this frame still waiting for it go out first.
    for (const Command& c : commands_)
        if (c.texture == texture) {
            SDL_Texture* target = target_;
            if (target) SDL_SetRenderTarget(renderer_, nullptr);
            target_ = nullptr;
            ResolveFrame(false);
            SubmitFrame();
            target_ = target;
            if (target) SDL_SetRenderTarget(renderer_, target);
            break;
        }
    // Kept calls must not point at a texture that is gone; a replay then lacks them (see droppedCalls).
    for (std::vector<DrawCall>* calls : {&frameCalls_, &keptCalls_}) {
        const size_t before = calls->size();
        std::erase_if(*calls, [texture](const DrawCall& c) { return c.texture == texture; });
        droppedCalls_ += static_cast<int>(before - calls->size());
    }
    textures_.erase(texture);
    if (drawLog_) drawLog_->Destroyed(texture);
    SDL_DestroyTexture(texture);
}

SDL_Texture* SdlRenderBackend::CreateTarget(int widthPx, int heightPx) {
    widthPx = std::clamp(widthPx, 1, maxTextureSide_);
    heightPx = std::clamp(heightPx, 1, maxTextureSide_);
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, widthPx, heightPx);
    if (!t) {
        Debug::LogError(std::string("Could not make a render target: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (drawLog_) drawLog_->Created(t, nullptr);
    textures_[t] = {SDL_BLENDMODE_BLEND, nullptr, nextGeneration_++};
    SetBlendMode(t, BlendMode::Premultiplied);
    return t;
}

bool SdlRenderBackend::BeginTarget(SDL_Texture* target) {
    if (target_) EndTarget();
    // The screen's draws so far wait in the frame; only SDL's target changes.
    if (SDL_SetRenderTarget(renderer_, target) != 0) {
        Debug::LogError(std::string("Could not draw into a render target: ") + SDL_GetError());
        SDL_SetRenderTarget(renderer_, nullptr);
        return false;
    }
    target_ = target;
    targetCover_.clear();
    if (SDL_QueryTexture(target, nullptr, nullptr, &targetW_, &targetH_) != 0) targetW_ = targetH_ = 0;
    auto it = textures_.find(target);
    if (it != textures_.end()) {
        it->second.opaque.reset();
        it->second.generation = nextGeneration_++;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    if (drawLog_) drawLog_->Cleared();
    return true;
}

void SdlRenderBackend::EndTarget() {
    FlushTargetBatch();
    batchTexture_ = nullptr;
    SDL_Texture* target = target_;
    target_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    auto it = textures_.find(target);
    if (occlusion_ && it != textures_.end() && SDL_QueryTexture(target, nullptr, nullptr, &w, &h) == 0)
        it->second.opaque = std::make_shared<OpaqueTexels>(OpaqueTexels::FromBoxes(w, h, targetCover_));
    targetCover_.clear();
}

void SdlRenderBackend::SetBlendMode(SDL_Texture* texture, BlendMode mode) {
    if (!texture) return;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    if (mode == BlendMode::Premultiplied && premultipliedSupported_) {
        SDL_BlendMode pm = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        if (SDL_SetTextureBlendMode(texture, pm) == 0)
            blend = pm;
        else
            premultipliedSupported_ = false;  // the software renderer has no custom blending
    }
    if (blend == SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    TextureInfo& info = textures_[texture];
    info.blend = blend;
    info.generation = nextGeneration_++;
}

void SdlRenderBackend::SetDrawLog(const std::string& path) {
    drawLog_ = std::make_unique<DrawLog>(path, renderer_);
    if (!drawLog_->open()) drawLog_.reset();
}

void SdlRenderBackend::OnTargetsReset() {
    for (StillBox& s : stills_) s.drawn = false;
}

SDL_Surface* SdlRenderBackend::ReadPixels() {
    Flush();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (drawLog_) drawLog_->ReadScreen();
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        Debug::LogError(std::string("Could not read the frame's pixels: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace engine
