/*
 * Turns a label's parsed runs into positioned pieces and draws them as quads. Layout measures in
 * screen pixels at the current scale but stores the pieces in canvas units, so drawing only has to
 * apply the element's transform. Relayout does this work for drawing, for size and piece queries
 * and for text prepared ahead; the dirty flag, the last scale and the last rectangle tell whether
 * its result still holds. Queries pass no render context and get no textures, so the next draw
 * with video lays the text out again.
 */
#include "platform/ui/text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_context.h"
#include "platform/render/render_module.h"

namespace engine {

namespace {

struct Item {
    TextRun::Kind kind;
    std::string text;
    Sprite sprite;
    float widthPx;
};

// Splits text into words that keep their trailing spaces ("Get ", "5 ").
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        cur += s[i];
        // Cuts after the last space of a group, so "a  b" gives "a  " and "b", and joining the
        // words gives back the exact text.
        if (s[i] == ' ' && (i + 1 == s.size() || s[i + 1] != ' ')) {
            out.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

void TrimTrailingSpaces(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    runs_ = ParseRichText(text_);
    Invalidate();
}

Assets* Text::assets() const {
    return engine().module<Assets>();
}

void Text::Relayout(RenderContext* ctx, float unitToPx, const Rect& rect) {
    dirty_ = false;
    lastUnitToPx_ = unitToPx;
    lastRect_ = rect;
    pieces_.clear();
    Assets* as = assets();
    bool withTextures = ctx && ctx->backend().hasVideo() && ctx->textRuns();
    laidOutWithTextures_ = withTextures;
    // A scale of zero would break the divisions by u below, so 1 is used instead, while
    // lastUnitToPx_ keeps the given value and an unchanged scale causes no new layout.
    float u = unitToPx > 0 ? unitToPx : 1.0f;
    float rectWidthPx = rect.width * u;

    // The font size is a whole number of pixels: 36 units at scale 1.5 give 54. A positive outline
    // width gets at least one pixel, so rounding cannot remove a thin outline.
    int px = std::max(1, static_cast<int>(std::lround(fontSize_ * u)));
    outlinePx_ = outlineWidth_ > 0 ? std::max(1, static_cast<int>(std::lround(outlineWidth_ * u))) : 0;
    // The second pass runs only after shrinking; it cannot shrink again, so it reaches the break.
    for (int attempt = 0; attempt < 2; ++attempt) {
        TTF_Font* font = as ? as->Font(font_, px, bold_) : nullptr;
        fontUsed_ = font;
        float ascent = font ? TTF_FontAscent(font) : px * 0.8f;
        float descent = font ? -TTF_FontDescent(font) : px * 0.2f;
        float skip = font ? TTF_FontLineSkip(font) : px * 1.2f;
        float height = font ? TTF_FontHeight(font) : ascent + descent;
        // The estimate of half the font size per byte serves when there is no font or measuring
        // fails; a character of several UTF-8 bytes counts once for each byte.
        auto measure = [&](const std::string& s) -> float {
            int w = 0, h = 0;
            if (font && TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0) return static_cast<float>(w);
            return s.size() * px * 0.5f;
        };
        float spriteH = ascent * inlineSpriteScale_;

        std::vector<std::vector<Item>> lines(1);
        float lineW = 0;
        auto newLine = [&] {
            lines.emplace_back();
            lineW = 0;
        };
        // The check for an empty line puts a word wider than the rectangle on a line of its own,
        // without a blank line before it. The half pixel keeps tiny differences in the widths from
        // forcing a wrap.
        auto place = [&](Item item) {
            if (wordWrap_ && rectWidthPx > 0 && !lines.back().empty() &&
                lineW + item.widthPx > rectWidthPx + 0.5f)
                newLine();
            lineW += item.widthPx;
            lines.back().push_back(std::move(item));
        };
        for (const TextRun& run : runs_) {
            if (run.kind == TextRun::Kind::Sprite) {
                std::optional<std::string> path = as ? as->InlineSpritePath(run.text) : std::nullopt;
                if (!path) {
                    if (std::find(warnedSprites_.begin(), warnedSprites_.end(), run.text) ==
                        warnedSprites_.end()) {
                        warnedSprites_.push_back(run.text);
                        Debug::LogWarning("Text on \"" + gameObject().name() +
                                          "\": no inline sprite is named \"" + run.text + "\" (in \"" +
                                          text_ + "\"); it is left out");
                    }
                    continue;
                }
                Sprite s = as->LoadSprite(*path);
                float aspect = s.rect.h > 0 ? s.rect.w / s.rect.h : 1.0f;
                place({TextRun::Kind::Sprite, run.text, std::move(s), spriteH * aspect});
                continue;
            }
            size_t start = 0;
            bool firstSegment = true;
            // The <= lets a final line break open an empty last line: for "A" and a line break,
            // start becomes 2, equal to the size, and the empty segment still calls newLine.
            while (start <= run.text.size()) {
                size_t nl = run.text.find('\n', start);
                std::string segment =
                    run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
                // A run's first segment continues the current line, which keeps text beside the
                // sprite before it.
                if (!firstSegment) newLine();
                firstSegment = false;
                if (wordWrap_) {
                    for (std::string& w : Words(segment)) {
                        // Measured before the move, as the braces below are evaluated left to
                        // right and would empty the word first.
                        float ww = measure(w);
                        place({TextRun::Kind::Text, std::move(w), {}, ww});
                    }
                } else if (!segment.empty()) {
                    float ww = measure(segment);
                    place({TextRun::Kind::Text, std::move(segment), {}, ww});
                }
                if (nl == std::string::npos) break;
                start = nl + 1;
            }
        }

        // Merge neighbouring words into one run per stretch of text and measure each line exactly.
        std::vector<float> widths;
        float maxW = 0;
        // Words were measured one at a time for wrapping, but kerning across their joins can
        // change the total, so the joined text is measured again. Joining also leaves one texture
        // per stretch of text.
        for (auto& line : lines) {
            std::vector<Item> merged;
            for (Item& it : line) {
                if (!merged.empty() && merged.back().kind == TextRun::Kind::Text &&
                    it.kind == TextRun::Kind::Text)
                    merged.back().text += it.text;
                else
                    merged.push_back(std::move(it));
            }
            // Spaces left at the end of a line would push centred and right-aligned text to the
            // left.
            if (wordWrap_ && !merged.empty() && merged.back().kind == TextRun::Kind::Text)
                TrimTrailingSpaces(merged.back().text);
            float w = 0;
            for (Item& it : merged) {
                if (it.kind == TextRun::Kind::Text) it.widthPx = measure(it.text);
                w += it.widthPx;
            }
            line = std::move(merged);
            widths.push_back(w);
            maxW = std::max(maxW, w);
        }
        // Scales the font by the ratio of the widths: 40 px with a 250 px line in a 200 px
        // rectangle gives 32. The lines are then rebuilt from the runs. The result stays at 6 px
        // or more, even if a line is still too wide.
        if (shrinkToFit_ && attempt == 0 && rectWidthPx > 0 && maxW > rectWidthPx && px > 6) {
            px = std::max(6, static_cast<int>(std::floor(px * rectWidthPx / maxW)));
            continue;
        }

        float lineStep = skip * lineSpacing_;
        // The first line takes the full font height and each further one a line step: height 40
        // and step 48 make 136 for three lines.
        float blockH = height + (lines.size() - 1) * lineStep;
        blockSize_ = {maxW / u, blockH / u};
        float rx = rect.x * u, ry = rect.y * u, rw = rect.width * u, rh = rect.height * u;
        // Relies on the order of TextAnchor, three columns per row from the top: MiddleRight is 5,
        // so column 2 and row 1.
        int col = static_cast<int>(alignment_) % 3, row = static_cast<int>(alignment_) / 3;
        // y grows upwards, so this is the block's upper edge. For a rectangle from -50 to 50 and a
        // block 40 high it is 50, 20 or -10 for the upper, middle and lower rows.
        float top = row == 0 ? ry + rh : row == 1 ? ry + rh * 0.5f + blockH * 0.5f : ry + blockH;
        TTF_Font* outlineFont = outlinePx_ > 0 && as ? as->Font(font_, px, bold_, outlinePx_) : nullptr;
        outlineFontUsed_ = outlineFont;
        for (size_t i = 0; i < lines.size(); ++i) {
            float lineTop = top - i * lineStep;
            float baseline = lineTop - ascent;
            float x = col == 0 ? rx : col == 1 ? rx + (rw - widths[i]) * 0.5f : rx + rw - widths[i];
            for (Item& it : lines[i]) {
                Piece p;
                p.kind = it.kind;
                if (it.kind == TextRun::Kind::Text) {
                    p.rect = {x / u, (lineTop - height) / u, it.widthPx / u, height / u};
                    if (withTextures) {
                        p.run = ctx->textRuns()->Get(ctx->backend(), font, it.text, ctx->frame());
                        if (outlineFont)
                            p.outlineRun =
                                ctx->textRuns()->Get(ctx->backend(), outlineFont, it.text, ctx->frame());
                    }
                } else {
                    float centre = baseline + ascent * 0.36f;
                    p.rect = {x / u, (centre - spriteH * 0.5f) / u, it.widthPx / u, spriteH / u};
                    p.sprite = std::move(it.sprite);
                }
                p.text = std::move(it.text);
                x += it.widthPx;
                pieces_.push_back(std::move(p));
            }
        }
        break;
    }
}

const std::vector<Text::Piece>& Text::pieces() {
    if (RectTransform* rt = rectTransform()) {
        RectTransform::LayoutResult l = rt->Layout();
        // The root of the determinant is the geometric mean of the two axes' scales, whatever the
        // rotation: 2 by 2 gives 2, and 2 by 0.5 gives 1.
        float u = std::sqrt(std::fabs(l.toScreen.a * l.toScreen.d - l.toScreen.b * l.toScreen.c));
        if (dirty_ || u != lastUnitToPx_ || !(l.rect == lastRect_)) Relayout(nullptr, u, l.rect);
    } else if (dirty_) {
        Relayout(nullptr, 1, {});
    }
    return pieces_;
}

Vec2 Text::preferredSize() {
    pieces();
    return blockSize_;
}

// Borrows the label's own fields for a normal layout of the other text, so font, wrapping and
// shrinking apply as if it were shown. Without a rectangle, a text cache or video the result is
// empty and nothing is touched.
std::vector<std::shared_ptr<TextRunTexture>> Text::PrepareRuns(RenderContext& ctx, const std::string& text) {
    std::vector<std::shared_ptr<TextRunTexture>> made;
    RectTransform* rt = rectTransform();
    if (!rt || !ctx.textRuns() || !ctx.backend().hasVideo()) return made;
    // The label's own text and layout step aside for the other text's, and come back unchanged.
    std::string ownText = std::move(text_);
    std::vector<TextRun> ownRuns = std::move(runs_);
    std::vector<Piece> ownPieces = std::move(pieces_);
    // The saved values have to cover what Relayout overwrites; a field it newly writes must be
    // saved and restored here too. Only the list of warned sprite names keeps its additions.
    const bool ownDirty = dirty_, ownWithTextures = laidOutWithTextures_;
    const float ownUnitToPx = lastUnitToPx_;
    const Rect ownRect = lastRect_;
    const Vec2 ownBlock = blockSize_;
    TTF_Font* const ownFont = fontUsed_;
    TTF_Font* const ownOutlineFont = outlineFontUsed_;
    const int ownOutlinePx = outlinePx_;

    text_ = text;
    runs_ = ParseRichText(text_);
    const RectTransform::LayoutResult l = rt->Layout();
    Relayout(&ctx, std::sqrt(std::fabs(l.toScreen.a * l.toScreen.d - l.toScreen.b * l.toScreen.c)), l.rect);
    for (const Piece& p : pieces_)
        for (const auto& run : {p.run, p.outlineRun})
            if (run) made.push_back(run);

    text_ = std::move(ownText);
    runs_ = std::move(ownRuns);
    pieces_ = std::move(ownPieces);
    // Relayout cleared the flag for the other text; a change still waiting on the label must not
    // be lost.
    dirty_ = ownDirty;
    laidOutWithTextures_ = ownWithTextures;
    lastUnitToPx_ = ownUnitToPx;
    lastRect_ = ownRect;
    blockSize_ = ownBlock;
    fontUsed_ = ownFont;
    outlineFontUsed_ = ownOutlineFont;
    outlinePx_ = ownOutlinePx;
    return made;
}

void Text::DrawUi(RenderContext& ctx) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color c = drawnColor();
    if (c.a <= 0) return;
    RectTransform::LayoutResult l = rt->Layout();
    float u = std::sqrt(std::fabs(l.toScreen.a * l.toScreen.d - l.toScreen.b * l.toScreen.c));
    bool video = ctx.backend().hasVideo();
    // Only the scale changed (a popup popping in, a pulse): the text made for the last scale is drawn
    // stretched until the scale holds still for a frame or grows well past it. Made anew each frame, the
    // text of an animated label would be rendered at every frame of the animation.
    bool stretched = false;
    if (video && !dirty_ && laidOutWithTextures_ && l.rect == lastRect_ && u != lastUnitToPx_ &&
        lastUnitToPx_ > 0) {
        // Updated once per frame number, as a second draw in the same frame would compare the
        // scale with itself and count it as held.
        if (ctx.frame() != scaleFrame_) {
            scaleHeld_ = u == scaleSeen_;
            scaleSeen_ = u;
            scaleFrame_ = ctx.frame();
        }
        // Text laid out at scale 1 may be stretched between 0.5 and 1.2. After a jump to a steady
        // 1.1 the first frame stretches, and the next finds the scale held and lays out anew.
        stretched = !scaleHeld_ && u <= lastUnitToPx_ * kStretchedGrowth && u >= lastUnitToPx_ * 0.5f;
    }
    if (!stretched &&
        (dirty_ || u != lastUnitToPx_ || !(l.rect == lastRect_) || (video && !laidOutWithTextures_)))
        Relayout(&ctx, u, l.rect);

    Affine2D m = ToTarget(l.toScreen, ctx.targetHeight());
    bool upright = std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && m.d < 0;
    DrawTag tag{DrawKind::Text, nullptr, this};
    // A run's texture drawn at its own pixel size, on whole pixels when the label is upright.
    auto drawRun = [&](const TextRunTexture* run, Rect r, float growPx, Color color) {
        Vec2 tl = m.Apply(Vec3{r.x, r.y + r.height, 0}).xy();
        Vec2 q[4];
        // The corners come from the texture's own size, so its texels fall one to one on pixels.
        // Moving up and left by growPx keeps the larger outline texture centred on the glyphs.
        if (upright && run && !stretched) {
            tl = {std::round(tl.x - growPx), std::round(tl.y - growPx)};
            float w = static_cast<float>(run->widthPx()), h = static_cast<float>(run->heightPx());
            q[0] = tl;
            q[1] = {tl.x + w, tl.y};
            q[2] = {tl.x + w, tl.y + h};
            q[3] = {tl.x, tl.y + h};
        } else {
            float g = growPx / (lastUnitToPx_ > 0 ? lastUnitToPx_ : 1);  // the pixels of the laid-out scale
            Rect e{r.x - g, r.y - g, r.width + 2 * g, r.height + 2 * g};
            q[0] = m.Apply(Vec3{e.x, e.y + e.height, 0}).xy();
            q[1] = m.Apply(Vec3{e.x + e.width, e.y + e.height, 0}).xy();
            q[2] = m.Apply(Vec3{e.x + e.width, e.y, 0}).xy();
            q[3] = m.Apply(Vec3{e.x, e.y, 0}).xy();
        }
        Vertex v[4];
        Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) v[i] = MakeVertex(q[i], color, uv[i]);
        ctx.backend().DrawQuad(run ? run->texture() : nullptr, v, tag);
    };
    Color outline{outlineColor_.r * tint().r, outlineColor_.g * tint().g, outlineColor_.b * tint().b,
                  outlineColor_.a * c.a};
    for (const Piece& p : pieces_) {
        if (p.kind == TextRun::Kind::Text) {
            if (video && !p.run) continue;
            // The outline goes first so that the glyphs cover its middle.
            if (p.outlineRun) drawRun(p.outlineRun.get(), p.rect, static_cast<float>(outlinePx_), outline);
            drawRun(p.run.get(), p.rect, 0, c);
        } else {
            Vec2 q[4] = {m.Apply(Vec3{p.rect.x, p.rect.y + p.rect.height, 0}).xy(),
                         m.Apply(Vec3{p.rect.x + p.rect.width, p.rect.y + p.rect.height, 0}).xy(),
                         m.Apply(Vec3{p.rect.x + p.rect.width, p.rect.y, 0}).xy(),
                         m.Apply(Vec3{p.rect.x, p.rect.y, 0}).xy()};
            // Sprites take the tint and the label's alpha but not the text colour, so coloured
            // text leaves an icon's own colours alone.
            ctx.DrawSprite(p.sprite, q, {tint().r, tint().g, tint().b, c.a}, false, false, tag);
        }
    }
}

}  // namespace engine
