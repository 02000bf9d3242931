#pragma once
// Sprites: a rectangle of an image with its pixel size, pixels per world unit and pivot.
//
// Size convention: 100 image pixels make one world unit unless a sprite says otherwise, so a car drawn
// 64 px wide is 0.64 world units wide. SVG images have a logical pixel size (their width and height
// attributes) and are rasterised at whatever scale the screen needs; the logical size is what counts for
// world sizes, bounds and source rectangles.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/jobs.h"
#include "platform/core/math.h"

struct SDL_Texture;
struct SDL_Surface;

namespace engine {

constexpr float kDefaultPixelsPerUnit = 100.0f;

// A rectangle in image pixels, origin at the top left of the image.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

// Makes and frees textures for images (the SDL render backend). Textures are made on the main thread.
class TextureFactory {
  public:
    virtual ~TextureFactory() = default;
    virtual SDL_Texture* CreateTexture(SDL_Surface* surface) = 0;
    virtual void DestroyTexture(SDL_Texture* texture) = 0;
    // Stays alive while the textures this factory made are valid.
    virtual std::weak_ptr<void> lifeToken() const = 0;
};

class SpriteCache;

// One image file (or a generated image), shared by every sprite cut from it. The pixels are decoded into
// a surface on any thread and uploaded as a texture on the main thread when first drawn.
//
// SVG images are rasterised at the pixel size they are drawn at, each axis on its own (a stretched
// picture is rasterised stretched), so no texture holds more pixels than the screen shows. A tiny
// picture of one flat colour is rasterised once at its own size: stretched, it looks the same.
class SpriteImage {
  public:
    enum class Kind { Svg, Bitmap, Placeholder, Circle };

    SpriteImage(std::string assetPath, std::string file, Kind kind, int widthPx, int heightPx,
                std::string svgSource = {});
    ~SpriteImage();
    SpriteImage(const SpriteImage&) = delete;
    SpriteImage& operator=(const SpriteImage&) = delete;

    const std::string& assetPath() const { return assetPath_; }
    const std::string& file() const { return file_; }
    Kind kind() const { return kind_; }
    bool isPlaceholder() const { return kind_ == Kind::Placeholder || decodeFailed_; }
    int widthPx() const { return widthPx_; }
    int heightPx() const { return heightPx_; }

    // Where rasterised pictures of this SVG are kept between starts, under the hash of its source.
    void SetCache(std::shared_ptr<SpriteCache> cache, uint64_t contentHash);

    // Any thread: decodes the pixels into a surface at `scale` texture pixels per image pixel on each axis
    // (ignored for bitmaps). Returns false (and logs once) when the file cannot be decoded; the image then
    // draws as the placeholder.
    bool Decode(Vec2 scale);
    bool Decode(float scale) { return Decode(Vec2{scale, scale}); }

    // Main thread: a texture good for drawing at `neededScale` texture pixels per image pixel on each
    // axis. SVG images are rasterised again when the need grows past the texture, falls to under half of
    // it, or settles for a while below it; frame is the engine's frame count, used to judge the largest
    // size asked for in a frame.
    // With inBackground, a texture that is already there serves while the new size is rasterised on a
    // worker thread; the frame after that is done uploads it. Without, the raster happens in the call.
    SDL_Texture* TextureFor(TextureFactory& factory, Vec2 neededScale, long long frame,
                            bool inBackground = false);
    SDL_Texture* TextureFor(TextureFactory& factory, float neededScale, long long frame) {
        return TextureFor(factory, Vec2{neededScale, neededScale}, frame);
    }
    // Whether a raster for a texture already there is under way on a worker thread.
    bool rasterInBackground() const { return background_ && !background_->done(); }
    // Texture pixels per image pixel of the current texture (0 before the first upload): the smaller of
    // the two axes, and each axis.
    float textureScale() const { return std::min(textureScale_.x, textureScale_.y); }
    Vec2 textureScaleXY() const { return textureScale_; }
    // Pixel size of the picture rasterised for a scale (capped at the largest texture side).
    void RasterSize(Vec2 scale, int& w, int& h) const;
    // Whether the texture was made from a stored picture rather than rasterised (the sprite cache).
    bool textureFromCache() const { return textureFromCache_; }
    // Main thread: whether the image has neither a texture nor pixels waiting for one, so that drawing it
    // would rasterise (or read) it first.
    bool awaitsFirstRaster();

    // Main thread. Screen draws mark the picture as shown; a picture drawn only into baked layers (the
    // ground's tiles) holds its texture no longer than the bake: the baked texture keeps its pixels.
    void NoteShownOnScreen() { shownOnScreen_ = true; }
    bool shownOnScreen() const { return shownOnScreen_; }
    // After a bake drew it: frees the texture unless the screen shows the picture too. A later draw
    // (a bake at a new size) makes it again.
    void ReleaseBakedTexture() {
        if (!shownOnScreen_) DropTexture();
    }
    // The pixel size of the last texture made, also once it is freed (0 x 0 before the first).
    int lastTextureWidthPx() const { return lastTextureW_; }
    int lastTextureHeightPx() const { return lastTextureH_; }

  private:
    SDL_Surface* MakeSurface(Vec2 scale, bool& fromCache);
    void DropTexture();
    bool DecodeFor(Vec2 scale, bool background);
    // The surface a finished background raster left, when it covers `need`; null otherwise.
    std::shared_ptr<SDL_Surface> TakeBackgroundRaster(Vec2 need, bool& fromCache);

    std::string assetPath_;
    std::string file_;
    Kind kind_;
    int widthPx_;
    int heightPx_;
    std::string svgSource_;
    std::shared_ptr<SpriteCache> cache_;
    uint64_t contentHash_ = 0;

    std::mutex mutex_;  // guards the decoded surface, which a worker may fill
    std::shared_ptr<SDL_Surface> pending_;
    Vec2 pendingScale_{0, 0};
    bool pendingFromCache_ = false;
    bool decodeFailed_ = false;
    bool failureLogged_ = false;
    std::atomic<int> flat_{-1};  // tiny pictures: 1 when of one colour, 0 when not, -1 before a raster

    SDL_Texture* texture_ = nullptr;
    Vec2 textureScale_{0, 0};
    int textureW_ = 0, textureH_ = 0;
    bool textureFromCache_ = false;
    TextureFactory* factory_ = nullptr;
    std::weak_ptr<void> factoryLife_;
    long long frame_ = -1;
    Vec2 neededThisFrame_{0, 0};
    Vec2 neededLastFrame_{0, 0};
    int stableFrames_ = 0;  // frames in a row whose largest need was the same
    bool shownOnScreen_ = false;
    int lastTextureW_ = 0, lastTextureH_ = 0;
    bool pendingFromBackground_ = false;  // the waiting surface is a background raster's
    // Last member: destroyed first, it waits for a raster that still writes into this image.
    std::unique_ptr<BackgroundJob> background_;
};

struct Sprite {
    std::shared_ptr<SpriteImage> image;
    PixelRect rect;  // the part of the image drawn, in image pixels
    float pixelsPerUnit = kDefaultPixelsPerUnit;
    Vec2 pivot{0.5f, 0.5f};  // fraction of the rectangle from its bottom left

    bool valid() const { return image != nullptr; }
    explicit operator bool() const { return valid(); }
    bool isPlaceholder() const { return image && image->isPlaceholder(); }
    std::string path() const { return image ? image->assetPath() : std::string(); }
    Vec2 pixelSize() const { return {rect.w, rect.h}; }
    Vec2 worldSize() const { return pixelSize() / pixelsPerUnit; }
    // A sprite of another rectangle of the same image (a tile of a tileset).
    Sprite Region(PixelRect r) const {
        Sprite s = *this;
        s.rect = r;
        return s;
    }
    bool operator==(const Sprite& o) const {
        return image == o.image && rect == o.rect && pixelsPerUnit == o.pixelsPerUnit && pivot == o.pivot;
    }
};

}  // namespace engine
