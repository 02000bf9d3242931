#include <SDL.h>
#include <SDL_image.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/assets/sprite.h"
#include "platform/assets/sprite_cache.h"
#include "platform/core/log.h"

namespace engine {

namespace {

constexpr int kMaxTextureSide = 4096;
// Pictures of at most this many pixels are checked for being one flat colour.
constexpr int kTinyPicturePx = 256;
// Rasters below this many pixels are quicker to make again than to read from the sprite cache.
constexpr int kCacheMinPx = 4096;
// A need that grows from one frame to the next (an animation) gets this much room, so that it is not
// rasterised again every frame.
constexpr float kGrowHeadroom = 1.25f;
// Frames a need must hold still before an over-sized texture is rasterised again at the exact size.
constexpr int kSettleFrames = 30;

bool Near(Vec2 a, Vec2 b) {
    return std::fabs(a.x - b.x) <= 0.01f * std::max(a.x, b.x) &&
           std::fabs(a.y - b.y) <= 0.01f * std::max(a.y, b.y);
}

Vec2 Max(Vec2 a, Vec2 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool IsFlat(const SDL_Surface* s) {
    if (s->format->BytesPerPixel != 4) return false;
    const auto* first = static_cast<const Uint8*>(s->pixels);
    Uint32 colour = 0;
    std::memcpy(&colour, first, 4);
    for (int y = 0; y < s->h; ++y) {
        const Uint8* row = first + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = 0;
            std::memcpy(&p, row + x * 4, 4);
            if (p != colour) return false;
        }
    }
    return true;
}

// Erases every `name="..."` attribute from a tag.
void EraseAttribute(std::string& tag, std::string_view name) {
    size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string::npos) {
        bool boundary = pos > 0 && std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        size_t eq = pos + name.size();
        while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
        size_t q = eq + 1;
        while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
        if (!boundary || eq >= tag.size() || tag[eq] != '=' || q >= tag.size() ||
            (tag[q] != '"' && tag[q] != '\'')) {
            pos += name.size();
            continue;
        }
        size_t end = tag.find(tag[q], q + 1);
        if (end == std::string::npos) return;
        tag.erase(pos, end + 1 - pos);
    }
}

// The SVG text with its outer size set to w x h pixels and its picture stretched to fill them, so that
// the rasteriser draws it at exactly that size whatever its aspect.
std::string SvgAtSize(const std::string& svg, int w, int h, int logicalW, int logicalH) {
    size_t start = svg.find("<svg");
    size_t end = start == std::string::npos ? start : svg.find('>', start);
    if (end == std::string::npos) return svg;
    std::string tag = svg.substr(start, end - start);
    bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) tag.pop_back();
    bool hasViewBox = tag.find("viewBox") != std::string::npos;
    EraseAttribute(tag, "width");
    EraseAttribute(tag, "height");
    EraseAttribute(tag, "preserveAspectRatio");
    std::string extra = fmt::format(" width=\"{}\" height=\"{}\" preserveAspectRatio=\"none\"", w, h);
    // Without a viewBox the picture's own units are its width and height.
    if (!hasViewBox) extra += fmt::format(" viewBox=\"0 0 {} {}\"", logicalW, logicalH);
    tag.insert(4, extra);
    if (selfClosing) tag += '/';
    return svg.substr(0, start) + tag + svg.substr(end);
}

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
}

void SpriteImage::SetCache(std::shared_ptr<SpriteCache> cache, uint64_t contentHash) {
    cache_ = std::move(cache);
    contentHash_ = contentHash;
}

void SpriteImage::RasterSize(Vec2 scale, int& w, int& h) const {
    float sx = std::min(scale.x, static_cast<float>(kMaxTextureSide) / widthPx_);
    float sy = std::min(scale.y, static_cast<float>(kMaxTextureSide) / heightPx_);
    // Whole pixels, rounding up unless the size is a hair above one: never fewer pixels than drawn.
    w = std::clamp(static_cast<int>(std::ceil(widthPx_ * sx - 0.01f)), 1, kMaxTextureSide);
    h = std::clamp(static_cast<int>(std::ceil(heightPx_ * sy - 0.01f)), 1, kMaxTextureSide);
}

SDL_Surface* SpriteImage::MakeSurface(Vec2 scale, bool& fromCache) {
    fromCache = false;
    int w = 0, h = 0;
    RasterSize(scale, w, h);
    if (decodeFailed_) return PlaceholderSurface(w, h);
    switch (kind_) {
        case Kind::Svg: {
            if (cache_ && w * h >= kCacheMinPx)
                if (SDL_Surface* stored = cache_->Read(contentHash_, w, h)) {
                    fromCache = true;
                    return stored;
                }
            std::string sized = SvgAtSize(svgSource_, w, h, widthPx_, heightPx_);
            SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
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

std::shared_ptr<SDL_Surface> SpriteImage::TakeBackgroundRaster(Vec2 need, bool& fromCache) {
    if (!background_) return nullptr;
    background_->Wait();
    std::lock_guard<std::mutex> lock(mutex_);
    fromCache = pendingFromCache_;
    if (!pending_ || !pendingFromBackground_) return nullptr;
    pendingFromBackground_ = false;
    // Too small for what is drawn now (the need grew while it was made): dropped, asked for again.
    if (pendingScale_.x * 1.01f < need.x || pendingScale_.y * 1.01f < need.y) {
        pending_.reset();
        return nullptr;
    }
    return std::move(pending_);
}

bool SpriteImage::Decode(Vec2 scale) {
    return DecodeFor(scale, false);
}

bool SpriteImage::DecodeFor(Vec2 scale, bool background) {
    if (kind_ == Kind::Bitmap) scale = {1, 1};
    bool fromCache = false;
    SDL_Surface* s = nullptr;
    if (kind_ == Kind::Svg && widthPx_ * heightPx_ <= kTinyPicturePx && flat_ != 0) {
        // A tiny picture is tried at its own size first: if it is one colour, that is all it needs.
        s = MakeSurface({1, 1}, fromCache);
        if (s && IsFlat(s)) {
            flat_ = 1;
            scale = {1, 1};
        } else if (s) {
            flat_ = 0;
            SDL_FreeSurface(s);
            s = nullptr;
        }
    }
    if (!s) s = MakeSurface(scale, fromCache);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!s) {
        decodeFailed_ = true;
        if (!failureLogged_) {
            failureLogged_ = true;
            Debug::LogError("Could not decode the image " + file_ + " (sprite " + assetPath_ +
                            "): " + IMG_GetError() + "; drawing a placeholder");
        }
        s = MakeSurface(scale, fromCache);
        if (!s) return false;
    }
    pending_ = std::shared_ptr<SDL_Surface>(s, SDL_FreeSurface);
    pendingScale_ = kind_ == Kind::Bitmap ? Vec2{1, 1} : scale;
    pendingFromCache_ = fromCache;
    pendingFromBackground_ = background;
    if (kind_ == Kind::Svg && cache_ && !fromCache && !decodeFailed_ && s->w * s->h >= kCacheMinPx)
        cache_->Write(contentHash_, pending_);
    return !decodeFailed_;
}

void SpriteImage::DropTexture() {
    if (texture_ && factory_ && !factoryLife_.expired()) factory_->DestroyTexture(texture_);
    texture_ = nullptr;
    textureScale_ = {0, 0};
    textureW_ = textureH_ = 0;
    factory_ = nullptr;
    factoryLife_.reset();
}

bool SpriteImage::awaitsFirstRaster() {
    if (texture_ && factory_ && !factoryLife_.expired()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_;
}

SDL_Texture* SpriteImage::TextureFor(TextureFactory& factory, Vec2 neededScale, long long frame,
                                     bool inBackground) {
    neededScale = Max(neededScale, {1.0f / 64.0f, 1.0f / 64.0f});
    bool newFrame = frame != frame_;
    if (newFrame) {
        stableFrames_ = Near(neededThisFrame_, neededLastFrame_) ? stableFrames_ + 1 : 0;
        neededLastFrame_ = neededThisFrame_;
        neededThisFrame_ = {0, 0};
        frame_ = frame;
    }
    neededThisFrame_ = Max(neededThisFrame_, neededScale);
    if (texture_ && (factory_ != &factory || factoryLife_.expired())) {
        // Made by a renderer that is gone (its textures went with it).
        texture_ = nullptr;
        textureScale_ = {0, 0};
        textureW_ = textureH_ = 0;
    }
    const bool resizable = kind_ != Kind::Bitmap && flat_ != 1;
    const Vec2 have = textureScale_;
    Vec2 raster{0, 0};
    if (!texture_) {
        raster = neededScale;
    } else if (resizable) {
        const Vec2 last = neededLastFrame_;
        if (neededScale.x > have.x * 1.01f || neededScale.y > have.y * 1.01f) {
            bool growing = last.x > 0 && (neededScale.x > last.x * 1.01f || neededScale.y > last.y * 1.01f);
            raster = Max(growing ? neededScale * kGrowHeadroom : neededScale, have);
        } else if (newFrame && last.x > 0) {
            // Over-sized only costs memory, so it waits until the need has settled: made smaller at once,
            // a texture would be rasterised in the busiest frame there is, the first of a new scene
            // (whose labels need a smaller panel than the popup that closed).
            if (stableFrames_ == kSettleFrames && (have.x > last.x * 1.1f || have.y > last.y * 1.1f))
                raster = last;  // settled after an animation or a scene switch: the exact size
        }
    }
    std::shared_ptr<SDL_Surface> surface;
    bool fromCache = false;
    if (raster.x == 0) {
        // A background raster that has finished since it was asked for comes in now.
        if (!texture_ || !background_ || !background_->done()) return texture_;
        surface = TakeBackgroundRaster(Max(neededThisFrame_, neededLastFrame_), fromCache);
        if (!surface) return texture_;
    } else if (texture_) {
        int w = 0, h = 0;
        RasterSize(raster, w, h);
        if (w == textureW_ && h == textureH_) return texture_;  // already that size (or at the cap)
    }

    if (!surface) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A surface decoded ahead (on a loading thread) serves when it is near enough.
        auto near = [](float got, float want) { return got >= want * 0.99f && got <= want * 2.01f; };
        if (pending_ && (!resizable || !texture_ ||
                         (near(pendingScale_.x, raster.x) && near(pendingScale_.y, raster.y)))) {
            surface = std::move(pending_);
            fromCache = pendingFromCache_;
        }
    }
    if (!surface && texture_ && inBackground && resizable) {
        // The texture there serves until the worker is through; one raster at a time.
        if (background_ && !background_->done()) return texture_;
        surface = TakeBackgroundRaster(neededScale, fromCache);
        if (!surface) {
            if (!background_) background_ = std::make_unique<BackgroundJob>();
            background_->Start(true, [this, raster] { DecodeFor(raster, true); });
            return texture_;
        }
    }
    if (!surface) {
        bool decoded = Decode(raster);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!decoded && !pending_) return texture_;
        surface = std::move(pending_);
        fromCache = pendingFromCache_;
    }
    if (!surface) return texture_;
    SDL_Texture* made = factory.CreateTexture(surface.get());
    const int w = surface->w, h = surface->h;
    surface.reset();  // the pixels live on in the texture (and with the cache's writer until written)
    if (!made) return texture_;
    DropTexture();
    texture_ = made;
    textureW_ = lastTextureW_ = w;
    textureH_ = lastTextureH_ = h;
    textureScale_ = kind_ == Kind::Bitmap
                        ? Vec2{1, 1}
                        : Vec2{static_cast<float>(w) / widthPx_, static_cast<float>(h) / heightPx_};
    textureFromCache_ = fromCache;
    factory_ = &factory;
    factoryLife_ = factory.lifeToken();
    return texture_;
}

}  // namespace engine
