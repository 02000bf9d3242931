#pragma once
// The base of everything drawn in the world: sorting (layer, then order, then creation), visibility
// and world bounds. A renderer is drawn while it is enabled and its object is active; the render module
// learns of it on activation.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace engine {

class RenderContext;
class RenderModule;

// Named sorting layers: a layer's value orders it (lower draws first). "Background" is -100, "Default"
// 0, "Foreground" 100, "Effects" 200; the game may add its own.
void RegisterSortingLayer(std::string name, int value);
// The value of a named layer; false (and 0) when no layer has that name.
bool FindSortingLayer(std::string_view name, int& value);
// The name of a layer value, or its number as text.
std::string SortingLayerName(int value);

class Renderer : public Component {
  public:
    Renderer();

    int sortingLayer() const { return sortingLayer_; }
    void SetSortingLayer(int value);
    std::string sortingLayerName() const { return SortingLayerName(sortingLayer_); }
    // Unknown names log a warning and leave the layer as it is.
    bool SetSortingLayerName(std::string_view name);
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order);

    // Drawn this frame: enabled on an active object and not baked into a static layer.
    bool isVisible() const { return isActiveAndEnabled() && !baked_; }
    // The box it covers in world units.
    virtual Bounds bounds() const = 0;

    // Creation order, the last tie-breaker of sorting.
    uint64_t creationIndex() const { return creationIndex_; }

  protected:
    friend class RenderModule;
    friend class StaticLayer;
    // Draws through the context. Called only while visible and in view.
    virtual void Draw(RenderContext& ctx) = 0;
    // Renderers that need their own activation steps use these (OnEnable and OnDisable belong to the base).
    virtual void OnRendererEnable() {}
    virtual void OnRendererDisable() {}
    // Skip the view test (things that are cheap to draw or that track their own extent).
    virtual bool alwaysDraw() const { return false; }

    void OnEnable() final;
    void OnDisable() final;

    bool baked_ = false;  // drawn by a static layer instead

  private:
    RenderModule* module_ = nullptr;
    uint64_t creationIndex_;
    int sortingLayer_ = 0;
    int sortingOrder_ = 0;
};

}  // namespace engine
