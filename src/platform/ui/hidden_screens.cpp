/*
 * Hands each listed screen that is still inactive to the render module, together with the images
 * that later change their sprite.
 */
#include "platform/ui/hidden_screens.h"

#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_module.h"
#include "platform/ui/image.h"

namespace engine {

void HiddenScreenPictures::Ready() {
    if (readied_) return;
    // Set before the module is looked up, so a call that finds no render module counts as the one
    // run too.
    readied_ = true;
    auto* render = engine().module<RenderModule>();
    if (!render) return;
    std::vector<std::pair<Image*, Sprite>> others;
    for (const auto& [image, sprite] : alsoShown)
        if (Image* i = image.get()) others.emplace_back(i, sprite);
    for (const Handle<SceneObject>& screen : screens)
        if (SceneObject* s = screen.get(); s && !s->activeInHierarchy())
            render->ReadyHiddenPictures(*s, others);
}

}  // namespace engine
