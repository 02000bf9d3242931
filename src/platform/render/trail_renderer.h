#pragma once
// A trail behind a moving object: a point is dropped each frame the object has moved far enough, and
// each point fades out and vanishes `time` seconds (game time) after it was dropped. The newest end
// has the start width and colour, the oldest the end width and colour.
#include <vector>

#include "platform/render/renderer.h"
#include "platform/render/stroke.h"

namespace engine {

class TrailRenderer : public Renderer {
  public:
    float time() const { return timeSeconds_; }
    void SetTime(float seconds) { timeSeconds_ = seconds > 0 ? seconds : 0; }
    float minVertexDistance() const { return minVertexDistance_; }
    void SetMinVertexDistance(float units) { minVertexDistance_ = units; }
    void SetWidth(float units) { startWidth_ = endWidth_ = units; }
    void SetStartWidth(float units) { startWidth_ = units; }
    void SetEndWidth(float units) { endWidth_ = units; }
    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    void SetStartColor(Color c) { startColor_ = c; }
    void SetEndColor(Color c) { endColor_ = c; }
    Color startColor() const { return startColor_; }
    Color endColor() const { return endColor_; }
    // While false no new points are dropped; the old ones still fade.
    bool emitting() const { return emitting_; }
    void SetEmitting(bool on) { emitting_ = on; }

    // Removes every point (after a jump, so that no streak joins the old and new places).
    void Clear() { points_.clear(); }
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vec3 GetPosition(int index) const;

    void LateUpdate() override;
    Bounds bounds() const override;

  protected:
    void OnRendererEnable() override { Clear(); }
    void Draw(RenderContext& ctx) override;

  private:
    struct Point {
        Vec3 position;
        double bornAt;
    };
    void DropExpired();

    float timeSeconds_ = 0.5f;
    float minVertexDistance_ = 0.05f;
    float startWidth_ = 0.2f;
    float endWidth_ = 0.0f;
    Color startColor_ = Color::White();
    Color endColor_ = {1, 1, 1, 0};
    bool emitting_ = true;
    std::vector<Point> points_;  // oldest first
    std::vector<StrokePoint> scratch_;
};

}  // namespace engine
