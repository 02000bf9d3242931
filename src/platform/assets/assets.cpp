/*
 * Loads sprites, fonts and text by asset path and keeps the sprites and fonts for reuse. An image
 * is indexed by its lower-cased request, so a repeat skips the disk, and by its file, so different
 * paths to one file share one SpriteImage. Loading reads the size from the file's header;
 * PreloadSprites can then decode at the preferred scale. One mutex guards the image maps, the
 * shared sprites and the preferred scale. The font tables are used without it, so font calls must
 * not overlap.
 */
#include "platform/assets/assets.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"

namespace engine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The suffix must already be lower case, since only the end of s is lowered before comparing.
bool EndsWithIgnoreCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && Lower(s.substr(s.size() - suffix.size())) == suffix;
}

// The value of attribute `name` inside one tag, or empty.
std::string_view Attribute(std::string_view tag, std::string_view name) {
    size_t pos = 0;
    // A substring hit is not enough: a search for "width" also lands inside "stroke-width", where
    // the character in front is no white space, so the search moves on. The value must close with
    // the same quote that opened it.
    while ((pos = tag.find(name, pos)) != std::string_view::npos) {
        bool boundary = pos == 0 || std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        size_t eq = pos + name.size();
        while (eq < tag.size() && std::isspace(static_cast<unsigned char>(tag[eq]))) ++eq;
        if (boundary && eq < tag.size() && tag[eq] == '=') {
            size_t q = eq + 1;
            while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
            if (q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
                size_t end = tag.find(tag[q], q + 1);
                if (end != std::string_view::npos) return tag.substr(q + 1, end - q - 1);
            }
        }
        pos += name.size();
    }
    return {};
}

// A length such as "64", "64px" or "64.5"; percentages and other units do not count.
bool ParseLength(std::string_view v, float& out) {
    std::string s(v);
    char* end = nullptr;
    float f = std::strtof(s.c_str(), &end);
    // Written as !(f > 0) so that NaN is rejected along with zero and negative lengths.
    if (end == s.c_str() || !(f > 0)) return false;
    std::string_view rest(end);
    if (!rest.empty() && rest != "px") return false;
    out = f;
    return true;
}

}  // namespace

bool ParseSvgSize(std::string_view svg, int& widthPx, int& heightPx) {
    size_t start = svg.find("<svg");
    if (start == std::string_view::npos) return false;
    size_t end = svg.find('>', start);
    if (end == std::string_view::npos) return false;
    std::string_view tag = svg.substr(start, end - start);
    float w = 0, h = 0;
    // Both lengths must parse, or the viewBox decides: width="100%" leaves "%" behind the number
    // and fails. Rounding goes to the nearest pixel, so 64.5 becomes 65, and 0.4 becomes 0 and
    // makes the whole parse fail.
    if (ParseLength(Attribute(tag, "width"), w) && ParseLength(Attribute(tag, "height"), h)) {
        widthPx = static_cast<int>(std::lround(w));
        heightPx = static_cast<int>(std::lround(h));
        return widthPx > 0 && heightPx > 0;
    }
    std::string box(Attribute(tag, "viewBox"));
    float x = 0, y = 0;
    // The starred sets skip spaces and commas without being counted, so a full match yields 4: "0
    // 0 24 32" gives 24 by 32. The origin is read only to reach the size.
    if (std::sscanf(box.c_str(), "%f%*[ ,]%f%*[ ,]%f%*[ ,]%f", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
        widthPx = static_cast<int>(std::lround(w));
        heightPx = static_cast<int>(std::lround(h));
        return widthPx > 0 && heightPx > 0;
    }
    return false;
}

bool ParsePngSize(std::string_view bytes, int& widthPx, int& heightPx) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes cover the signature (8), the first chunk's length (4) and type (4), then width
    // and height (4 each). PNG requires IHDR to come first, so the size sits at fixed offsets.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || bytes.substr(12, 4) != "IHDR")
        return false;
    auto be32 = [&](size_t at) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        // PNG stores numbers with the high byte first; building them from single bytes works
        // whatever the host's byte order and alignment.
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    uint32_t w = be32(16), h = be32(20);
    // The limit of 65536 per side also keeps both values in range for the conversion to int.
    if (w == 0 || h == 0 || w > 1u << 16 || h > 1u << 16) return false;
    widthPx = static_cast<int>(w);
    heightPx = static_cast<int>(h);
    return true;
}

Assets::~Assets() {
    // Fonts close before SDL_ttf shuts down and while fontBytes_ still exists, since open faces
    // read from those bytes. Failed opens are stored as null and skipped.
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    fonts_.clear();
    // SDL_ttf is shut down only if this object started it; a library already running belongs to
    // someone else.
    if (ttfStarted_) TTF_Quit();
}

std::shared_ptr<SpriteImage> Assets::LoadImage(std::string_view assetPath) {
    // Lookup ignores case where no exact match exists, so requests that differ only in case share
    // this key. The spelling of the first request is the one resolved on disk.
    std::string key = Lower(assetPath);
    {
        // The lock covers only the map lookup, so one thread's file reading does not hold up the
        // others.
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = byRequest_.find(key); it != byRequest_.end()) return it->second;
    }
    std::string tried;
    std::optional<std::string> file = ResolveAssetPath(assetPath, {".svg", ".png"}, &tried);
    std::shared_ptr<SpriteImage> image;
    std::string problem;
    if (!file) {
        problem = "Sprite not found: " + std::string(assetPath) + " (looked for " + tried + ")";
    } else {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reached when another path led to the same file, such as "Map/house_1" after
        // "Sprites/Map/house_1.svg"; the image is reused and only a new request entry is added.
        if (auto it = byFile_.find(*file); it != byFile_.end()) image = it->second;
    }
    if (file && !image) {
        std::optional<std::string> bytes = ReadWholeFile(*file);
        int w = 0, h = 0;
        if (!bytes) {
            problem = "Sprite file unreadable: " + *file + " (sprite " + std::string(assetPath) + ")";
        } else if (EndsWithIgnoreCase(*file, ".svg")) {
            if (ParseSvgSize(*bytes, w, h)) {
                // The hash is taken before the bytes are moved into the image, which leaves the
                // local string without its contents.
                uint64_t hash = SpriteCache::ContentHash(*bytes);
                image = std::make_shared<SpriteImage>(std::string(assetPath), *file, SpriteImage::Kind::Svg,
                                                      w, h, std::move(*bytes));
                // UseSpriteCache may replace the pointer from another thread, so it is read under
                // the lock.
                std::lock_guard<std::mutex> lock(mutex_);
                if (spriteCache_) image->SetCache(spriteCache_, hash);
            } else
                problem = "Sprite file is not an SVG with a size: " + *file + " (sprite " +
                          std::string(assetPath) + ")";
        } else if (ParsePngSize(*bytes, w, h)) {
            image =
                std::make_shared<SpriteImage>(std::string(assetPath), *file, SpriteImage::Kind::Bitmap, w, h);
        } else {
            problem = "Sprite file is not a PNG: " + *file + " (sprite " + std::string(assetPath) + ")";
        }
    }
    if (!image) {
        // Callers get a drawable image even on failure. The placeholder is stored under the
        // request below, so later requests neither search the disk nor log again.
        Debug::LogError(problem + "; drawing a placeholder");
        image = std::make_shared<SpriteImage>(std::string(assetPath), std::string(),
                                              SpriteImage::Kind::Placeholder, 64, 64);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have loaded the same path meanwhile: keep the first.
    auto [it, inserted] = byRequest_.emplace(key, image);
    // Placeholders stay out of the file index, so a failure under one path does not decide the
    // result for another path to that file.
    if (inserted && file && !image->isPlaceholder()) byFile_.emplace(*file, image);
    return it->second;
}

Sprite Assets::LoadSprite(std::string_view assetPath, float pixelsPerUnit) {
    Sprite s;
    s.image = LoadImage(assetPath);
    s.rect = {0, 0, static_cast<float>(s.image->widthPx()), static_cast<float>(s.image->heightPx())};
    s.pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : kDefaultPixelsPerUnit;
    return s;
}

bool Assets::SpriteExists(std::string_view assetPath) const {
    return ResolveAssetPath(assetPath, {".svg", ".png"}).has_value();
}

int Assets::PreloadSprites(const std::vector<std::string>& assetPaths) {
    int decoded = 0;
    // Read once, so the whole batch decodes at one scale even if the preferred scale changes
    // meanwhile.
    float scale = preferredScale();
    for (const std::string& path : assetPaths) {
        std::shared_ptr<SpriteImage> image = LoadImage(path);
        if (decodeImages_ && !image->isPlaceholder() && image->Decode(scale)) ++decoded;
    }
    return decoded;
}

void Assets::UseSpriteCache(const std::string& folder, bool threaded) {
    auto cache = std::make_shared<SpriteCache>(folder, threaded);
    // A cache that could not be enabled is dropped and the current one, if any, stays in use.
    if (!cache->enabled()) return;
    cache->PruneToAssets();
    std::lock_guard<std::mutex> lock(mutex_);
    // LoadImage attaches the cache as it creates an SVG image, so images loaded before this call
    // do not get it.
    spriteCache_ = std::move(cache);
}

void Assets::Render() {
    // Runs before the frame is drawn: from the second frame on, the first one is already shown.
    if (!spriteCache_) return;
    ++framesRendered_;
    // The equality makes this fire once, on the first frame after the kStartFrames start frames.
    // Frames are counted only while a cache is set.
    if (framesRendered_ == kStartFrames + 1) spriteCache_->EndStart();
    if (framesRendered_ > 1) spriteCache_->Pump(1);
}

Sprite Assets::Placeholder() {
    {
        // Built on first request and shared from then on; the lock keeps two threads from each
        // making one.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!placeholder_)
            placeholder_ =
                std::make_shared<SpriteImage>("placeholder", "", SpriteImage::Kind::Placeholder, 64, 64);
    }
    Sprite s;
    s.image = placeholder_;
    s.rect = {0, 0, 64, 64};
    return s;
}

Sprite Assets::Circle() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!circle_)
            circle_ = std::make_shared<SpriteImage>("circle", "", SpriteImage::Kind::Circle, 64, 64);
    }
    Sprite s;
    s.image = circle_;
    s.rect = {0, 0, 64, 64};
    return s;
}

float Assets::preferredScale() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preferredScale_;
}

void Assets::SetPreferredScale(float scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero, negative and NaN scales are ignored and the last good value stays.
    if (scale > 0) preferredScale_ = scale;
}

size_t Assets::loadedSpriteCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byRequest_.size();
}

void Assets::RegisterInlineSprite(std::string name, std::string assetPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    inlineSprites_[std::move(name)] = std::move(assetPath);
}

std::optional<std::string> Assets::InlineSpritePath(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = inlineSprites_.find(name);
    if (it == inlineSprites_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Assets::ResolveFontFile(std::string_view assetPath, bool logMissing) {
    // Misses are remembered too, so a font without a bold file is searched for once and not at
    // each text draw. An error is logged only by the lookup that fills the entry.
    if (auto it = fontFiles_.find(assetPath); it != fontFiles_.end()) return it->second;
    std::string tried;
    std::optional<std::string> file = ResolveAssetPath(assetPath, {".ttf", ".otf"}, &tried);
    if (!file && logMissing)
        Debug::LogError("Font not found: " + std::string(assetPath) + " (looked for " + tried + ")");
    fontFiles_.emplace(std::string(assetPath), file);
    return file;
}

TTF_Font* Assets::Font(std::string_view assetPath, int pixelSize, bool bold, int outlinePx) {
    // After one failed start the library is not tried again, which also keeps the error to a
    // single line.
    if (ttfFailed_) return nullptr;
    if (!ttfStarted_ && !TTF_WasInit()) {
        if (TTF_Init() != 0) {
            ttfFailed_ = true;
            Debug::LogError(std::string("Could not start the font renderer: ") + TTF_GetError());
            return nullptr;
        }
        ttfStarted_ = true;
    }
    // Clamped before the key is built, so sizes 600 and 512 share one font.
    pixelSize = std::clamp(pixelSize, 1, 512);
    outlinePx = std::clamp(outlinePx, 0, 64);
    std::optional<std::string> file;
    bool synthBold = false;
    if (bold) {
        std::string boldPath(assetPath);
        size_t dot = boldPath.find_last_of('.');
        size_t slash = boldPath.find_last_of('/');
        // A dot counts as the extension only after the last slash: "fonts/Main.ttf" becomes
        // "fonts/Main-bold.ttf", while "v1.2/Main" becomes "v1.2/Main-bold".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            boldPath.insert(dot, "-bold");
        else
            boldPath += "-bold";
        file = ResolveFontFile(boldPath, false);
        // With no bold file the regular face is opened and SDL_ttf thickens it.
        synthBold = !file;
    }
    if (!file) file = ResolveFontFile(assetPath, true);
    if (!file && assetPath != kDefaultFont) {
        file = ResolveFontFile(kDefaultFont, true);
        if (bold && file) synthBold = true;
    }
    if (!file) return nullptr;
    // Style and outline are set on the TTF_Font itself, so each combination needs its own object
    // even when the file and size are equal.
    FontKey key{*file, pixelSize, outlinePx, synthBold};
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // The face is read from memory: FreeType reads glyphs as text is laid out, and from a file each read
    // is a seek and a read of its own.
    auto bytes = fontBytes_.find(*file);
    // SDL_RWFromConstMem does not copy, so these bytes must stay unchanged in the map for as long
    // as a font opened from them is in use. The size check below is there because it takes an int.
    if (bytes == fontBytes_.end()) bytes = fontBytes_.emplace(*file, ReadWholeFile(*file)).first;
    TTF_Font* font = nullptr;
    if (bytes->second && bytes->second->size() <= static_cast<size_t>(std::numeric_limits<int>::max()))
        font = TTF_OpenFontRW(
            SDL_RWFromConstMem(bytes->second->data(), static_cast<int>(bytes->second->size())), 1, pixelSize);
    else
        font = TTF_OpenFont(file->c_str(), pixelSize);  // gives the reason the file cannot be read
    if (!font) {
        // Each size of a broken file fails on its own, but insert reports a new entry only the
        // first time, so the file is logged once.
        if (failedFonts_.insert(*file).second)
            Debug::LogError("Font unreadable: " + *file + " (" + TTF_GetError() + ")");
    } else {
        if (synthBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        if (outlinePx > 0) TTF_SetFontOutline(font, outlinePx);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    // A null result is stored as well, so a failed combination is not opened again.
    fonts_.emplace(key, font);
    return font;
}

std::optional<std::string> Assets::ReadText(std::string_view assetPath) {
    std::string tried;
    // "levels/a" finds a.json; a name with another extension gets .json appended, because only
    // .json is listed.
    std::optional<std::string> file = ResolveAssetPath(assetPath, {".json"}, &tried);
    if (!file) {
        Debug::LogError("Asset not found: " + std::string(assetPath) + " (looked for " + tried + ")");
        return std::nullopt;
    }
    std::optional<std::string> text = ReadWholeFile(*file);
    if (!text) Debug::LogError("Asset unreadable: " + *file + " (asset " + std::string(assetPath) + ")");
    return text;
}

}  // namespace engine
