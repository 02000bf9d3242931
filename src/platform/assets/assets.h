#pragma once
// The asset loader: sprites by asset path ("Sprites/LightStatus/redTraffic"), fonts, text files and the
// table of sprites that text labels draw inline ("<sprite name=coin>").
//
// A missing or unreadable file gives one error line naming the path and a stand-in that keeps the game
// going: sprites draw as a magenta square, fonts fall back to the game's font, text files read as
// nothing. Images are decoded lazily, when first drawn, at the size they are drawn at (or ahead of time on
// a loading thread with PreloadSprites); a headless run never decodes pixels but still knows every
// sprite's size. With a sprite cache, rasterised SVGs are kept as PNG files between starts.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/assets/raster_batch.h"
#include "platform/assets/sprite.h"
#include "platform/assets/sprite_cache.h"
#include "platform/core/engine.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Assets : public EngineModule {
  public:
    static constexpr const char* kDefaultFont = "Fonts/game";

    Assets() = default;
    ~Assets() override;

    // A sprite covering the whole image; the placeholder (after one error line) when the file is missing
    // or unreadable. Thread-safe.
    Sprite LoadSprite(std::string_view assetPath, float pixelsPerUnit = kDefaultPixelsPerUnit);
    // True when the asset path names an existing sprite file.
    bool SpriteExists(std::string_view assetPath) const;
    // Loads and decodes sprites on the calling thread (a background scene load); the textures are made on
    // the main thread when the sprites are first drawn. Returns how many decoded.
    int PreloadSprites(const std::vector<std::string>& assetPaths);
    // The magenta stand-in and a soft white disc (particles), both 64 x 64 px.
    Sprite Placeholder();
    Sprite Circle();

    // Whether images are decoded at all (false in headless runs, set by the render module).
    bool decodeImages() const { return decodeImages_; }
    void SetDecodeImages(bool on) { decodeImages_ = on; }
    // Texture pixels per image pixel that preloads rasterise SVGs at (the screen's current need).
    float preferredScale() const;
    void SetPreferredScale(float scale);

    // Keeps rasterised SVG sprites in `folder` (made when missing) from now on, writing on a worker
    // thread when `threaded` and a little each frame otherwise, and drops entries of sprites that are no
    // longer among the assets. Sprites loaded before keep rasterising without it. Main thread.
    void UseSpriteCache(const std::string& folder, bool threaded);
    SpriteCache* spriteCache() const { return spriteCache_.get(); }

    // Without a writer thread, the cache writes one picture a frame, after the first frame is shown. The
    // first kStartFrames frames make the start set the next start reads ahead.
    void Render() override;
    static constexpr int kStartFrames = 2;

    // Whether a picture that has a texture and is wanted at another size keeps drawing from it while the
    // new size is rasterised on a worker thread (windowed play), instead of rasterising in the frame.
    bool rasterInBackground() const { return rasterInBackground_; }
    void SetRasterInBackground(bool on) { rasterInBackground_ = on; }

    // While set (a frame gathering the pictures it needs), drawing an image without pixels takes it into
    // the batch instead of rasterising it. Main thread.
    void SetRasterBatch(RasterBatch* batch) { rasterBatch_ = batch; }
    RasterBatch* rasterBatch() const { return rasterBatch_; }

    // Inline sprites of text labels: name -> sprite asset path.
    void RegisterInlineSprite(std::string name, std::string assetPath);
    std::optional<std::string> InlineSpritePath(std::string_view name) const;

    // A font at a pixel size (with an outline of outlinePx around each glyph when above 0), opened once
    // and kept. A missing font logs one error and falls back to the game's font; null only when no font
    // can be opened at all. Bold looks for "<name>-bold" first and else emboldens the regular face.
    // Main thread only.
    TTF_Font* Font(std::string_view assetPath, int pixelSize, bool bold = false, int outlinePx = 0);

    // A text asset (catalogues, level files) by asset path, with ".json" tried when no extension is
    // given; nullopt, after one error line naming the path, when it is missing or unreadable.
    std::optional<std::string> ReadText(std::string_view assetPath);

    size_t loadedSpriteCount() const;

  private:
    std::shared_ptr<SpriteImage> LoadImage(std::string_view assetPath);
    std::optional<std::string> ResolveFontFile(std::string_view assetPath, bool logMissing);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SpriteImage>> byRequest_;
    std::map<std::string, std::shared_ptr<SpriteImage>> byFile_;
    std::shared_ptr<SpriteImage> placeholder_;
    std::shared_ptr<SpriteImage> circle_;
    std::shared_ptr<SpriteCache> spriteCache_;
    long long framesRendered_ = 0;
    bool decodeImages_ = false;
    float preferredScale_ = 1;
    RasterBatch* rasterBatch_ = nullptr;
    bool rasterInBackground_ = false;
    std::map<std::string, std::string, std::less<>> inlineSprites_;

    struct FontKey {
        std::string file;
        int pixelSize;
        int outlinePx;
        bool synthBold;
        bool operator<(const FontKey& o) const {
            return std::tie(file, pixelSize, outlinePx, synthBold) <
                   std::tie(o.file, o.pixelSize, o.outlinePx, o.synthBold);
        }
    };
    std::map<FontKey, TTF_Font*> fonts_;
    // Each font file's bytes, which its open faces read from for as long as they live.
    std::map<std::string, std::optional<std::string>> fontBytes_;
    std::map<std::string, std::optional<std::string>, std::less<>> fontFiles_;
    std::set<std::string> failedFonts_;
    bool ttfStarted_ = false;
    bool ttfFailed_ = false;
};

// Logical pixel size of an SVG from its width and height attributes (or its viewBox); false when the
// text has neither.
bool ParseSvgSize(std::string_view svg, int& widthPx, int& heightPx);
// Pixel size of a PNG from its header; false when the bytes are not a PNG.
bool ParsePngSize(std::string_view bytes, int& widthPx, int& heightPx);

}  // namespace engine
