#pragma once
// Readies the pictures of screens that stay hidden until later (the result and bonus popups) when the
// game knows one is about to open (the round is decided), so that the frame a screen opens in uploads its
// pictures instead of rasterising them: they are rasterised meanwhile on a worker thread (see
// RenderModule::ReadyHiddenPictures). Does nothing without a window.
#include <utility>
#include <vector>

#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {

class Image;
class SceneObject;

class HiddenScreenPictures : public Component {
  public:
    std::vector<Handle<SceneObject>> screens;
    // Images of those screens that later show another sprite in the same place.
    std::vector<std::pair<Handle<Image>, Sprite>> alsoShown;

    // Readies the pictures of the screens that are still hidden; once per scene.
    void Ready();

  private:
    bool readied_ = false;
};

}  // namespace engine
