/*
 * Turns a sprite and four corners in target pixels into one textured quad for the backend or,
 * while needs are gathered, into a map entry and no draw. DrawSprite works out the scale the
 * picture needs, asks TextureFor for a texture and then computes the texture coordinates. A null
 * texture is an ordinary result: the picture may have been gathered, deferred to the raster batch
 * or asked for without video.
 */
#include "platform/render/render_context.h"

#include <algorithm>
#include <utility>

#include "platform/assets/assets.h"

namespace engine {

SDL_Texture* RenderContext::TextureFor(const Sprite& sprite, Vec2 neededScale) {
    if (!sprite.image) return nullptr;
    if (needs_) {
        // Repeated requests keep the larger scale on each axis: {1, 2} and then {2, 1} leave {2,
        // 2}.
        auto [it, added] = needs_->try_emplace(sprite.image.get(), sprite.image, neededScale);
        if (!added)
            it->second.second = {std::max(it->second.second.x, neededScale.x),
                                 std::max(it->second.second.y, neededScale.y)};
        return nullptr;
    }
    if (!backend_.hasVideo()) return nullptr;
    if (RasterBatch* batch = assets_ ? assets_->rasterBatch() : nullptr)
        if (batch->Defer(sprite.image, neededScale)) return nullptr;  // rasterised with the others first
    return sprite.image->TextureFor(backend_, neededScale, frame_, assets_ && assets_->rasterInBackground());
}

void RenderContext::DrawSprite(const Sprite& sprite, const Vec2 c[4], Color color, bool flipX, bool flipY,
                               const DrawTag& tag, bool transpose, float neededScale) {
    // This also keeps the divisions by rect.w and rect.h below from meeting zero.
    if (!sprite.image || sprite.rect.w <= 0 || sprite.rect.h <= 0) {
        DrawSolidQuad(c, color, tag);
        return;
    }
    float drawnW = Vec2::Distance(c[0], c[1]), drawnH = Vec2::Distance(c[0], c[3]);
    // A transposed picture's width runs down the quad's side: a 10 by 20 rect in a 40 by 20 quad
    // needs {2, 2}.
    if (transpose) std::swap(drawnW, drawnH);
    // Each axis at the size it is drawn: a stretched picture is rasterised stretched.
    Vec2 needed = neededScale > 0 ? Vec2{neededScale, neededScale}
                                  : Vec2{drawnW / sprite.rect.w, drawnH / sprite.rect.h};
    SDL_Texture* texture = TextureFor(sprite, needed);
    if (needs_) return;
    if (!bakes_) sprite.image->NoteShownOnScreen();
    if (!texture && assets_ && assets_->rasterBatch()) return;  // drawn once its picture is rasterised

    const SpriteImage& img = *sprite.image;
    float iw = static_cast<float>(img.widthPx()), ih = static_cast<float>(img.heightPx());
    float u0 = sprite.rect.x / iw, u1 = (sprite.rect.x + sprite.rect.w) / iw;
    float v0 = sprite.rect.y / ih, v1 = (sprite.rect.y + sprite.rect.h) / ih;
    // A cut-out of a larger image keeps half a texel away from its neighbours under filtering.
    if (sprite.rect.w < iw || sprite.rect.h < ih) {
        Vec2 texScale = img.textureScaleXY();
        // A cut-out at x 64 of an image 256 wide with texture scale 2 gets u0 = 0.25 + 0.5 / 512.
        // The floor avoids a division by zero.
        float du = 0.5f / (iw * std::max(texScale.x, 1e-3f)), dv = 0.5f / (ih * std::max(texScale.y, 1e-3f));
        u0 += du;
        u1 -= du;
        v0 += dv;
        v1 -= dv;
    }
    // Corner order TL, TR, BR, BL in the picture's own axes.
    Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // Transposing comes before the flips, so they mirror along the quad's axes: transpose with
    // flipX turns the picture a quarter clockwise.
    if (transpose) std::swap(uv[1], uv[3]);
    if (flipX) {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }
    if (flipY) {
        std::swap(uv[0], uv[3]);
        std::swap(uv[1], uv[2]);
    }
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = MakeVertex(c[i], color, uv[i]);
    DrawTag t = tag;
    t.image = &img;
    backend_.DrawQuad(texture, v, t);
}

void RenderContext::DrawSolidQuad(const Vec2 c[4], Color color, const DrawTag& tag) {
    if (needs_) return;
    Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = MakeVertex(c[i], color);
    backend_.DrawQuad(nullptr, v, tag);
}

}  // namespace engine
