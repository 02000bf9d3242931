#pragma once
// Render backends: what the render module draws through. The SDL backend draws with an SDL_Renderer;
// the null backend draws nothing and records what would have been drawn, for headless runs and tests.
//
// Coordinates given to a backend are target pixels with the origin at the top left, y down (SDL's).
// Everything is drawn as textured, vertex-coloured triangles; a null texture means plain colour.
#include <SDL_blendmode.h>
#include <SDL_rect.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/math.h"
#include "platform/render/fill_plan.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class DrawLog;

// The layout of SDL_Vertex: position, colour bytes, texture coordinate.
struct Vertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
    bool operator==(const Vertex&) const = default;
};

inline uint8_t ColorByte(float c) {
    return static_cast<uint8_t>(Clamp01(c) * 255.0f + 0.5f);
}
inline Vertex MakeVertex(Vec2 p, Color c, Vec2 uv = {}) {
    return {p.x, p.y, ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), ColorByte(c.a), uv.x, uv.y};
}

// What a draw came from, for the null backend's record.
enum class DrawKind { Sprite, Line, Particles, Static, Image, Text, Shape };

struct DrawTag {
    DrawKind kind = DrawKind::Sprite;
    const SpriteImage* image = nullptr;
    const void* source = nullptr;  // the component that drew
};

// Counts of one frame.
struct FrameStats {
    int quads = 0;
    int triangles = 0;
    int batches = 0;  // calls into the backend's drawing (SDL_RenderGeometry)
    int culled = 0;   // renderers outside the camera's view
    int renderersDrawn = 0;
    int uiElementsDrawn = 0;
    int clears = 0;       // whole-screen clears (none when opaque draws cover most of the screen)
    int clearBoxes = 0;   // boxes cleared instead: the parts of the screen no opaque draw covers
    int hidden = 0;       // draws left out because an opaque draw above covers them (or off screen)
    int opaqueDraws = 0;  // draws made without blending
    int stillBoxes = 0;   // parts of the screen drawn from a kept picture of their unchanged draws
    int stillDraws = 0;   // draws those pictures stood in for
    int trimmed = 0;      // draws limited to the part of the screen their visible texels fall on
    // Screen pixels written this frame (the clear included) and how many of them were blended; counted
    // only while fill counting is on (see SdlRenderBackend::SetCountFill).
    double pixelsFilled = 0;
    double pixelsBlended = 0;
};

// How a texture mixes with what is below it.
enum class BlendMode { Alpha, Premultiplied };

class RenderBackend : public TextureFactory {
  public:
    ~RenderBackend() override = default;

    virtual bool hasVideo() const = 0;
    virtual SDL_Renderer* sdlRenderer() const { return nullptr; }

    // Starts a frame on the screen: clears it to the colour.
    virtual void BeginFrame(int widthPx, int heightPx, Color clear) = 0;
    // Triangles with a texture (or none). Consecutive calls with the same texture are batched.
    virtual void DrawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount,
                               const int* indices, int indexCount, const DrawTag& tag) = 0;
    // A quad given by its corners in the order top left, top right, bottom right, bottom left (as drawn).
    void DrawQuad(SDL_Texture* texture, const Vertex corners[4], const DrawTag& tag) {
        static constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
        DrawTriangles(texture, corners, 4, kQuadIndices, 6, tag);
    }
    // Sends every batched draw to the renderer.
    virtual void Flush() {}
    // Ends the frame; presents it on the screen when present is true.
    virtual void EndFrame(bool present) = 0;

    // Render targets (static layers). A backend without video hands out none.
    virtual SDL_Texture* CreateTarget(int widthPx, int heightPx) { return nullptr; }
    virtual bool BeginTarget(SDL_Texture* target) { return false; }  // clears it to transparent
    virtual void EndTarget() {}
    virtual void SetBlendMode(SDL_Texture* texture, BlendMode mode) {}
    // Render targets lost their pixels (SDL_RENDER_TARGETS_RESET): whatever the backend kept in them is
    // drawn again.
    virtual void OnTargetsReset() {}

    // The current frame's pixels as RGBA32 (the screenshot); null without video.
    virtual SDL_Surface* ReadPixels() { return nullptr; }

    const FrameStats& stats() const { return stats_; }
    FrameStats& mutableStats() { return stats_; }
    int maxTextureSide() const { return maxTextureSide_; }

    std::weak_ptr<void> lifeToken() const override { return life_; }

  protected:
    FrameStats stats_;
    int maxTextureSide_ = 4096;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Records draws instead of drawing.
class NullRenderBackend : public RenderBackend {
  public:
    struct Record {
        DrawKind kind;
        const SpriteImage* image;
        const void* source;
        Vec2 min, max;  // screen pixels, origin bottom left, y up
        Color color;    // of the first vertex
        int triangles;
    };

    bool hasVideo() const override { return false; }
    void BeginFrame(int widthPx, int heightPx, Color clear) override;
    void DrawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount, const DrawTag& tag) override;
    void EndFrame(bool present) override;
    SDL_Texture* CreateTexture(SDL_Surface* surface) override { return nullptr; }
    void DestroyTexture(SDL_Texture* texture) override {}

    // What the last finished frame drew, in order.
    const std::vector<Record>& lastFrame() const { return last_; }
    int framesDrawn() const { return frames_; }
    Color lastClearColor() const { return clear_; }
    // Keeps recording off for benchmarks (counts only).
    void SetRecording(bool on) { recording_ = on; }

  private:
    std::vector<Record> current_;
    std::vector<Record> last_;
    int heightPx_ = 0;
    int frames_ = 0;
    Color clear_;
    bool recording_ = true;
};

// Draws with an SDL_Renderer; owns it when asked to.
//
// The screen's draws of a frame are kept until the frame is flushed, so that the frame writes fewer
// pixels with the same picture: a draw that a later opaque draw hides is left out, only the part of the
// screen that no opaque draw covers is cleared (nothing when they cover all of it), and opaque draws are
// made without blending. A texture's opaque texels are read from its pixels at upload; a render target
// counts as opaque when opaque draws covered all of it. Draws into a render target go out as they come.
// A large upright draw whose box holds the same draws frame after frame (a panel of the HUD with its
// buttons and text) has the box's pixels, as a frame drew them, kept in a texture of its own, which later
// frames draw without blending in place of the box's clear and draws: the same pixels, each written once.
// On SDL's software renderer only the blending is saved (its rasteriser leaves seams).
class SdlRenderBackend : public RenderBackend {
  public:
    SdlRenderBackend(SDL_Renderer* renderer, bool ownsRenderer);
    ~SdlRenderBackend() override;

    bool hasVideo() const override { return true; }
    SDL_Renderer* sdlRenderer() const override { return renderer_; }
    void BeginFrame(int widthPx, int heightPx, Color clear) override;
    void DrawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount, const DrawTag& tag) override;
    void Flush() override;
    void EndFrame(bool present) override;
    SDL_Texture* CreateTexture(SDL_Surface* surface) override;
    void DestroyTexture(SDL_Texture* texture) override;
    SDL_Texture* CreateTarget(int widthPx, int heightPx) override;
    bool BeginTarget(SDL_Texture* target) override;
    void EndTarget() override;
    void SetBlendMode(SDL_Texture* texture, BlendMode mode) override;
    void OnTargetsReset() override;
    SDL_Surface* ReadPixels() override;

    // Leaving out hidden draws and the covered clear, and opaque draws without blending (on by default);
    // off, every frame is drawn as submitted (for comparing pictures and fill).
    void SetFillSaving(bool on) { fillSaving_ = on; }
    bool fillSaving() const { return fillSaving_; }
    // Counts the screen pixels each frame writes into stats().pixelsFilled and pixelsBlended, and keeps
    // them per draw (lastFrameFill).
    void SetCountFill(bool on) { countFill_ = on; }
    // What one drawn (not hidden) draw of the last counted frame wrote: who drew it and how many screen
    // pixels, blended or not. The clear is not among them.
    struct DrawFill {
        DrawTag tag;
        bool textured = false;
        bool blended = false;
        double pixels = 0;
    };
    const std::vector<DrawFill>& lastFrameFill() const { return keptFill_; }
    // Whether every texel of the texture is opaque.
    bool IsOpaque(SDL_Texture* texture) const;

    // One call into SDL's drawing as the last flushed frame made it, for replaying the same work bare.
    struct DrawCall {
        SDL_Texture* texture;
        SDL_BlendMode blend;  // the texture's (or, without one, the renderer's) blend mode for the call
        std::vector<Vertex> vertices;
        std::vector<int> indices;
        SDL_Rect clip;  // the pixels the call was limited to (w 0: none)
    };
    // Keeps the calls of every screen frame (the last frame's replace the ones before); off by default.
    void SetKeepDrawCalls(bool on) { keepCalls_ = on; }
    const std::vector<DrawCall>& lastDrawCalls() const { return keptCalls_; }
    // Kept calls removed because their texture was destroyed (a replay of those frames does less).
    int droppedCalls() const { return droppedCalls_; }
    // Whether the last flushed frame cleared the whole screen, the boxes it cleared instead, and its
    // clear colour.
    bool lastFrameCleared() const { return keptCleared_; }
    const std::vector<SDL_Rect>& lastFrameClearBoxes() const { return keptClearBoxes_; }
    Color clearColor() const { return clearColor_; }

    // Writes everything asked of SDL from now on to the file (see draw_log.h); logs and goes on without
    // when it cannot be written.
    void SetDrawLog(const std::string& path);

  private:
    struct TextureInfo {
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;  // how it draws when not known to be opaque
        std::shared_ptr<const OpaqueTexels> opaque;
        // Changes whenever the texture's pixels may have (a new texture at a freed one's address, a
        // render target drawn into again).
        uint64_t generation = 0;
    };
    // One screen draw of the frame: its vertices and indices in the frame's arrays.
    struct Command {
        SDL_Texture* texture;
        int firstVertex, vertexCount, firstIndex, indexCount;
        float x0, y0, x1, y1;  // bounds in target pixels
        bool solid;            // every vertex at full alpha
        DrawTag tag;
        bool hidden = false;
        bool opaque = false;
        bool stilled = false;  // drawn from a still box's picture instead
        // When not empty, the draw is limited to these pixels: outside them it writes only fully
        // transparent texels (a sprite's empty margins).
        PixelBox clip{};
        // When not empty, the draw is limited to these pixels: a still box's draw where moving draws
        // reach into the box (the rest of the box comes from its picture).
        PixelBox region{};
    };
    // One draw inside a still box, as compared from frame to frame.
    struct StillDraw {
        SDL_Texture* texture;
        uint64_t generation;
        bool opaque;
        int vertexCount, indexCount;
        bool operator==(const StillDraw&) const = default;
    };
    // A box of the screen (the pixels a large upright draw may write) and the draws inside it in the
    // last frames; once they have come the same for a few frames, its texture holds them drawn.
    struct StillBox {
        PixelBox box;
        bool seen = false;  // a large draw had this box in the frame
        int sameFrames = 0;
        std::vector<StillDraw> draws;
        std::vector<Vertex> vertices;  // their vertices in screen pixels, one after the other
        std::vector<int> indices;
        Color clear;
        SDL_Texture* texture = nullptr;
        bool capture = false;  // the frame drew the box as usual: its pixels are to be kept
        bool drawn = false;    // the texture holds the pixels of these draws
        // The part of the picture that draws reaching in from outside wrote (not the box's own pixels),
        // and the part they reach in the frame being captured.
        PixelBox stale, captureStale;
        // How many checks in a row found the draws changed, and the frame (of resolvedFrames_) of the
        // next check once they keep changing.
        int misses = 0;
        uint64_t nextCheck = 0;
        // Frames in a row drawn from the picture, and whether the box, long kept before its draws
        // changed, is kept again after one frame of the same draws.
        int keptFrames = 0;
        bool quick = false;
    };
    // Whether a draw writes only opaque pixels, and the box of pixels it surely writes opaque.
    struct Opacity {
        bool whole = false;
        PixelBox box;
    };
    // areaW x areaH: the size of what is drawn into (the screen or the render target).
    Opacity OpacityOf(SDL_Texture* texture, const Vertex* v, int vertexCount, const Command& bounds,
                      int areaW, int areaH) const;
    // The part of OpacityOf that reads a partly opaque texture's rows, for the draw's part [x0, x1] x
    // [y0, y1] inside the target; `all` is the box an upright rectangle surely writes.
    static Opacity OpacityOfRows(const OpaqueTexels& t, const Vertex* v, int vertexCount, float x0, float y0,
                                 float x1, float y1, bool rect, const PixelBox& all);
    // A quad's opacity as last worked out, for the same texture (and generation) drawn the same way.
    struct OpacityMemo {
        SDL_Texture* texture = nullptr;
        uint64_t generation = 0;
        int areaW = 0, areaH = 0, indexCount = 0;
        Vertex corners[4] = {};
        Opacity opacity;
    };
    mutable std::array<OpacityMemo, 16> opacityMemos_{};
    mutable size_t nextOpacityMemo_ = 0;
    // stills: whether boxes may be drawn from their pictures (not in a flush before the frame's end).
    void ResolveFrame(bool stills);
    void ResolveStills();
    // Reads the pixels of the boxes whose pictures this frame made into their textures.
    void CaptureStills();
    uint64_t GenerationOf(SDL_Texture* texture) const;
    void SubmitFrame();
    void SubmitBatch(SDL_Texture* texture, bool opaque, const Vertex* vertices, int vertexCount,
                     const int* indices, int indexCount, const PixelBox& clip = {});
    PixelBox TrimOf(const Command& c) const;
    void FlushTargetBatch();
    void CountFill(const Command& c);

    SDL_Renderer* renderer_;
    bool ownsRenderer_;
    bool premultipliedSupported_ = true;
    std::unordered_map<SDL_Texture*, TextureInfo> textures_;
    uint64_t nextGeneration_ = 1;
    std::vector<StillBox> stills_;
    uint64_t resolvedFrames_ = 0;  // screen frames whose still boxes were worked out
    std::vector<size_t> stillInside_;
    std::vector<PixelBox> written_;  // per draw of the frame being resolved: the pixels it may write
    std::vector<uint32_t> capturePixels_;
    bool fillSaving_ = true;
    bool occlusion_ = true;  // whether draws may hide others and the clear (not on SDL's software renderer)
    bool countFill_ = false;
    std::vector<DrawFill> frameFill_, keptFill_;

    // The screen frame being gathered.
    int widthPx_ = 0, heightPx_ = 0;
    Color clearColor_;
    bool clearPending_ = false;
    std::vector<Command> commands_;
    std::vector<Vertex> frameVertices_;
    std::vector<int> frameIndices_;
    std::vector<PixelBox> occluders_;
    std::vector<PixelBox> clearBoxes_;  // what to clear when not the whole screen
    std::vector<int> scratchIndices_;

    // Drawing into a render target: batched as it comes.
    SDL_Texture* target_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    std::vector<PixelBox> targetCover_;
    SDL_Texture* batchTexture_ = nullptr;
    bool batchOpaque_ = false;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;

    bool keepCalls_ = false;
    std::vector<DrawCall> keptCalls_, frameCalls_;
    std::vector<DrawCall> spareCalls_;  // calls no longer kept, whose arrays the next ones reuse
    void RecycleCalls(std::vector<DrawCall>& calls);
    bool keptCleared_ = false, frameCleared_ = false;
    std::vector<SDL_Rect> keptClearBoxes_, frameClearBoxes_;
    int droppedCalls_ = 0;
    std::unique_ptr<DrawLog> drawLog_;
};

}  // namespace engine
