/*
 * Splits rich text into plain runs and sprite names, and keeps one rendered texture per font and
 * string for labels to share. Textures are requested with the current frame number, which EndFrame
 * later compares to drop runs out of use. The cache and the labels share ownership of a run, so a
 * run a label holds outlives its cache entry.
 */
#include "platform/ui/text_layout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/core/log.h"
#include "platform/render/render_backend.h"

namespace engine {

namespace {

// Reads "<sprite name=NAME>" at the start of s; the tag's length, or 0 when s does not start with one.
size_t ReadSpriteTag(std::string_view s, std::string& name) {
    constexpr std::string_view kOpen = "<sprite";
    if (s.substr(0, kOpen.size()) != kOpen) return 0;
    // The first ">" ends the tag, even inside quotes.
    size_t close = s.find('>');
    if (close == std::string_view::npos) return 0;
    std::string_view inside = s.substr(kOpen.size(), close - kOpen.size());
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < inside.size() && (inside[i] == ' ' || inside[i] == '\t')) ++i;
    };
    skipSpaces();
    if (inside.substr(i, 4) == "name") {
        i += 4;
        skipSpaces();
    } else if (i == 0) {
        // "<sprite=coin>" has no space and no attribute name.
    } else {
        return 0;
    }
    if (i >= inside.size() || inside[i] != '=') return 0;
    ++i;
    skipSpaces();
    std::string_view value = inside.substr(i);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // A name with a space, quote or "<" in it makes the whole tag plain text, as in "<sprite
    // name=a b>"; ParseRichText then copies it character by character.
    if (value.empty() || value.find_first_of(" \t\"'<") != std::string_view::npos) return 0;
    name = std::string(value);
    return close + 1;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text) {
    std::vector<TextRun> runs;
    std::string plain;
    for (size_t i = 0; i < text.size();) {
        std::string name;
        if (text[i] == '<') {
            if (size_t n = ReadSpriteTag(text.substr(i), name)) {
                if (!plain.empty()) runs.push_back({TextRun::Kind::Text, std::move(plain)});
                plain.clear();
                runs.push_back({TextRun::Kind::Sprite, std::move(name)});
                i += n;
                continue;
            }
        }
        plain += text[i++];
    }
    if (!plain.empty()) runs.push_back({TextRun::Kind::Text, std::move(plain)});
    return runs;
}

TextRunTexture::TextRunTexture(SDL_Texture* texture, int widthPx, int heightPx, RenderBackend* owner)
    : texture_(texture), widthPx_(widthPx), heightPx_(heightPx), owner_(owner) {
    if (owner_) ownerLife_ = owner_->lifeToken();
}

TextRunTexture::~TextRunTexture() {
    // An expired token means the backend is gone, and owner_ must then not be followed.
    if (texture_ && owner_ && !ownerLife_.expired()) owner_->DestroyTexture(texture_);
}

SDL_Texture* TextRunTexture::texture() const {
    return ownerLife_.expired() ? nullptr : texture_;
}

std::shared_ptr<TextRunTexture> TextRunCache::Get(RenderBackend& backend, TTF_Font* font,
                                                  std::string_view text, long long frame) {
    if (!font || text.empty() || !backend.hasVideo()) return nullptr;
    auto key = std::make_pair(font, std::string(text));
    auto it = runs_.find(key);
    // A run whose backend has gone reports a null texture; it is rendered again and the new entry
    // replaces the old one.
    if (it != runs_.end() && it->second.run && it->second.run->texture()) {
        it->second.lastUsed = frame;
        return it->second.run;
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, key.second.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        Debug::LogWarning("Could not render the text \"" + key.second + "\": " + TTF_GetError());
        return nullptr;
    }
    SDL_Texture* t = backend.CreateTexture(s);
    // Read before the surface is freed on the next line.
    int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    auto run = std::make_shared<TextRunTexture>(t, w, h, &backend);
    runs_[std::move(key)] = {run, frame};
    return run;
}

void TextRunCache::EndFrame(long long frame) {
    // Sweeps come at least 60 frames apart. A run last used at frame 100 stays through frame 400
    // and leaves with the first sweep after that.
    if (frame - lastSweep_ < 60) return;
    lastSweep_ = frame;
    // The cache's own pointer counts as one, so a use count above one means that someone else
    // holds the run.
    for (auto it = runs_.begin(); it != runs_.end();) {
        // A label that still shows a run counts as using it, however long ago it was laid out: a scene
        // switched in next shows the same labels, and finds their textures here instead of making them
        // again in its first frame.
        if (it->second.run.use_count() > 1) it->second.lastUsed = frame;
        if (frame - it->second.lastUsed > 300)
            it = runs_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
