#include "platform/render/render_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>

#include "platform/core/log.h"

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

SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, bool ownsRenderer)
    : renderer_(renderer), ownsRenderer_(ownsRenderer) {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
        maxTextureSide_ =
            std::min(info.max_texture_width, info.max_texture_height > 0 ? info.max_texture_height : 4096);
    vertices_.reserve(4096);
    indices_.reserve(8192);
}

SdlRenderBackend::~SdlRenderBackend() {
    life_.reset();
    if (ownsRenderer_ && renderer_) SDL_DestroyRenderer(renderer_);
}

void SdlRenderBackend::BeginFrame(int widthPx, int heightPx, Color clear) {
    stats_ = {};
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, ColorByte(clear.r), ColorByte(clear.g), ColorByte(clear.b), 255);
    SDL_RenderClear(renderer_);
}

void SdlRenderBackend::DrawTriangles(SDL_Texture* texture, const Vertex* vertices, int vertexCount,
                                     const int* indices, int indexCount, const DrawTag& tag) {
    if (vertexCount <= 0 || indexCount <= 0) return;
    if (texture != batchTexture_ || vertices_.size() + vertexCount > 65536) Flush();
    batchTexture_ = texture;
    int base = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    for (int i = 0; i < indexCount; ++i) indices_.push_back(base + indices[i]);
    stats_.triangles += indexCount / 3;
    if (vertexCount == 4 && indexCount == 6) stats_.quads += 1;
}

void SdlRenderBackend::Flush() {
    if (vertices_.empty()) return;
    SDL_RenderGeometry(renderer_, batchTexture_, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                       static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    stats_.batches += 1;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderBackend::EndFrame(bool present) {
    Flush();
    batchTexture_ = nullptr;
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
    return t;
}

void SdlRenderBackend::DestroyTexture(SDL_Texture* texture) {
    if (!texture) return;
    if (texture == batchTexture_) Flush();
    if (texture == batchTexture_) batchTexture_ = nullptr;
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
    SetBlendMode(t, BlendMode::Premultiplied);
    return t;
}

bool SdlRenderBackend::BeginTarget(SDL_Texture* target) {
    Flush();
    if (SDL_SetRenderTarget(renderer_, target) != 0) {
        Debug::LogError(std::string("Could not draw into a render target: ") + SDL_GetError());
        return false;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    return true;
}

void SdlRenderBackend::EndTarget() {
    Flush();
    batchTexture_ = nullptr;
    SDL_SetRenderTarget(renderer_, nullptr);
}

void SdlRenderBackend::SetBlendMode(SDL_Texture* texture, BlendMode mode) {
    if (!texture) return;
    if (mode == BlendMode::Premultiplied && premultipliedSupported_) {
        SDL_BlendMode pm = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        if (SDL_SetTextureBlendMode(texture, pm) == 0) return;
        premultipliedSupported_ = false;  // the software renderer has no custom blending
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

SDL_Surface* SdlRenderBackend::ReadPixels() {
    Flush();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
        Debug::LogError(std::string("Could not read the frame's pixels: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace engine
