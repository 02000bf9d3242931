#pragma once
// The UI canvas: a screen-space overlay drawn after the world. Its elements (images, texts, buttons)
// are the UI components of its object and descendants, drawn in hierarchy order (parent before
// children, siblings in order); a canvas nested inside another draws on its own. Disabling the canvas,
// or deactivating an object, hides what it holds and stops its buttons.
#include <utility>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {

class Canvas;
class Image;
class RectTransform;
class RenderContext;
class RenderModule;

// Scales a canvas with the screen: canvas units are pixels of a reference resolution, and the match
// factor blends between fitting the reference width (0) and the reference height (1).
class CanvasScaler : public Component {
  public:
    Vec2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vec2 px) { referenceResolution_ = px; }
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = m; }

    // Screen pixels per canvas unit for a W x H screen: W/Rw at m = 0, H/Rh at m = 1, else the straight
    // blend W/Rw + c (H/Rh - W/Rw) with c = 0 for m < 0 and min(m, 1) otherwise.
    static float ScaleFactor(float screenW, float screenH, float referenceW, float referenceH, float match);
    float scaleFactor(int screenW, int screenH) const {
        return ScaleFactor(static_cast<float>(screenW), static_cast<float>(screenH), referenceResolution_.x,
                           referenceResolution_.y, match_);
    }

  private:
    Vec2 referenceResolution_{1080, 1920};
    float match_ = 0;
};

// The base of everything a canvas holds: it tells its canvas when it comes and goes.
class UiBehaviour : public Component {
  public:
    ~UiBehaviour() override;
    RectTransform* rectTransform() const;
    Canvas* canvas() const { return canvas_.get(); }
    // Takes part in hit tests (blocks touches to what lies below it).
    virtual bool raycastTarget() const { return false; }

  protected:
    friend class Canvas;
    virtual void DrawUi(RenderContext& ctx) {}
    virtual void OnUiEnable() {}
    virtual void OnUiDisable() {}
    void OnEnable() final;
    void OnDisable() final;

  private:
    Handle<Canvas> canvas_;
    mutable Handle<RectTransform> rect_;
};

class Canvas : public Component {
  public:
    // An overlay covers the screen; a world-space canvas is a small panel that follows its object through
    // the main camera (labels over cars), drawn with the UI, on top of the world.
    enum class RenderMode { ScreenSpaceOverlay, WorldSpace };
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    // World-space canvases: world units per canvas unit, and the panel's size in canvas units.
    float worldUnitsPerCanvasUnit() const { return worldUnitsPerCanvasUnit_; }
    void SetWorldUnitsPerCanvasUnit(float units) { worldUnitsPerCanvasUnit_ = units; }
    Vec2 worldSize() const { return worldSize_; }
    void SetWorldSize(Vec2 canvasUnits) { worldSize_ = canvasUnits; }

    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order);
    // Screen pixels per canvas unit: from the CanvasScaler on the same object, 1 without one.
    float scaleFactor() const;
    // The screen in canvas units.
    Vec2 size() const;

    // The elements in drawing order (rebuilt after elements came or went).
    const std::vector<UiBehaviour*>& elements();
    // Marks the element list for a rebuild (after reparenting elements by hand).
    void MarkDirty() { dirty_ = true; }

    void DrawCanvas(RenderContext& ctx);
    // Draws every image below the canvas, shown or hidden, through a context that gathers picture needs;
    // alsoShown images are drawn a second time with their other sprite.
    void GatherPictures(RenderContext& ctx, const std::vector<std::pair<Image*, Sprite>>& alsoShown);

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class RenderModule;
    void Collect(const SceneObject& o, bool isRoot);

    int sortingOrder_ = 0;
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    float worldUnitsPerCanvasUnit_ = 0.01f;
    Vec2 worldSize_{100, 100};
    bool dirty_ = true;
    std::vector<UiBehaviour*> elements_;
    RenderModule* module_ = nullptr;
};

}  // namespace engine
