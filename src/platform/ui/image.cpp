/*
 * Draws an image as a plain quad, one textured quad or up to nine slices, depending on its sprite
 * and type. DrawUi takes the layout from the rect transform, works out its rectangles in the
 * element's own units, where y points up, and maps each corner through a single matrix to target
 * pixels, where y points down. drawnRect applies the same proportion rule without drawing, so the
 * two must change together.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_context.h"
#include "platform/ui/rect_transform.h"

namespace engine {

namespace {
// Returns the largest centred rectangle with the picture's proportions. A 50 x 50 picture in a 200
// x 100 rectangle has want 1 and have 2, so it becomes 100 x 100, moved right by 50. Empty sizes
// return the rectangle unchanged, which also avoids dividing by zero.
Rect FitInside(Rect r, Vec2 pictureSize) {
    if (pictureSize.x <= 0 || pictureSize.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    float want = pictureSize.x / pictureSize.y, have = r.width / r.height;
    if (have > want) {
        float w = r.height * want;
        return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
    }
    float h = r.width / want;
    return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}
}  // namespace

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite_.valid()) return;
    // A sprite with twice the default pixels per unit gets half its pixel size.
    float unitsPerPixel = kDefaultPixelsPerUnit / sprite_.pixelsPerUnit;
    rt->SetSizeDelta({sprite_.rect.w * unitsPerPixel, sprite_.rect.h * unitsPerPixel});
}

Rect Image::drawnRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    if (preserveAspect_ && type_ == Type::Simple && sprite_.valid()) r = FitInside(r, sprite_.pixelSize());
    return r;
}

void Image::DrawUi(RenderContext& ctx) {
    RectTransform* rt = rectTransform();
    Color c = drawnColor();
    // The alpha includes the tint, so a button's tint can hide the image as well.
    if (!rt || c.a <= 0) return;
    RectTransform::LayoutResult l = rt->Layout();
    Affine2D m = ToTarget(l.toScreen, ctx.targetHeight());
    auto to = [&](float x, float y) { return m.Apply(Vec3{x, y, 0}).xy(); };
    DrawTag tag{DrawKind::Image, nullptr, this};

    Rect r = l.rect;
    if (preserveAspect_ && type_ == Type::Simple && sprite_.valid()) r = FitInside(r, sprite_.pixelSize());
    if (r.width <= 0 || r.height <= 0) return;

    if (!sprite_.valid()) {
        // Corners run top left, top right, bottom right, bottom left; the quads below keep the
        // same order.
        Vec2 q[4] = {to(r.x, r.y + r.height), to(r.x + r.width, r.y + r.height), to(r.x + r.width, r.y),
                     to(r.x, r.y)};
        ctx.DrawSolidQuad(q, c, tag);
        return;
    }
    if (type_ == Type::Simple) {
        Vec2 q[4] = {to(r.x, r.y + r.height), to(r.x + r.width, r.y + r.height), to(r.x + r.width, r.y),
                     to(r.x, r.y)};
        ctx.DrawSprite(sprite_, q, c, false, false, tag);
        return;
    }

    // Nine slices: borders in canvas units, shrunk together when the rectangle is too small for them.
    float k = kDefaultPixelsPerUnit / sprite_.pixelsPerUnit * borderScale_;
    float bl = border_.left * k, br = border_.right * k, bb = border_.bottom * k, bt = border_.top * k;
    // Borders of 30 and 30 in a width of 40 are scaled by 2/3 to 20 each, which leaves the middle
    // column no width. The texture borders stay whole, so corners are squeezed and not cropped.
    float fitX = bl + br > r.width ? r.width / (bl + br) : 1.0f;
    float fitY = bb + bt > r.height ? r.height / (bb + bt) : 1.0f;
    bl *= fitX;
    br *= fitX;
    bb *= fitY;
    bt *= fitY;
    float xs[4] = {r.x, r.x + bl, r.x + r.width - br, r.x + r.width};
    float ys[4] = {r.y + r.height, r.y + r.height - bt, r.y + bb, r.y};  // top row first
    const PixelRect& s = sprite_.rect;
    // Texture pixels per sprite pixel as the corners show them (the middle is stretched anyway).
    float unitToPx = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    float cornerScale = unitToPx * k;
    float us[4] = {s.x, s.x + border_.left, s.x + s.w - border_.right, s.x + s.w};
    // Texture rows count downwards from the top, so vs rises while ys falls and both start at the
    // top row.
    float vs[4] = {s.y, s.y + border_.top, s.y + s.h - border_.bottom, s.y + s.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (xs[col + 1] - xs[col] <= 0 || ys[row] - ys[row + 1] <= 0) continue;
            // Borders that use up the whole sprite leave no middle strip to stretch, so that piece
            // is not drawn.
            if (us[col + 1] - us[col] <= 0 || vs[row + 1] - vs[row] <= 0) continue;
            Sprite piece = sprite_.Region({us[col], vs[row], us[col + 1] - us[col], vs[row + 1] - vs[row]});
            Vec2 q[4] = {to(xs[col], ys[row]), to(xs[col + 1], ys[row]), to(xs[col + 1], ys[row + 1]),
                         to(xs[col], ys[row + 1])};
            ctx.DrawSprite(piece, q, c, false, false, tag, false, cornerScale);
        }
}

}  // namespace engine
