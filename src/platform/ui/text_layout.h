#pragma once
// Rich text and the textures of text runs.
//
// Text may carry inline sprites as tags: "<sprite name=coin>" (quotes around the name are allowed). The
// parser splits a text into runs of plain text and sprite names; any other "<" is plain text.
// A text run is drawn from one texture of white glyphs per (font, string), tinted when drawn, and kept
// while a label uses it (runs no label holds leave the cache a few seconds after the last one let go).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;
struct SDL_Texture;

namespace engine {

class RenderBackend;

struct TextRun {
    enum class Kind { Text, Sprite };
    Kind kind = Kind::Text;
    std::string text;  // the characters, or the sprite's name
    bool operator==(const TextRun&) const = default;
};

std::vector<TextRun> ParseRichText(std::string_view text);

// One string rendered in one font: white glyphs with alpha.
class TextRunTexture {
  public:
    TextRunTexture(SDL_Texture* texture, int widthPx, int heightPx, RenderBackend* owner);
    ~TextRunTexture();
    TextRunTexture(const TextRunTexture&) = delete;
    TextRunTexture& operator=(const TextRunTexture&) = delete;
    SDL_Texture* texture() const;
    int widthPx() const { return widthPx_; }
    int heightPx() const { return heightPx_; }

  private:
    SDL_Texture* texture_;
    int widthPx_, heightPx_;
    RenderBackend* owner_;
    std::weak_ptr<void> ownerLife_;
};

class TextRunCache {
  public:
    // The texture of a string in a font, made when first asked for; null for the null backend, an empty
    // string or a font that cannot render it.
    std::shared_ptr<TextRunTexture> Get(RenderBackend& backend, TTF_Font* font, std::string_view text,
                                        long long frame);
    // Drops runs no label asked for in a while.
    void EndFrame(long long frame);
    size_t size() const { return runs_.size(); }
    void Clear() { runs_.clear(); }

  private:
    struct Entry {
        std::shared_ptr<TextRunTexture> run;
        long long lastUsed;
    };
    std::map<std::pair<TTF_Font*, std::string>, Entry, std::less<>> runs_;
    long long lastSweep_ = 0;
};

}  // namespace engine
