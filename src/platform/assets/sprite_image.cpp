#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/assets/sprite.h"
#include "platform/core/log.h"

namespace engine {

namespace {

constexpr int kMaxTextureSide = 4096;

SDL_Surface* NewRgbaSurface(int w, int h) {
    return SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, SDL_PIXELFORMAT_RGBA32);
}

void PutPixel(SDL_Surface* s, int x, int y, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    Uint8* p = row + x * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// The image drawn for anything missing: a magenta square with a darker rim, hard to overlook.
SDL_Surface* PlaceholderSurface(int w, int h) {
    SDL_Surface* s = NewRgbaSurface(w, h);
    if (!s) return nullptr;
    int rim = std::max(1, std::min(s->w, s->h) / 12);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            bool edge = x < rim || y < rim || x >= s->w - rim || y >= s->h - rim;
            if (edge)
                PutPixel(s, x, y, 140, 0, 140, 255);
            else
                PutPixel(s, x, y, 255, 0, 255, 255);
        }
    return s;
}

// A white disc that fades out towards its rim (smoke and soft particles).
SDL_Surface* CircleSurface(int w, int h) {
    SDL_Surface* s = NewRgbaSurface(w, h);
    if (!s) return nullptr;
    float cx = s->w * 0.5f, cy = s->h * 0.5f, r = std::min(cx, cy);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = Clamp01((1.0f - d) * 2.5f);
            PutPixel(s, x, y, 255, 255, 255, static_cast<Uint8>(a * 255.0f + 0.5f));
        }
    return s;
}

}  // namespace

SpriteImage::SpriteImage(std::string assetPath, std::string file, Kind kind, int widthPx, int heightPx,
                         std::string svgSource)
    : assetPath_(std::move(assetPath)),
      file_(std::move(file)),
      kind_(kind),
      widthPx_(std::max(1, widthPx)),
      heightPx_(std::max(1, heightPx)),
      svgSource_(std::move(svgSource)) {}

SpriteImage::~SpriteImage() {
    DropTexture();
    if (pending_) SDL_FreeSurface(pending_);
}

float SpriteImage::ScaleBucket(float neededScale) {
    float s = std::max(neededScale, 1.0f / 16.0f);
    float steps = std::ceil(std::log2(s) * 2.0f - 1e-4f);
    return std::exp2(steps * 0.5f);
}

SDL_Surface* SpriteImage::MakeSurface(float scale) {
    float maxScale = static_cast<float>(kMaxTextureSide) / static_cast<float>(std::max(widthPx_, heightPx_));
    scale = std::min(scale, maxScale);
    int w = std::max(1, static_cast<int>(std::lround(widthPx_ * scale)));
    int h = std::max(1, static_cast<int>(std::lround(heightPx_ * scale)));
    if (decodeFailed_) return PlaceholderSurface(w, h);
    switch (kind_) {
        case Kind::Svg: {
            SDL_RWops* rw = SDL_RWFromConstMem(svgSource_.data(), static_cast<int>(svgSource_.size()));
            if (!rw) return nullptr;
            SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);  // leaves the stream open
            SDL_RWclose(rw);
            return s;
        }
        case Kind::Bitmap:
            return IMG_Load(file_.c_str());
        case Kind::Placeholder:
            return PlaceholderSurface(w, h);
        case Kind::Circle:
            return CircleSurface(w, h);
    }
    return nullptr;
}

bool SpriteImage::Decode(float scale) {
    if (kind_ == Kind::Bitmap) scale = 1;
    SDL_Surface* s = MakeSurface(scale);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!s) {
        decodeFailed_ = true;
        if (!failureLogged_) {
            failureLogged_ = true;
            Debug::LogError("Could not decode the image " + file_ + " (sprite " + assetPath_ +
                            "): " + IMG_GetError() + "; drawing a placeholder");
        }
        s = MakeSurface(scale);
        if (!s) return false;
    }
    if (pending_) SDL_FreeSurface(pending_);
    pending_ = s;
    pendingScale_ = kind_ == Kind::Bitmap ? 1.0f : scale;
    return !decodeFailed_;
}

void SpriteImage::DropTexture() {
    if (texture_ && factory_ && !factoryLife_.expired()) factory_->DestroyTexture(texture_);
    texture_ = nullptr;
    textureScale_ = 0;
    factory_ = nullptr;
    factoryLife_.reset();
}

SDL_Texture* SpriteImage::TextureFor(TextureFactory& factory, float neededScale, long long frame) {
    bool newFrame = frame != frame_;
    if (newFrame) {
        neededLastFrame_ = neededThisFrame_;
        neededThisFrame_ = 0;
        frame_ = frame;
    }
    neededThisFrame_ = std::max(neededThisFrame_, neededScale);
    if (texture_ && (factory_ != &factory || factoryLife_.expired())) {
        // Made by a renderer that is gone (its textures went with it).
        texture_ = nullptr;
        textureScale_ = 0;
    }
    bool resizable = kind_ != Kind::Bitmap;
    float rasterScale = 0;
    if (!texture_) {
        rasterScale = ScaleBucket(neededScale);
    } else if (resizable) {
        if (ScaleBucket(neededScale) > textureScale_ * 1.01f) {
            rasterScale = ScaleBucket(neededScale);
        } else if (newFrame && neededLastFrame_ > 0 &&
                   ScaleBucket(neededLastFrame_) < textureScale_ / 1.99f) {
            rasterScale = ScaleBucket(neededLastFrame_);
        }
    }
    if (rasterScale == 0) return texture_;

    SDL_Surface* surface = nullptr;
    float surfaceScale = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A surface decoded ahead (on a loading thread) serves when it is near enough.
        if (pending_ && (!resizable || !texture_ ||
                         (pendingScale_ >= rasterScale * 0.99f && pendingScale_ <= rasterScale * 2.01f))) {
            surface = pending_;
            surfaceScale = pendingScale_;
            pending_ = nullptr;
        }
    }
    if (!surface) {
        if (!Decode(rasterScale)) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!pending_) return texture_;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        surface = pending_;
        surfaceScale = pendingScale_;
        pending_ = nullptr;
    }
    if (!surface) return texture_;
    SDL_Texture* made = factory.CreateTexture(surface);
    SDL_FreeSurface(surface);
    if (!made) return texture_;
    DropTexture();
    texture_ = made;
    textureScale_ = surfaceScale;
    factory_ = &factory;
    factoryLife_ = factory.lifeToken();
    return texture_;
}

}  // namespace engine
