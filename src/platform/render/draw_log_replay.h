#pragma once
// Does what a draw log (draw_log.h) says with plain SDL calls, frame by frame: the same textures made and
// destroyed at the same points, the same clears, draws and read-backs into the same targets, the same
// presents. Only the frame being replayed is in memory. Needs nothing but SDL, so that a bare program
// (bench/bare_replay.cpp) can do the game's drawing without any of the game.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_log_format.h"
#include "platform/render/read_back.h"

namespace engine::drawlog {

// One call into SDL's drawing as the backend made it, with plain SDL: its blend mode (on the texture, or
// on the renderer for plain colour), its clip (w 0: none) and its geometry.
inline void DrawBare(SDL_Renderer* r, SDL_Texture* texture, SDL_BlendMode blend, const SDL_Rect& clip,
                     const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount) {
    if (texture)
        SDL_SetTextureBlendMode(texture, blend);
    else
        SDL_SetRenderDrawBlendMode(r, blend);
    if (clip.w > 0) SDL_RenderSetClipRect(r, &clip);
    SDL_RenderGeometry(r, texture, vertices, vertexCount, indices, indexCount);
    if (clip.w > 0) SDL_RenderSetClipRect(r, nullptr);
}

struct Header {
    int windowWidth = 0, windowHeight = 0;
};

// Reads the header; returns an error text or "".
inline std::string ReadHeader(FILE* in, Header& out) {
    char magic[sizeof kMagic];
    uint32_t version = 0;
    int32_t wh[2] = {};
    if (std::fread(magic, 1, sizeof magic, in) != sizeof magic ||
        std::memcmp(magic, kMagic, sizeof magic) != 0)
        return "not a draw log (its first bytes are not the draw log's mark)";
    if (std::fread(&version, sizeof version, 1, in) != 1 || version != kVersion)
        return "draw log version " + std::to_string(version) + ", this program reads " +
               std::to_string(kVersion);
    if (std::fread(wh, sizeof wh, 1, in) != 1) return "the header ends early";
    out.windowWidth = wh[0];
    out.windowHeight = wh[1];
    return "";
}

class Replay {
  public:
    explicit Replay(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~Replay() {
        for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
        if (screen_) SDL_FreeSurface(screen_);
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Replays the records up to and including the next frame's end. False at the end of the log or on a
    // broken record (error() then says what and at which byte).
    bool NextFrame(FILE* in) {
        for (;;) {
            const long at = std::ftell(in);
            int tag = std::fgetc(in);
            if (tag == EOF) return false;
            switch (static_cast<Tag>(tag)) {
                case Tag::Texture:
                    if (!MakeTexture(in)) return Broken(at, "texture");
                    break;
                case Tag::Destroy: {
                    uint32_t id = 0;
                    if (!Read(in, id)) return Broken(at, "destroy");
                    auto it = textures_.find(id);
                    if (id == target_) target_ = 0;  // SDL draws on the screen again
                    if (it != textures_.end()) {
                        heldPixels_ -= static_cast<double>(it->second.w) * it->second.h;
                        SDL_DestroyTexture(it->second.texture);
                        textures_.erase(it);
                    }
                    break;
                }
                case Tag::Clear: {
                    uint32_t target = 0;
                    Uint8 c[4];
                    if (!Read(in, target) || !Read(in, c)) return Broken(at, "clear");
                    UseTarget(target);
                    SDL_SetRenderDrawColor(renderer_, c[0], c[1], c[2], c[3]);
                    SDL_RenderClear(renderer_);
                    break;
                }
                case Tag::Boxes: {
                    uint32_t target = 0, blend = 0, n = 0;
                    Uint8 c[4];
                    if (!Read(in, target) || !Read(in, c) || !Read(in, blend) || !Read(in, n) ||
                        n > kMaxBoxes)
                        return Broken(at, "clear boxes");
                    rects_.resize(n);
                    if (n && std::fread(rects_.data(), sizeof(SDL_Rect), n, in) != n)
                        return Broken(at, "clear boxes");
                    UseTarget(target);
                    SDL_SetRenderDrawColor(renderer_, c[0], c[1], c[2], c[3]);
                    SDL_SetRenderDrawBlendMode(renderer_, static_cast<SDL_BlendMode>(blend));
                    SDL_RenderFillRects(renderer_, rects_.data(), static_cast<int>(n));
                    break;
                }
                case Tag::Geometry:
                    if (!Draw(in)) return Broken(at, "draw");
                    break;
                case Tag::Readback: {
                    uint32_t target = 0, id = 0;
                    SDL_Rect r;
                    if (!Read(in, target) || !Read(in, id) || !Read(in, r) || r.w <= 0 || r.h <= 0 ||
                        r.w > kMaxSide || r.h > kMaxSide)
                        return Broken(at, "read-back");
                    UseTarget(target);
                    ReadBackInBands(renderer_, r, TextureOf(id), readback_);
                    break;
                }
                case Tag::Screen: {
                    int w = 0, h = 0;
                    SDL_GetRendererOutputSize(renderer_, &w, &h);
                    if (screen_) SDL_FreeSurface(screen_);
                    screen_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
                    if (screen_ && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                        screen_->pixels, screen_->pitch) != 0) {
                        SDL_FreeSurface(screen_);
                        screen_ = nullptr;
                    }
                    break;
                }
                case Tag::Present:
                    SDL_RenderPresent(renderer_);
                    ++frames_;
                    return true;
                case Tag::Flush:
                    SDL_RenderFlush(renderer_);
                    ++frames_;
                    return true;
                default:
                    return Broken(at, "record of unknown kind " + std::to_string(tag));
            }
        }
    }

    const std::string& error() const { return error_; }
    int frames() const { return frames_; }
    // The most texture pixels held at once, and how many textures were held then.
    double peakPixels() const { return peakPixels_; }
    int peakTextures() const { return peakTextures_; }
    // The screen as the last screenshot record read it (null when there was none).
    SDL_Surface* screen() const { return screen_; }

  private:
    struct Held {
        SDL_Texture* texture;
        int w, h;
    };

    template <class T>
    static bool Read(FILE* in, T& out) {
        return std::fread(&out, sizeof out, 1, in) == 1;
    }
    bool Broken(long at, const std::string& what) {
        error_ = "broken " + what + " record at byte " + std::to_string(at);
        return false;
    }
    SDL_Texture* TextureOf(uint32_t id) const {
        auto it = textures_.find(id);
        return it != textures_.end() ? it->second.texture : nullptr;
    }
    void UseTarget(uint32_t id) {
        if (id == target_) return;
        target_ = id;
        SDL_SetRenderTarget(renderer_, TextureOf(id));
    }

    bool MakeTexture(FILE* in) {
        uint32_t id = 0, format = 0;
        int32_t w = 0, h = 0, access = 0, scale = 0;
        uint8_t withPixels = 0;
        if (!Read(in, id) || !Read(in, w) || !Read(in, h) || !Read(in, format) || !Read(in, access) ||
            !Read(in, scale) || !Read(in, withPixels) || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
            return false;
        SDL_Texture* t = SDL_CreateTexture(renderer_, format, access, w, h);
        const int bpp = SDL_ISPIXELFORMAT_FOURCC(format) ? 0 : SDL_BYTESPERPIXEL(format);
        if (withPixels) {
            // The pixels are read into memory of their own, uploaded and let go, as the game's surface is.
            if (bpp <= 0) return false;
            const size_t pitch = static_cast<size_t>(w) * bpp;
            void* pixels = std::malloc(pitch * h);
            if (!pixels) return false;
            const bool whole = std::fread(pixels, pitch, h, in) == static_cast<size_t>(h);
            if (whole && t) SDL_UpdateTexture(t, nullptr, pixels, static_cast<int>(pitch));
            std::free(pixels);
            if (!whole) return false;
        }
        if (!t) return true;  // the game made it; this renderer cannot: its draws go without it
        SDL_SetTextureScaleMode(t, static_cast<SDL_ScaleMode>(scale));
        if (auto old = textures_.find(id); old != textures_.end()) {
            heldPixels_ -= static_cast<double>(old->second.w) * old->second.h;
            SDL_DestroyTexture(old->second.texture);
        }
        textures_[id] = {t, w, h};
        heldPixels_ += static_cast<double>(w) * h;
        if (heldPixels_ > peakPixels_) {
            peakPixels_ = heldPixels_;
            peakTextures_ = static_cast<int>(textures_.size());
        }
        return true;
    }

    bool Draw(FILE* in) {
        uint32_t target = 0, id = 0, blend = 0, nv = 0, ni = 0;
        SDL_Rect clip;
        if (!Read(in, target) || !Read(in, id) || !Read(in, blend) || !Read(in, clip) || !Read(in, nv) ||
            !Read(in, ni) || nv > kMaxVertices || ni > kMaxIndices)
            return false;
        vertices_.resize(nv);
        indices_.resize(ni);
        if ((nv && std::fread(vertices_.data(), sizeof(SDL_Vertex), nv, in) != nv) ||
            (ni && std::fread(indices_.data(), sizeof(int), ni, in) != ni))
            return false;
        for (int i : indices_)
            if (i < 0 || static_cast<uint32_t>(i) >= nv) return false;
        UseTarget(target);
        DrawBare(renderer_, TextureOf(id), static_cast<SDL_BlendMode>(blend), clip, vertices_.data(),
                 static_cast<int>(nv), indices_.data(), static_cast<int>(ni));
        return true;
    }

    SDL_Renderer* renderer_;
    std::unordered_map<uint32_t, Held> textures_;
    uint32_t target_ = 0;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<SDL_Rect> rects_;
    std::vector<uint32_t> readback_;  // kept between read-backs, as the game keeps its buffer
    SDL_Surface* screen_ = nullptr;
    double heldPixels_ = 0, peakPixels_ = 0;
    int peakTextures_ = 0;
    int frames_ = 0;
    std::string error_;
};

}  // namespace engine::drawlog
