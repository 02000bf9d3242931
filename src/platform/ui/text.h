#pragma once
// A text label on the UI: a font asset at a size in canvas units, colour, alignment in its rectangle,
// bold, an optional outline, explicit line breaks ("\n"), optional word wrap and shrink-to-fit, and
// inline sprites from tags such as "<sprite name=coin>" (names come from the Assets module's table).
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_layout.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class Assets;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
  public:
    // A laid-out piece: a run of text or an inline sprite, with its rectangle in the element's frame.
    struct Piece {
        TextRun::Kind kind;
        std::string text;
        Sprite sprite;
        Rect rect;  // canvas units; for text, the glyph box of the font's full height
        std::shared_ptr<TextRunTexture> run;
        std::shared_ptr<TextRunTexture> outlineRun;
    };

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    const std::string& font() const { return font_; }
    void SetFont(std::string assetPath) {
        font_ = std::move(assetPath);
        Invalidate();
    }
    // Height of the font in canvas units.
    float fontSize() const { return fontSize_; }
    void SetFontSize(float units) {
        fontSize_ = units;
        Invalidate();
    }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) {
        alignment_ = a;
        Invalidate();
    }
    bool bold() const { return bold_; }
    void SetBold(bool on) {
        bold_ = on;
        Invalidate();
    }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float factor) {
        lineSpacing_ = factor;
        Invalidate();
    }
    bool wordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on) {
        wordWrap_ = on;
        Invalidate();
    }
    // Makes the font smaller when a line would not fit the rectangle's width.
    bool shrinkToFit() const { return shrinkToFit_; }
    void SetShrinkToFit(bool on) {
        shrinkToFit_ = on;
        Invalidate();
    }
    Color outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }
    void SetOutline(Color c, float widthUnits) {
        outlineColor_ = c;
        outlineWidth_ = widthUnits;
        Invalidate();
    }
    // Height of inline sprites as a fraction of the font's ascent.
    void SetInlineSpriteScale(float f) {
        inlineSpriteScale_ = f;
        Invalidate();
    }

    // Runs of the current text (plain text and sprite names).
    const std::vector<TextRun>& runs() const { return runs_; }
    // Lays the text out for the current screen and returns the pieces (in reading order).
    const std::vector<Piece>& pieces();
    // Width and height the text needs, in canvas units.
    Vec2 preferredSize();
    // Makes ahead the textures that `text` would be drawn from in this label, as it is laid out now, and
    // leaves the label as it was: a label about to show that text (the same one in the next scene) then
    // finds them in the context's text cache while they are held.
    std::vector<std::shared_ptr<TextRunTexture>> PrepareRuns(RenderContext& ctx, const std::string& text);

  protected:
    void DrawUi(RenderContext& ctx) override;

  private:
    void Invalidate() { dirty_ = true; }
    void Relayout(RenderContext* ctx, float unitToPx, const Rect& rect);
    Assets* assets() const;

    std::string text_;
    std::vector<TextRun> runs_;
    std::string font_ = "Fonts/game";
    float fontSize_ = 36;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool bold_ = false;
    float lineSpacing_ = 1;
    bool wordWrap_ = false;
    bool shrinkToFit_ = false;
    Color outlineColor_ = Color::Black();
    float outlineWidth_ = 0;
    float inlineSpriteScale_ = 1.1f;

    // How far the scale may grow past the laid-out one while the label is drawn stretched.
    static constexpr float kStretchedGrowth = 1.2f;
    bool dirty_ = true;
    bool laidOutWithTextures_ = false;
    float scaleSeen_ = 0;        // the scale of the last frame drawn
    long long scaleFrame_ = -1;  // that frame
    bool scaleHeld_ = false;     // the scale was the same as the frame before
    float lastUnitToPx_ = 0;
    Rect lastRect_;
    Vec2 blockSize_;
    std::vector<Piece> pieces_;
    TTF_Font* fontUsed_ = nullptr;
    TTF_Font* outlineFontUsed_ = nullptr;
    int outlinePx_ = 0;
    std::vector<std::string> warnedSprites_;
};

}  // namespace engine
