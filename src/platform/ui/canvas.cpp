/*
 * Keeps each canvas's flat list of elements in drawing order, draws from it, and converts between
 * canvas units and screen pixels. Elements mark the list dirty when they are enabled, disabled or
 * destroyed, and the next call of elements() rebuilds it by walking the object tree. The list
 * holds raw pointers, so those marks are what keep a destroyed element from being used. A canvas
 * is registered with the render module only while it is enabled.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <chrono>

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_context.h"
#include "platform/render/render_module.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace engine {

float CanvasScaler::ScaleFactor(float W, float H, float Rw, float Rh, float m) {
    // Written as negated comparisons so that NaN, too, falls back to a scale of 1.
    if (!(Rw > 0) || !(Rh > 0)) return 1.0f;
    float byWidth = W / Rw, byHeight = H / Rh;
    if (m == 0) return byWidth;
    if (m == 1) return byHeight;
    float c = m < 0 ? 0.0f : std::min(m, 1.0f);
    // A 1080 x 2400 screen with a 1080 x 1920 reference has ratios 1 and 1.25; a match of 0.5
    // gives 1.125.
    return byWidth + c * (byHeight - byWidth);
}

RectTransform* UiBehaviour::rectTransform() const {
    RectTransform* r = rect_.get();
    // An empty result is looked up again on the next call, so a rect transform added later is
    // still found.
    if (!r) {
        r = gameObject().GetComponent<RectTransform>();
        rect_ = r;
    }
    return r;
}

UiBehaviour::~UiBehaviour() {
    if (Canvas* c = canvas_.get()) c->MarkDirty();
}

void UiBehaviour::OnEnable() {
    // The canvas is looked up only here, so an element moved under another canvas keeps the old
    // one until it is enabled again.
    canvas_ = gameObject().GetComponentInParent<Canvas>();
    if (Canvas* c = canvas_.get()) c->MarkDirty();
    OnUiEnable();
}

void UiBehaviour::OnDisable() {
    OnUiDisable();
    if (Canvas* c = canvas_.get()) c->MarkDirty();
}

void Canvas::SetSortingOrder(int order) {
    sortingOrder_ = order;
    // module_ is null while the canvas is disabled; the order is then just stored.
    if (module_) module_->MarkCanvasOrderDirty();
}

float Canvas::scaleFactor() const {
    const ScreenInfo& s = engine().screen();
    if (const CanvasScaler* scaler = GetComponent<CanvasScaler>()) {
        float f = scaler->scaleFactor(s.width, s.height);
        // size() divides by this factor, so it must stay above zero even for a screen of zero
        // width.
        return f > 0 ? f : 1.0f;
    }
    return 1.0f;
}

Vec2 Canvas::size() const {
    const ScreenInfo& s = engine().screen();
    float f = scaleFactor();
    return {s.width / f, s.height / f};
}

void Canvas::OnEnable() {
    dirty_ = true;
    module_ = engine().module<RenderModule>();
    if (module_) module_->AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (module_) module_->RemoveCanvas(*this);
    module_ = nullptr;
}

// Adds an object's own elements before its children's, which gives the drawing order. Inactive
// children are left out with all that lies below them.
void Canvas::Collect(const SceneObject& o, bool isRoot) {
    if (!isRoot && o.GetComponent<Canvas>()) return;  // a nested canvas draws its own
    for (auto& c : o.components())
        if (auto* e = dynamic_cast<UiBehaviour*>(c.get()); e && e->enabled()) elements_.push_back(e);
    for (auto& child : o.children())
        if (child->activeSelf() && !child->isDestroyed()) Collect(*child, false);
}

const std::vector<UiBehaviour*>& Canvas::elements() {
    if (dirty_) {
        elements_.clear();
        Collect(gameObject(), true);
        dirty_ = false;
    }
    return elements_;
}

void Canvas::DrawCanvas(RenderContext& ctx) {
    // At a scene switch the frame readout names each element's draw: the first draw of a label or an
    // image makes its texture.
    const bool timed = engine().detailedFrameTiming();
    for (UiBehaviour* e : elements())
        if (e->isActiveAndEnabled()) {
            const auto start = std::chrono::steady_clock::now();
            e->DrawUi(ctx);
            ++ctx.stats().uiElementsDrawn;
            if (timed)
                engine().NoteFramePart(
                    "draw ui " + engine().TypeName(*e) + " " + e->gameObject().name(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
        }
}

void Canvas::GatherPictures(RenderContext& ctx, const std::vector<std::pair<Image*, Sprite>>& alsoShown) {
    // Every image below, hidden ones too (a part shown only on a loss); labels make their own text as
    // they first show.
    for (Image* image : gameObject().GetComponentsInChildren<Image>(true)) {
        if (!image->enabled()) continue;
        // DrawUi is protected in Image; Canvas reaches it through UiBehaviour, which names it a
        // friend.
        UiBehaviour* e = image;
        e->DrawUi(ctx);
        for (const auto& [shown, other] : alsoShown)
            if (shown == image) {
                // This must be a copy: sprite() returns a reference to the very member that
                // SetSprite overwrites, and the image needs its own sprite back afterwards.
                const Sprite own = image->sprite();
                image->SetSprite(other);
                e->DrawUi(ctx);
                image->SetSprite(own);
            }
    }
}

}  // namespace engine
