#pragma once
// A strip of width along a list of points (world units unless useWorldSpace is off), coloured by a
// gradient from the start colour to the end colour along its length, with round joins and caps.
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/stroke.h"

namespace engine {

class LineRenderer : public Renderer {
  public:
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with copies of the last point (or the origin) and shrinks from the end.
    void SetPositionCount(int count);
    // Out-of-range indices are ignored by SetPosition and read as the origin by GetPosition.
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec3>& positions);
    const std::vector<Vec3>& positions() const { return positions_; }

    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    void SetWidth(float units) { startWidth_ = endWidth_ = units; }
    void SetStartWidth(float units) { startWidth_ = units; }
    void SetEndWidth(float units) { endWidth_ = units; }
    Color startColor() const { return startColor_; }
    Color endColor() const { return endColor_; }
    void SetStartColor(Color c) { startColor_ = c; }
    void SetEndColor(Color c) { endColor_ = c; }
    void SetColors(Color start, Color end) {
        startColor_ = start;
        endColor_ = end;
    }
    // Points are world positions (true, the default) or positions in the object's own frame.
    bool useWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool on) { useWorldSpace_ = on; }
    const StrokeStyle& style() const { return style_; }
    void SetRoundCaps(bool on) { style_.roundCaps = on; }
    void SetRoundJoins(bool on) { style_.roundJoins = on; }
    // Feathered edge in screen pixels (0 for hard edges).
    void SetFeatherPixels(float px) { style_.featherPx = px; }
    // Draws the uniform Catmull-Rom curve through the points (end points repeated for the end segments)
    // instead of straight segments; the points themselves stay as set.
    bool smooth() const { return smooth_; }
    void SetSmooth(bool on) { smooth_ = on; }
    // The drawn centre line in world units: the points, or when smooth the curve through them, each
    // segment sampled every few screen pixels at `pixelsPerUnit`.
    void DrawnPath(float pixelsPerUnit, std::vector<Vec3>& out) const;

    // The colour at a fraction of the strip's length (0 start, 1 end).
    Color ColorAt(float t) const { return Color::Lerp(startColor_, endColor_, Clamp01(t)); }
    Bounds bounds() const override;

  protected:
    void Draw(RenderContext& ctx) override;

  private:
    Vec3 WorldPoint(int i) const;
    // Whether the stroke built last was built from what this frame would build it from.
    bool BuiltFor(const RenderContext& ctx) const;

    std::vector<Vec3> positions_;
    float startWidth_ = 0.1f;
    float endWidth_ = 0.1f;
    Color startColor_ = Color::White();
    Color endColor_ = Color::White();
    bool useWorldSpace_ = true;
    bool smooth_ = false;
    std::vector<Vec3> drawn_;
    StrokeStyle style_;
    std::vector<StrokePoint> scratch_;
    // The stroke as last built, and what it was built from: a line that stays as it is (a path while
    // the cars drive) is not built again each frame.
    struct Built {
        bool valid = false;
        std::vector<Vec3> points;  // world positions
        float a, b, c, d, tx, ty;  // world to target pixels
        float pixelsPerUnit;
        float startWidth, endWidth;
        Color startColor, endColor;
        bool smooth;
        StrokeStyle style;
        std::vector<Vertex> vertices;
        std::vector<int> indices;
    } built_;
};

}  // namespace engine
