/*
 * Turns the renderer's work into a binary stream of tagged records that a replay can follow in
 * order. Textures are named by number: Created hands out an id, draws and read-backs look it up,
 * and Destroyed retires it. Target and clear colour are asked of the renderer while logging, so a
 * call must come while they are still set. The first failed write closes the file, and later
 * records then go nowhere.
 */
#include "platform/render/draw_log.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/draw_log_format.h"

namespace engine {

using drawlog::Tag;

DrawLog::DrawLog(const std::string& path, SDL_Renderer* renderer) : path_(path), renderer_(renderer) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        Debug::LogError("Could not write the draw log " + path + ": " + std::strerror(errno));
        return;
    }
    int w = 0, h = 0;
    if (SDL_Window* window = renderer ? SDL_RenderGetWindow(renderer) : nullptr)
        SDL_GetWindowSize(window, &w, &h);
    Put(drawlog::kMagic, sizeof drawlog::kMagic);
    Put(drawlog::kVersion);
    // Put writes as many bytes as its argument's type has, so the braces fix the field at the
    // layout's 32 bits. Without a window both sizes are 0.
    Put(int32_t{w});
    Put(int32_t{h});
}

DrawLog::~DrawLog() {
    // Closing writes out what is still buffered, so it can fail even when each earlier write
    // succeeded.
    if (file_ && std::fclose(file_) != 0) Debug::LogError("Could not finish the draw log " + path_);
}

void DrawLog::Put(const void* data, size_t bytes) {
    if (file_ && std::fwrite(data, 1, bytes, file_) != bytes) Fail();
}

// Needs an open file, which both callers check. Clearing file_ turns every later Put into a no-op,
// so the error is logged once.
void DrawLog::Fail() {
    Debug::LogError("Could not write the draw log " + path_ + " (disk full?); it stops here");
    std::fclose(file_);
    file_ = nullptr;
}

uint32_t DrawLog::IdOf(SDL_Texture* texture) const {
    if (!texture) return 0;
    auto it = ids_.find(texture);
    // A texture that was never logged also gets 0, which a reader takes as the screen or as no
    // texture.
    return it != ids_.end() ? it->second : 0;
}

uint32_t DrawLog::TargetId() const {
    return IdOf(SDL_GetRenderTarget(renderer_));
}

void DrawLog::Created(SDL_Texture* texture, SDL_Surface* pixels) {
    if (!file_ || !texture) return;
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    if (SDL_QueryTexture(texture, &format, &access, &w, &h) != 0) return;
    SDL_GetTextureScaleMode(texture, &scale);
    // Ids only count up, because SDL may give a new texture the address of a destroyed one.
    const uint32_t id = nextId_++;
    ids_[texture] = id;
    // FOURCC formats have no single pixel size, so they get 0 and are logged without pixels.
    const int bpp = SDL_ISPIXELFORMAT_FOURCC(format) ? 0 : SDL_BYTESPERPIXEL(format);
    const bool withPixels = pixels && bpp > 0 && pixels->w == w && pixels->h == h;
    Put(Tag::Texture);
    Put(id);
    Put(int32_t{w});
    Put(int32_t{h});
    Put(uint32_t{format});
    Put(int32_t{access});
    Put(int32_t{scale});
    Put(uint8_t{withPixels});
    if (!withPixels) return;
    // Row by row in the texture's format, as SDL converted the surface for the upload.
    const bool locked = SDL_MUSTLOCK(pixels) && SDL_LockSurface(pixels) == 0;
    // Only the visible pixels are written, not the surface's padding: 100 pixels of 4 bytes make
    // 400 bytes, whatever the pitch.
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < h && file_; ++y) {
        const auto* src =
            static_cast<const uint8_t*>(pixels->pixels) + static_cast<size_t>(y) * pixels->pitch;
        if (pixels->format->format == format) {
            Put(src, rowBytes);
            continue;
        }
        // A row that cannot be converted is written as zeros, since the reader counts on exactly h
        // full rows before the next tag.
        if (SDL_ConvertPixels(w, 1, pixels->format->format, src, pixels->pitch, format, row.data(),
                              static_cast<int>(rowBytes)) != 0)
            std::memset(row.data(), 0, rowBytes);
        Put(row.data(), rowBytes);
    }
    if (locked) SDL_UnlockSurface(pixels);
}

void DrawLog::Destroyed(SDL_Texture* texture) {
    auto it = ids_.find(texture);
    // A texture without an id has no Texture record either, so there is nothing to end.
    if (it == ids_.end()) return;
    Put(Tag::Destroy);
    Put(it->second);
    ids_.erase(it);
}

void DrawLog::Cleared() {
    Uint8 c[4] = {};
    SDL_GetRenderDrawColor(renderer_, &c[0], &c[1], &c[2], &c[3]);
    Put(Tag::Clear);
    Put(TargetId());
    Put(c, 4);
}

void DrawLog::ClearedBoxes(const SDL_Rect* rects, int count, SDL_BlendMode blend) {
    Uint8 c[4] = {};
    SDL_GetRenderDrawColor(renderer_, &c[0], &c[1], &c[2], &c[3]);
    Put(Tag::Boxes);
    Put(TargetId());
    Put(c, 4);
    Put(uint32_t{static_cast<uint32_t>(blend)});
    Put(uint32_t{static_cast<uint32_t>(count)});
    Put(rects, sizeof(SDL_Rect) * count);
}

void DrawLog::Geometry(SDL_Texture* texture, SDL_BlendMode blend, const SDL_Rect* clip,
                       const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount) {
    // Put would drop the data anyway; this skips the lookups once the log is closed.
    if (!file_) return;
    const SDL_Rect none{0, 0, 0, 0};
    Put(Tag::Geometry);
    Put(TargetId());
    Put(IdOf(texture));
    Put(uint32_t{static_cast<uint32_t>(blend)});
    // A null clip is stored with width 0, which the replay reads as no clipping.
    Put(clip ? *clip : none);
    // Both counts precede the arrays so that a reader can check them and size its buffers first.
    Put(uint32_t{static_cast<uint32_t>(vertexCount)});
    Put(uint32_t{static_cast<uint32_t>(indexCount)});
    Put(vertices, sizeof(SDL_Vertex) * vertexCount);
    Put(indices, sizeof(int) * indexCount);
}

void DrawLog::ReadBack(SDL_Texture* texture, const SDL_Rect& rect) {
    Put(Tag::Readback);
    Put(TargetId());
    Put(IdOf(texture));
    Put(rect);
}

void DrawLog::ReadScreen() {
    Put(Tag::Screen);
}

void DrawLog::FrameEnd(bool presented) {
    Put(presented ? Tag::Present : Tag::Flush);
    // Put may just have failed and cleared file_, hence the second check. Flushing here hands
    // finished frames to the system, so a later crash of the game does not lose them.
    if (file_ && std::fflush(file_) != 0) Fail();
}

}  // namespace engine
